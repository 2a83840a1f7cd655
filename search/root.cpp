// The root: the legal move list with the easy-move test, the single-line and
// MultiPV root searches, aspiration windows and iterative deepening, and the
// abandoning jump back to the driver.
#include <algorithm>
#include <csetjmp>
#include <cstring>

#include "board/board.h"
#include "eval/eval.h"
#include "movegen/movegen.h"
#include "platform/platform.h"
#include "search/search.h"

int best_move;
int easy_move;
int best_stable;
int best_changed;
int score_dropped;
int last_depth = 128;
int iteration_time;
jmp_buf search_jump;
PositionRecord RootBackup;
BoardState BoardBackup;
uint32_t MultiPVList[MultiPVListSize];

namespace {

constexpr int EasyMoveMargin = 150;
constexpr int AspirationWindow = 15;
constexpr int AspirationLimit = 480;
constexpr uint32_t FailedNullWindowMark = 0x10000;

int32_t root_history_count;  // history_count at the start of the search, restored after a jump
bool waiting;                // the last search ended without its report
bool mate_proven;            // go mate: a completed iteration found the mate asked for

inline int reported_depth(int depth) { return (depth - 16) / 2; }

void clear_records_below_root() { std::memset(PositionStack + 1, 0, sizeof(PositionRecord) * (StackSize - 1)); }

inline int elapsed_ms() { return static_cast<int32_t>(now_ms() - search_limits.start_time); }

// go searchmoves: the root moves the search may play (all when none is given).
bool among_searchmoves(int move) {
    if (search_limits.searchmove_count == 0) return true;
    for (int i = 0; i < search_limits.searchmove_count; i++)
        if (search_limits.searchmoves[i] == move) return true;
    return false;
}

// go mate: a completed iteration has proven a mate in at most that many moves
// for the side to move.
bool mate_limit_reached(int score) {
    if (search_limits.mate == 0 || score <= MateBound + 1) return false;
    const int moves = (IllegalValue - score) / 2;
    return moves >= 1 && moves <= search_limits.mate;
}

// Stable sort of the root list by its marks (high halves), greatest first.
void sort_root_list(uint32_t* list) {
    for (int i = 1; list[i]; i++) {
        const uint32_t e = list[i];
        int j = i;
        while (j > 0 && (list[j - 1] >> 16) < (e >> 16)) {
            list[j] = list[j - 1];
            j--;
        }
        list[j] = e;
    }
}

inline int entry_score(uint32_t e) { return static_cast<int16_t>(e >> 16); }

// Moves MultiPVList[k] up past the earlier entries that score lower.
void insert_upward(int k) {
    const uint32_t e = MultiPVList[k];
    while (k > 0 && entry_score(MultiPVList[k - 1]) < entry_score(e)) {
        MultiPVList[k] = MultiPVList[k - 1];
        k--;
    }
    MultiPVList[k] = e;
}

int count_moves(const uint32_t* list) {
    int n = 0;
    while (list[n]) n++;
    return n;
}

}  // namespace

uint32_t* build_root_list() {
    PositionRecord* const r = current;
    const HashSlot* const bucket = hash_bucket(r->key);
    const uint32_t check = static_cast<uint32_t>(r->key);
    int best = 0, best_depth = -256, value = -MateValue;
    for (int i = 0; i < 4; i++) {
        const HashEntry e = probe_entry(bucket[i]);
        if (e.check == check && e.move && e.low_depth > best_depth) {
            best = e.move;
            best_depth = e.low_depth;
            value = e.low;
        }
    }
    const PvSlot* const window = pv_window(r->key);
    for (int i = 0; i < 4; i++) {
        const PvEntry e = read_entry(window[i]);
        if (e.check != check) continue;
        if (e.depth >= best_depth && e.move != 0) {
            best = e.move;
            value = e.value;
        }
        break;
    }

    uint32_t* end = side_in_check() ? gen_evasions(r->moves) : gen_quiets(gen_captures(Board.bb[r->turn ^ 1], r->moves));
    const int mover = r->turn;
    // The easy-move test's window stays within the scores the tables can hold.
    const int easy_beta = std::min(EasyMoveMargin + 1 - value, MateValue);
    uint32_t* out = r->moves;
    for (uint32_t* p = r->moves; p < end; p++) {
        const int m = *p & 0xFFFF;
        if (!among_searchmoves(m)) continue;
        do_move(m);
        evaluate();
        if (!(current->att[current->turn] & Board.bb[mover | 14])) {
            *out++ = static_cast<uint32_t>(m);
            if (m != best && easy_move) {
                const int v = -q_search(easy_beta, 16, ProbeHash);
                if (v >= value - EasyMoveMargin) easy_move = 0;
            }
        }
        undo_move(m);
    }
    *out = 0;
    for (uint32_t* p = r->moves; p < out; p++)
        if (static_cast<int>(*p) == best) {
            std::swap(*p, r->moves[0]);
            best_move = best;
            break;
        }
    return out;
}

