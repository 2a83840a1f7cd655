// The go command: parameters, the time budgets and the start of the search.
#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstring>

#include "board/board.h"
#include "movegen/movegen.h"
#include "platform/platform.h"
#include "protocol/protocol.h"
#include "search/search.h"

namespace {

constexpr int ReserveMax = 1000;
constexpr int MovesToGoCap = 30;
constexpr int MaxMateMoves = 59;  // a mate in more moves lies beyond the greatest depth
// Move Overhead never leaves less than this share of the clock to plan with.
constexpr int OverheadFloorShare = 10;

int clamp32(int64_t v) { return static_cast<int>(std::min<int64_t>(std::max<int64_t>(v, INT32_MIN), INT32_MAX)); }

void info(const char* text, const char* word) {
    std::printf("info string %s%s\n", text, word);
    std::fflush(stdout);
}

// The parameters of a go line, as given.
struct GoParameters {
    bool has[16];
    int64_t value[16];
    bool infinite = false, ponder = false;
};

// The parameters that take a number, in the order of GoParameters.
enum Parameter { WTime, BTime, WInc, BInc, MovesToGo, Depth, Nodes, Mate, MoveTime, ParameterCount };
const char* const ParameterNames[ParameterCount] = {"wtime", "btime", "winc", "binc",    "movestogo",
                                                    "depth", "nodes", "mate", "movetime"};

int parameter_of(const Token& t) {
    for (int k = 0; k < ParameterCount; k++)
        if (token_is(t, ParameterNames[k])) return k;
    return -1;
}

bool is_go_word(const Token& t) {
    return parameter_of(t) >= 0 || token_is(t, "infinite") || token_is(t, "ponder") || token_is(t, "searchmoves");
}

// Keeps the legal moves among the tokens after searchmoves, in the order
// given; returns the first token that is a go word (or none: the end).
bool read_searchmoves(const char*& p, Token& t, SearchLimits& limits) {
    Move legal[LegalListSize];
    const int count = gen_legal(legal);
    while (next_token(p, t)) {
        if (is_go_word(t)) return true;
        char text[8];
        copy_token(t, text, sizeof text);
        const int move = t.length >= 4 && t.length <= 5 ? move_from_text(text) : 0;
        bool found = false;
        for (int i = 0; i < count && !found; i++) found = move != 0 && legal[i] == move;
        char written[8];
        if (found) move_to_text(move, written);
        found = found && std::strcmp(written, text) == 0;
        char shown[32];
        printable_copy(t, shown, sizeof shown);
        bool repeated = false;
        for (int i = 0; i < limits.searchmove_count; i++) repeated |= limits.searchmoves[i] == move;
        if (!found)
            info("searchmoves: not a legal move here, skipped: ", shown);
        else if (!repeated && limits.searchmove_count < LegalListSize)
            limits.searchmoves[limits.searchmove_count++] = static_cast<uint16_t>(move);
    }
    return false;
}

}  // namespace

// The budgets are 32-bit figures; they are computed in 64 bits and clamped, so that huge
// clocks cannot overflow while every ordinary clock gives the same budgets.
// With k moves to go the share is (time + inc * k) * 30 / (k * 38); the sum
// fits 64 bits for any 32-bit inputs, its product with 30 does not, so the
// quotient is taken in two exact parts.
TimeBudget time_budget(int time_ms, int inc, int movestogo, int ponder) {
    int64_t time = time_ms;
    const int64_t reserve = std::min<int64_t>(time / 2, ReserveMax);
    time -= reserve;
    TimeBudget b;
    b.hard_limit = clamp32(time / 3);
    if (movestogo >= 31 && movestogo <= 60) movestogo = MovesToGoCap;
    int64_t soft;
    if (movestogo != 0) {
        const int64_t k = std::max<int64_t>(int64_t(movestogo) - 1, 1);
        const int64_t share = time + int64_t(inc) * k, divisor = k * 38;
        soft = share / divisor * 30 + share % divisor * 30 / divisor;
    } else {
        soft = (time + int64_t(inc) * 30) / 38;
    }
    if (ponder) soft = int64_t(clamp32(soft)) * 22 / 16;
    b.soft_limit = clamp32(soft);
    return b;
}

