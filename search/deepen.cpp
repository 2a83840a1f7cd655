// Iterative deepening with aspiration windows, the start of a search (and
// its shortcuts) and its end with the report, and the abandoning jump back
// to the driver; a new game and the clearing of what the search has learnt.
#include <csetjmp>
#include <cstring>

#include "board/board.h"
#include "eval/eval.h"
#include "movegen/movegen.h"
#include "search/control.h"
#include "search/history.h"
#include "search/report.h"
#include "search/root.h"
#include "search/search.h"
#include "search/threads.h"
#include "search/tt.h"
#include "search/types.h"

namespace {

// Aspiration windows from AspirationMinPlies on: this far on either side of
// the previous score, doubled on each failure until AspirationLimit, then
// the full window.
constexpr int AspirationMinPlies = 7;
constexpr int AspirationWindow = 15;
constexpr int AspirationLimit = 480;
// A score this far below the previous iteration's keeps the search going
// past its soft budget.
constexpr int ScoreDropMargin = 50;
// From this depth on in plies, every iteration shows its line.
constexpr int FirstLineDepth = 6;

THREAD_LOCAL int32_t root_history_count;  // history_count at the start of the search, restored after a jump
bool waiting;                             // the last search ended without its report
bool mate_proven;                         // go mate: a completed iteration found the mate asked for

void clear_records_below_root() { std::memset(PositionStack + 1, 0, sizeof(PositionRecord) * (StackSize - 1)); }

// go mate: a completed iteration has proven a mate in at most that many moves
// for the side to move.
bool mate_limit_reached(int score) {
    if (search_limits.mate == 0 || score <= MateScore) return false;
    const int moves = mate_moves(score);
    return moves >= 1 && moves <= search_limits.mate;
}

}  // namespace

// Iterative deepening from one ply on, with aspiration windows from seven.
// The main thread (helper 0) reports and polls; a helper only searches, and
// every other one starts a ply deeper, so that the threads do not merely
// search the same depths at the same time.
static void deepen(int helper) {
    PositionRecord* const root = PositionStack;
    const bool main_thread = helper == 0;
    int prev = -MateValue;
    score_dropped = 0;
    best_changed = 0;
    const int depth_limit = search_limits.depth_limit;
    const bool multipv = main_thread && search_limits.multipv > 1;
    for (int i = plies(1) + (helper & 1) * OnePly; i < depth_limit; i += OnePly) {
        if (!main_thread) {
            if (helpers_must_stop()) return;
            i = free_depth(i, depth_limit);
        }
        const int entered = i;
        enter_depth(entered);
        clear_records_below_root();
        int v;
        if (multipv) {
            v = search_multipv(i);
            show_multipv_block();
        } else if (reported_depth(i) < AspirationMinPlies) {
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
                    if (main_thread) report_line(reported_depth(i), hi, v);
                    hi += delta;
                    last_depth = i;
                    delta *= 2;
                    iteration_time = search_elapsed_ms();
                    if (i + OnePly < depth_limit) i += OnePly;  // a fail high goes on one ply deeper
                    if (main_thread) poll_search(0);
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
        leave_depth(entered);
        if (!main_thread) {
            prev = v;
            continue;
        }
        if (reported_depth(i) >= FirstLineDepth && !multipv) report_line(reported_depth(i), MateValue, v);
        last_depth = i;
        score_dropped = v < prev - ScoreDropMargin ? 1 : 0;
        iteration_time = search_elapsed_ms();
        prev = v;
        if (mate_limit_reached(v)) {
            mate_proven = true;
            break;
        }
        poll_search(0);
    }
}

void helper_search(int index) {
    if (setjmp(search_jump)) return;  // stopped by the main thread
    easy_move = 1;
    compute_attacks();
    build_root_list();
    best_move = entry_move(PositionStack[0].moves[0]);
    if (best_move == 0) return;
    deepen(index);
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
    hash_date++;
    poll_nodes = 0;
    poll_interval = limits.nodes ? NodeLimitPollInterval : PollInterval;
    node_count = 0;

    if (current_record != PositionStack) PositionStack[0] = *current_record;
    current_record = PositionStack;
    RootBackup = PositionStack[0];
    BoardBackup = Board;
    root_history_count = history_count;
    easy_move = 1;

    PositionRecord* const root = PositionStack;
    compute_attacks();
    build_root_list();
    if (search_limits.multipv > 1) {
        std::memset(MultiPVList, 0, sizeof MultiPVList);
        for (int i = 0; root->moves[i] && i < MultiPVListSize - 1; i++)
            MultiPVList[i] = static_cast<uint32_t>(entry_move(root->moves[i]));
    }

    best_move = entry_move(root->moves[0]);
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
        stop_helpers();
        current_record = PositionStack;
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
            const int v = search_root(-MateValue, MateValue, plies(1));
            root->score = static_cast<int16_t>(v);
            last_depth = NoLastDepth;
            report_line(FirstLineDepth, MateValue, v);
            report_best_move();
            return;
        }
        if (previous_search_may_answer()) {
            // The previous search may already have answered this position: its
            // exact score in PVHash, deep enough for the time this move has.
            const PvSlot* const window = pv_window(root->key);
            const uint32_t check = static_cast<uint32_t>(root->key);
            for (int i = 0; i < HashBucketSize; i++) {
                const PvEntry e = read_entry(window[i]);
                if (e.check != check) continue;
                if (previous_search_answers(e.depth)) {
                    forget_previous_search();
                    report_line(reported_depth(e.depth), MateValue, e.value);
                    report_best_move();
                    return;
                }
                break;
            }
        }
    }

    start_helpers();
    deepen(0);
    stop_helpers();

    waiting = search_waits_for_interface();
    if (!waiting) report_best_move();
}

void clear_search_tables() {
    clear_hash();
    std::memset(static_cast<void*>(PVHash), 0, sizeof PVHash);
    std::memset(PawnHash, 0, sizeof PawnHash);
    reset_history(QuietHistory);
    clear_helper_tables(true);
    // The killers and the evaluation caches of the records.
    for (PositionRecord* r = PositionStack + 1; r < PositionStack + StackSize; r++) std::memset(r, 0, sizeof *r);
    PositionStack[0].killer[0] = PositionStack[0].killer[1] = 0;
    PositionStack[0].eval_key = 0;
    hash_date = 1;
    forget_previous_search();
}

void new_game() {
    clear_hash();
    reset_history(QuietHistory);
    clear_helper_tables(false);
    setup_position(StartFen);
    search_stop = 0;
    search_untimed = 1;
    forget_previous_search();
}