static int search_root_node(int alpha, int beta, int depth) {
    best_stable = 1;
    report_depth(reported_depth(depth));
    const int alpha_received = alpha;
    bool first_failed_low = false;
    uint32_t* const list = PositionStack[0].moves;
    for (int k = 1; list[k - 1]; k++) {
        uint32_t* const e = list + (k - 1);
        const int m = *e & 0xFFFF;
        *e = static_cast<uint32_t>(m);
        report_current_move(m, k);
        do_move(m);
        int v;
        if (k == 1) {
            v = -pv_search(-beta, -alpha, depth - 2);
            if (v <= alpha) {
                first_failed_low = true;
                if (m == best_move) note_best_move(m, reported_depth(depth), alpha, BoundUpper);
            }
        } else {
            v = -scout(-alpha, depth - 2, ChildFlags);
            if (v > alpha) {
                *e |= FailedNullWindowMark;
                best_stable = 0;
                if (!first_failed_low) easy_move = 0;
                const int previous = best_move;
                const BestMoveNote known = best_note;
                best_move = m;  // an abandoned search plays this move
                note_best_move(m, reported_depth(depth), alpha + 1, BoundLower);
                v = -pv_search(-beta, -alpha, depth - 2);
                if (v <= alpha) {
                    best_move = previous;
                    best_note = known;
                } else if (depth >= 28) {
                    best_changed = 1;
                }
            }
        }
        undo_move(m);
        if (v > alpha) {
            *e |= static_cast<uint32_t>(k) << 20;
            alpha = v;
            best_move = m;
            note_best_move(m, reported_depth(depth), v, v >= beta ? BoundLower : BoundExact);
            store_lower(m, v, depth);
            if (v >= beta) {
                store_lower(m, beta, depth);
                for (uint32_t* later = e + 1; *later; later++) *later &= 0xFFFF;
                sort_root_list(list);
                return beta;
            }
        }
    }
    if (alpha > alpha_received) store_lower(best_move, alpha, depth);
    store_upper(alpha, depth);
    sort_root_list(list);
    return alpha;
}

int search_root(int alpha, int beta, int depth) {
    TRACE_ENTER("search_root", depth, alpha, beta, "0");
    return TRACE_LEAVE("search_root", search_root_node(alpha, beta, depth));
}