void read_go(const char* args, SearchLimits& limits, bool& ponder) {
    limits = SearchLimits{};
    GoParameters given;
    for (bool& h : given.has) h = false;

    const char* p = args;
    Token t;
    bool more = next_token(p, t);
    while (more) {
        if (token_is(t, "searchmoves")) {
            more = read_searchmoves(p, t, limits);
            continue;
        }
        if (token_is(t, "infinite")) {
            given.infinite = true;
        } else if (token_is(t, "ponder")) {
            given.ponder = true;
        } else if (const int k = parameter_of(t); k >= 0) {
            Token v;
            int64_t number;
            const bool has_value = next_token(p, v);
            if (has_value && parse_integer(v, &number)) {
                given.has[k] = true;
                given.value[k] = number;
            } else {
                char shown[32];
                if (has_value) printable_copy(v, shown, sizeof shown);
                std::printf("info string go %s needs a number%s%s\n", ParameterNames[k], has_value ? ", not " : "",
                            has_value ? shown : "");
                std::fflush(stdout);
                if (has_value && is_go_word(v)) {
                    t = v;  // the next parameter, not a value
                    continue;
                }
            }
        } else {
            char shown[32];
            printable_copy(t, shown, sizeof shown);
            info("go: unknown parameter, skipped: ", shown);
        }
        more = next_token(p, t);
    }

    // The clock of the side to move, with the overhead of every move taken
    // off (but never below a tenth of the clock).
    const bool white = current_record->turn == White;
    limits.clock = given.has[WTime] || given.has[BTime] || given.has[WInc] || given.has[BInc] || given.has[MovesToGo];
    int64_t time = given.has[white ? WTime : BTime] ? given.value[white ? WTime : BTime] : 0;
    if (move_overhead > 0 && time > 0) time = std::max(time - move_overhead, time / OverheadFloorShare);
    const int64_t inc = given.has[white ? WInc : BInc] ? given.value[white ? WInc : BInc] : 0;
    const int64_t movestogo = given.has[MovesToGo] ? given.value[MovesToGo] : 0;
    const TimeBudget b = time_budget(clamp32(time), clamp32(inc), clamp32(movestogo), ponder_option);
    limits.soft_limit = b.soft_limit;
    limits.hard_limit = b.hard_limit;

    // A fixed move time: all of it is used, unless another limit comes first.
    if (given.has[MoveTime]) {
        limits.fixed_time = true;
        limits.clock = false;
        limits.hard_limit = limits.soft_limit = clamp32(std::max<int64_t>(given.value[MoveTime], 0));
    }

    if (given.has[Depth]) {
        // At least one ply, and no more than a search can be given.
        int64_t d = given.value[Depth];
        if (d < 1 || d > MaxDepth) {
            const int64_t clamped = d < 1 ? 1 : MaxDepth;
            std::printf("info string go depth is 1 to %d: %" PRId64 " taken as %" PRId64 "\n", MaxDepth, d, clamped);
            std::fflush(stdout);
            d = clamped;
        }
        limits.depth = static_cast<int>(d);  // the iteration of d plies is the last
    }
    if (given.has[Nodes]) {
        if (given.value[Nodes] < 1) {
            info("go nodes must be at least 1: taken as 1", "");
            given.value[Nodes] = 1;
        }
        limits.nodes = static_cast<uint64_t>(given.value[Nodes]);
    }
    if (given.has[Mate]) {
        int64_t m = given.value[Mate];
        if (m < 1 || m > MaxMateMoves) {
            const int64_t clamped = m < 1 ? 1 : MaxMateMoves;
            std::printf("info string go mate is 1 to %d: %" PRId64 " taken as %" PRId64 "\n", MaxMateMoves, m, clamped);
            std::fflush(stdout);
            m = clamped;
        }
        limits.mate = static_cast<int>(m);
    }
    limits.infinite = given.infinite;
    limits.multipv = multipv_option;
    limit_strength(limits, playing_strength());
    ponder = given.ponder;
}

void go_command(const char* args) {
    apply_threads_option();  // a change during the last search
    SearchLimits limits;
    bool ponder;
    read_go(args, limits, ponder);
    const uint32_t now = now_ms();
    searching = 1;
    limits.start_time = now;
    start_polling(now);
    start_search(limits, ponder, UciHooks);
    searching = 0;
}
