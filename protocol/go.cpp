// The go command: parameters, the time budgets and the start of the search.
#include <algorithm>
#include <cstring>

#include "board/board.h"
#include "platform/platform.h"
#include "protocol/protocol.h"
#include "search/search.h"

namespace {

constexpr int ReserveMax = 1000;
constexpr int MovesToGoCap = 30;
constexpr int MaxDepthPlies = 118;  // iterations up to 2 x 118 + 16 = 252 half plies

int clamp32(int64_t v) { return static_cast<int>(std::min<int64_t>(std::max<int64_t>(v, INT32_MIN), INT32_MAX)); }

// Next space-separated token of the line; false at its end.
bool next_token(const char*& p, char* token, int cap) {
    while (*p == ' ') p++;
    if (!*p) return false;
    int n = 0;
    while (*p && *p != ' ') {
        if (n < cap - 1) token[n++] = *p;
        p++;
    }
    token[n] = 0;
    return true;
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

void go_command() {
    SearchLimits limits = {};
    limits.depth_limit = 128;
    int infinite = 1;
    int wtime = 0, btime = 0, winc = 0, binc = 0, movestogo = 0, movetime = 0;
    bool ponder = false, has_movetime = false;

    const char* p = input_line;
    char token[32];
    next_token(p, token, sizeof token);  // the command word
    while (next_token(p, token, sizeof token)) {
        // The value is read in the line itself, so that no digit of a long
        // token is lost; the token is then passed over.
        auto take_value = [&]() {
            while (*p == ' ') p++;
            if (!*p) return 0;
            const int v = parse_number(p);
            while (*p && *p != ' ') p++;
            return v;
        };
        if (!std::strcmp(token, "wtime")) {
            wtime = take_value();
            infinite = 0;
        } else if (!std::strcmp(token, "btime")) {
            btime = take_value();
            infinite = 0;
        } else if (!std::strcmp(token, "winc")) {
            winc = take_value();
            infinite = 0;
        } else if (!std::strcmp(token, "binc")) {
            binc = take_value();
            infinite = 0;
        } else if (!std::strcmp(token, "movestogo")) {
            movestogo = take_value();
            infinite = 0;
        } else if (!std::strcmp(token, "depth")) {
            // Kept within what the one-byte depth fields of Hash can hold.
            const int d = std::min(std::max(take_value(), -MaxDepthPlies), MaxDepthPlies);
            limits.depth_limit = 2 * d + 17;
            infinite = 1;
        } else if (!std::strcmp(token, "infinite")) {
            infinite = 1;
        } else if (!std::strcmp(token, "ponder")) {
            ponder = true;
        } else if (!std::strcmp(token, "movetime")) {
            movetime = take_value();
            has_movetime = true;
        } else if (!std::strcmp(token, "nodes")) {
            const int n = take_value();
            limits.nodes = n > 0 ? static_cast<uint64_t>(n) : 1;
        }
    }
    if (ponder) infinite = 1;

    const bool white = current->turn == White;
    const TimeBudget b = time_budget(white ? wtime : btime, white ? winc : binc, movestogo, ponder_option);
    limits.soft_limit = b.soft_limit;
    limits.hard_limit = b.hard_limit;

    // A fixed move time: use all of it, whatever else the line says.
    if (has_movetime) {
        limits.fixed_time = true;
        limits.hard_limit = limits.soft_limit = std::max(movetime, 0);
        if (!ponder) infinite = 0;
    }

    const uint32_t now = now_ms();
    searching = 1;
    search_stop = 0;
    search_untimed = infinite;
    search_pondering = ponder;
    if (infinite == 0) multipv = 1;
    limits.multipv = multipv;
    limits.start_time = now;
    start_polling(now);
    iterate(limits, UciHooks);
    searching = 0;
}