static int search_multipv_node(int depth) {
    report_depth(reported_depth(depth));
    int worst = MateValue;
    PositionRecord* const root = PositionStack;
    // More lines than root moves cannot be shown.
    const int lines = std::min(search_limits.multipv, count_moves(MultiPVList));

    int k = 0;
    for (; k < lines && MultiPVList[k]; k++) {
        const int m = MultiPVList[k] & 0xFFFF;
        MultiPVList[k] = static_cast<uint32_t>(m);
        report_current_move(m, k + 1);
        do_move(m);
        const int v = -pv_search(-MateValue, MateValue, depth - 2);
        MultiPVList[k] = scored_move(m, v);
        worst = std::min(worst, v);
        undo_move(m);
        insert_upward(k);
        best_move = MultiPVList[0] & 0xFFFF;
        root->score = static_cast<int16_t>(entry_score(MultiPVList[0]));
        note_best_move(best_move, reported_depth(depth), root->score, BoundExact);
        report_multipv(reported_depth(depth), k, false);
    }
    for (k = lines; MultiPVList[k]; k++) {
        const int m = MultiPVList[k] & 0xFFFF;
        MultiPVList[k] = static_cast<uint32_t>(m);
        report_current_move(m, k + 1);
        do_move(m);
        int v = -scout(-worst, depth - 2, ChildFlags);
        if (v > worst) v = -pv_search(-MateValue, -worst, depth - 2);
        MultiPVList[k] = scored_move(m, v);
        undo_move(m);
        if (v > worst) {
            // The new line enters at the last shown place and the old last line drops out.
            const uint32_t entry = MultiPVList[k];
            for (int j = k; j > lines - 1; j--) MultiPVList[j] = MultiPVList[j - 1];
            MultiPVList[lines - 1] = entry;
            insert_upward(lines - 1);
            best_move = MultiPVList[0] & 0xFFFF;
            root->score = static_cast<int16_t>(entry_score(MultiPVList[0]));
            note_best_move(best_move, reported_depth(depth), root->score, BoundExact);
            worst = entry_score(MultiPVList[lines - 1]);
            // A new line among the shown ones: the block is shown at once.
            report_multipv(reported_depth(depth), k, true);
        }
    }
    return root->score;
}

int search_multipv(int depth) {
    TRACE_ENTER("search_multipv", depth, -MateValue, MateValue, "0");
    return TRACE_LEAVE("search_multipv", search_multipv_node(depth));
}

// Iterative deepening from one ply on, with aspiration windows from seven.
static void deepen() {
    PositionRecord* const root = PositionStack;
    int prev = -MateValue;
    score_dropped = 0;
    best_changed = 0;
    const int depth_limit = search_limits.depth_limit;
    const bool multipv = search_limits.multipv > 1;
    for (int i = 18; i < depth_limit; i += 2) {
        clear_records_below_root();
        int v;
        if (multipv) {
            v = search_multipv(i);
            show_multipv_block();
        } else if (reported_depth(i) < 7) {
            v = search_root(-MateValue, MateValue, i);
            root->score = static_cast<int16_t>(v);
            note_best_move(best_move, reported_depth(i), v, BoundExact);
        } else {
            // Aspiration: a window around the previous score, widened on failure.
            int delta = AspirationWindow, lo = prev - AspirationWindow, hi = prev + AspirationWindow;
            bool inside = false;
            while (delta < AspirationLimit) {
                v = search_root(lo, hi, i);
                root->score = static_cast<int16_t>(v);
                if (v <= lo) {
                    lo -= delta;
                    delta *= 2;
                } else if (v >= hi) {
                    report_line(reported_depth(i), hi, v);
                    hi += delta;
                    last_depth = i;
                    delta *= 2;
                    iteration_time = elapsed_ms();
                    if (i + 2 < depth_limit) i += 2;  // a fail high goes on one ply deeper
                    poll_search(0);
                    clear_records_below_root();
                } else {
                    inside = true;
                    break;
                }
            }
            if (!inside) {
                v = search_root(-MateValue, MateValue, i);
                root->score = static_cast<int16_t>(v);
            }
            note_best_move(best_move, reported_depth(i), v, BoundExact);
        }
        if (reported_depth(i) > 5 && !multipv) report_line(reported_depth(i), MateValue, v);
        last_depth = i;
        score_dropped = v < prev - 50 ? 1 : 0;
        iteration_time = elapsed_ms();
        prev = v;
        if (mate_limit_reached(v)) {
            mate_proven = true;
            break;
        }
        poll_search(0);
    }
}

// A search with no end of its own (infinite, pondering, or deeper than it can
// go) reports only when the interface asks, with stop or ponderhit.  A node
// limit is an end of its own, except while pondering.
bool search_waits_for_interface() {
    const SearchLimits& l = search_limits;
    // A mate limit is an end of its own only once the mate is proven.
    return search_pondering || l.infinite || !(l.depth || l.clock || l.fixed_time || l.nodes || mate_proven);
}

void drop_waiting_report() { waiting = false; }

bool report_waiting_search() {
    if (!waiting) return false;
    waiting = false;
    report_best_move();
    return true;
}

void iterate(const SearchLimits& limits, const SearchHooks& hooks) {
    search_limits = limits;
    use_hooks(hooks);
    start_reports();
    waiting = false;
    mate_proven = false;
    date++;
    poll_nodes = 0;
    poll_interval = limits.nodes ? NodeLimitPollInterval : PollInterval;
    nodes = 0;

    if (current != PositionStack) PositionStack[0] = *current;
    current = PositionStack;
    RootBackup = PositionStack[0];
    BoardBackup = Board;
    root_history_count = history_count;
    easy_move = 1;

    PositionRecord* const root = PositionStack;
    compute_attacks();
    build_root_list();
    if (search_limits.multipv > 1) {
        std::memset(MultiPVList, 0, sizeof MultiPVList);
        for (int i = 0; root->moves[i] && i < MultiPVListSize - 1; i++) MultiPVList[i] = root->moves[i] & 0xFFFF;
    }

    best_move = root->moves[0] & 0xFFFF;
    if (best_move == 0) {
        // Checkmate or stalemate at the root: "bestmove 0000", once the
        // interface asks for it when the search is infinite.
        waiting = search_waits_for_interface();
        if (!waiting) report_best_move();
        return;
    }

    // The jump target is set before the shortcuts too, so that no search ever
    // jumps to a driver that has gone.
    if (setjmp(search_jump)) {
        current = PositionStack;
        Board = BoardBackup;
        PositionStack[0] = RootBackup;
        history_count = root_history_count;
        // A limit reached while the report waits for the interface (an
        // analysis with a node limit) ends the search, not the wait.
        waiting = stopped_by_limit() && search_waits_for_interface();
        if (!waiting) report_best_move();
        return;
    }

    if (!search_untimed) {
        if (root->moves[1] == 0) {
            // A single legal move: a one-ply search for its score, then play it.
            const int v = search_root(-MateValue, MateValue, 18);
            root->score = static_cast<int16_t>(v);
            last_depth = 128;
            report_line(6, MateValue, v);
            report_best_move();
            return;
        }
        if (last_depth < 128 && !search_limits.fixed_time && search_limits.searchmove_count == 0) {
            // The previous search may already have answered this position.
            const PvSlot* const window = pv_window(root->key);
            const uint32_t check = static_cast<uint32_t>(root->key);
            for (int i = 0; i < 4; i++) {
                const PvEntry e = read_entry(window[i]);
                if (e.check != check) continue;
                const int d = e.depth;
                if (d >= last_depth - 8) {
                    const int soft_limit = search_limits.soft_limit;
                    int64_t budget = easy_move ? int64_t(soft_limit) * 4 / 12 : soft_limit;
                    int f = d;
                    while (f < last_depth - 1) {
                        f += 2;
                        budget *= 2;
                    }
                    if (f < last_depth) budget = budget * 7 / 5;
                    if (budget < iteration_time) {
                        iteration_time = 0;
                        last_depth = 128;
                        report_line(reported_depth(d), MateValue, e.value);
                        report_best_move();
                        return;
                    }
                }
                break;
            }
        }
    }

    deepen();

    waiting = search_waits_for_interface();
    if (!waiting) report_best_move();
}

void clear_search_tables() {
    clear_hash();
    std::memset(static_cast<void*>(PVHash), 0, sizeof PVHash);
    std::memset(PawnHash, 0, sizeof PawnHash);
    for (auto& row : History)
        for (uint16_t& h : row) h = 1;
    // The killers and the evaluation caches of the records.
    for (PositionRecord* r = PositionStack + 1; r < PositionStack + StackSize; r++) std::memset(r, 0, sizeof *r);
    PositionStack[0].killer[0] = PositionStack[0].killer[1] = 0;
    PositionStack[0].eval_key = 0;
    date = 1;
    iteration_time = 0;
    last_depth = 128;
}

void new_game() {
    clear_hash();
    for (auto& row : History)
        for (uint16_t& h : row) h = 1;
    setup_position(StartFen);
    search_stop = 0;
    search_untimed = 1;
    iteration_time = 0;
    last_depth = 128;
}
