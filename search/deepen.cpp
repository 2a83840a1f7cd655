// Iterative deepening with aspiration windows, the start of a search (and
// its shortcuts) and its end with the report, and the abandoning jump back
// to the driver; a new game and the clearing of what the search has learnt.
#include <algorithm>
#include <csetjmp>
#include <cstring>

#include "board/board.h"
#include "eval/eval.h"
#include "movegen/movegen.h"
#include "search/control.h"
#include "search/history.h"
#include "search/node.h"
#include "search/report.h"
#include "search/root.h"
#include "search/search.h"
#include "search/skill.h"
#include "search/tablebase.h"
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

bool waiting;      // the last search ended without its report
bool mate_proven;  // go mate: a completed iteration found the mate asked for

void clear_records_below_root() { std::memset(PositionStack + 1, 0, sizeof(PositionRecord) * (StackSize - 1)); }

// MultiPVList holds the moves of the root list, in its order, without scores.
void fill_multipv_list(const uint32_t* list) {
    std::memset(MultiPVList, 0, sizeof MultiPVList);
    for (int i = 0; list[i] && i < MultiPVListSize - 1; i++)
        MultiPVList[i] = static_cast<uint32_t>(entry_move(list[i]));
}

// A MultiPV count asked for while the search runs (request_multipv) applies
// from the iteration that starts next: the list of the new mode takes the
// order of the old one, best first.
void take_multipv_request() {
    // A weakened level keeps at least the lines of its candidates.
    const int lines = control.multipv_request ? lines_of_level(control.limits->strength, control.multipv_request) : 0;
    control.multipv_request = 0;
    if (lines == 0 || lines == root.lines) return;
    uint32_t* const list = PositionStack[0].moves;
    if (root.lines == 1) {
        fill_multipv_list(list);
    } else if (lines == 1) {
        for (int i = 0; list[i]; i++) list[i] = static_cast<uint32_t>(entry_move(MultiPVList[i]));
    }
    root.lines = lines;
}

// go mate: a completed iteration has proven a mate in at most that many moves
// for the side to move.
bool mate_limit_reached(const SearchLimits& limits, int score) {
    if (limits.mate == 0 || score <= MateScore) return false;
    const int moves = mate_moves(score);
    return moves >= 1 && moves <= limits.mate;
}

}  // namespace

// Iterative deepening from one ply on, with aspiration windows from seven.
// The main thread (helper 0) reports and polls; a helper only searches, and
// every other one starts a ply deeper, so that the threads do not merely
// search the same depths at the same time.
static void deepen(const SearchLimits& limits, int helper) {
    PositionRecord* const root_record = PositionStack;
    const bool main_thread = helper == 0;
    int prev = -MateValue;
    root.score_dropped = 0;
    root.best_changed = 0;
    const int limit = depth_limit(limits);
    for (int depth = plies(1) + (helper & 1) * OnePly; depth < limit; depth += OnePly) {
        if (!main_thread) {
            if (helpers_must_stop()) return;
            depth = free_depth(depth, limit);
        } else {
            take_multipv_request();
        }
        const bool multipv = main_thread && root.lines > 1;
        const int entered = depth;
        enter_depth(entered);
        clear_records_below_root();
        int v;
        if (multipv) {
            v = search_multipv(depth, root.lines);
            show_multipv_block();
            keep_candidates(reported_depth(depth));
        } else if (reported_depth(depth) < AspirationMinPlies) {
            v = search_root(-MateValue, MateValue, depth);
            root_record->score = static_cast<int16_t>(v);
            note_best_move(root.best_move, reported_depth(depth), v, BoundExact);
        } else {
            // Aspiration: a window around the previous score, widened on failure.
            int delta = AspirationWindow, lo = prev - AspirationWindow, hi = prev + AspirationWindow;
            bool inside = false;
            while (delta < AspirationLimit) {
                v = search_root(lo, hi, depth);
                root_record->score = static_cast<int16_t>(v);
                if (v <= lo) {
                    lo -= delta;
                    delta *= 2;
                } else if (v >= hi) {
                    if (main_thread) report_line(reported_depth(depth), hi, v);
                    hi += delta;
                    root.last_depth = depth;
                    delta *= 2;
                    root.iteration_time = search_elapsed_ms();
                    if (depth + OnePly < limit) depth += OnePly;  // a fail high goes on one ply deeper
                    if (main_thread) poll_search(0);
                    clear_records_below_root();
                } else {
                    inside = true;
                    break;
                }
            }
            if (!inside) {
                v = search_root(-MateValue, MateValue, depth);
                root_record->score = static_cast<int16_t>(v);
            }
            note_best_move(root.best_move, reported_depth(depth), v, BoundExact);
        }
        leave_depth(entered);
        if (!multipv) note_iteration(reported_depth(depth), v, root.best_move);
        if (!main_thread) {
            prev = v;
            continue;
        }
        if (reported_depth(depth) >= FirstLineDepth && !multipv) report_line(reported_depth(depth), MateValue, v);
        root.last_depth = depth;
        root.score_dropped = v < prev - ScoreDropMargin ? 1 : 0;
        root.iteration_time = search_elapsed_ms();
        prev = v;
        if (mate_limit_reached(limits, v)) {
            mate_proven = true;
            break;
        }
        poll_search(0);
    }
}

void helper_search(int index) {
    if (setjmp(root.jump)) return;  // stopped by the main thread
    const SearchLimits& limits = *control.limits;
    root.easy_move = 1;
    compute_attacks();
    build_root_list(limits);
    root.best_move = entry_move(PositionStack[0].moves[0]);
    if (root.best_move == 0) return;
    deepen(limits, index);
}

// A search with no end of its own (infinite, pondering, or deeper than it can
// go) reports only when the interface asks, with stop or ponderhit.  A node
// limit is an end of its own, except while pondering.
bool search_waits_for_interface() {
    const SearchLimits& l = *control.limits;
    // A mate limit is an end of its own only once the mate is proven.
    return control.pondering || l.infinite || !(l.depth || l.clock || l.fixed_time || l.nodes || mate_proven);
}

void drop_waiting_report() { waiting = false; }

bool report_waiting_search() {
    if (!waiting) return false;
    waiting = false;
    report_best_move();
    return true;
}

// With helpers, the move played is that of the deepest iteration any thread
// completed, the main thread's at equal depth (its own move then, which a
// deeper iteration it did not complete may have changed).  Not for several
// lines, nor for a weakened level, which choose among the main thread's.
static void play_deepest_iteration() {
    if (search_threads() == 1 || root.lines > 1 || control.limits->strength.elo) return;
    const ThreadResult r = deeper_helper_iteration();
    if (r.move == 0 || r.move == root.best_move) return;
    root.best_move = r.move;
    PositionStack[0].score = static_cast<int16_t>(r.score);
    note_best_move(r.move, r.depth, r.score, BoundExact);
}

// The search of start_search, under the control it has set up.
static void iterate(const SearchLimits& limits, const SearchHooks& hooks) {
    use_hooks(hooks);
    start_reports();
    waiting = false;
    mate_proven = false;
    hash_date++;
    poll_nodes = 0;
    node_count = 0;
    clear_thread_counts();
    forget_candidates();

    if (current_record != PositionStack) PositionStack[0] = *current_record;
    current_record = PositionStack;
    root.backup = PositionStack[0];
    root.board_backup = Board;
    root.history_count = history_count;
    root.easy_move = 1;

    PositionRecord* const root_record = PositionStack;
    compute_attacks();
    start_tablebase_search(limits);  // the root moves that keep the tables' result
    build_root_list(limits);
    root.lines = limits.multipv;
    if (root.lines > 1) fill_multipv_list(root_record->moves);

    root.best_move = entry_move(root_record->moves[0]);
    if (root.best_move == 0) {
        // Checkmate or stalemate at the root: "bestmove 0000", once the
        // interface asks for it when the search is infinite.
        waiting = search_waits_for_interface();
        if (!waiting) report_best_move();
        return;
    }

    // The jump target is set before the shortcuts too, so that no search ever
    // jumps to a driver that has gone.
    if (setjmp(root.jump)) {
        stop_helpers();
        current_record = PositionStack;
        Board = root.board_backup;
        PositionStack[0] = root.backup;
        history_count = root.history_count;
        play_deepest_iteration();
        choose_played_move();  // a weakened level's choice among its lines
        // A limit reached while the report waits for the interface (an
        // analysis with a node limit) ends the search, not the wait.
        waiting = stopped_by_limit() && search_waits_for_interface();
        if (!waiting) report_best_move();
        return;
    }

    if (!control.untimed) {
        if (root_record->moves[1] == 0) {
            // A single legal move: a one-ply search for its score, then play it.
            const int v = search_root(-MateValue, MateValue, plies(1));
            root_record->score = static_cast<int16_t>(v);
            root.last_depth = NoLastDepth;
            report_line(FirstLineDepth, MateValue, v);
            report_best_move();
            return;
        }
        if (previous_search_may_answer()) {
            // The previous search may already have answered this position: its
            // exact score in PVHash, deep enough for the time this move has.
            const PvSlot* const window = pv_window(root_record->key);
            const uint32_t check = static_cast<uint32_t>(root_record->key);
            for (int i = 0; i < HashBucketSize; i++) {
                const PvEntry e = read_entry(window[i]);
                if (e.check != check) continue;
                if (previous_search_answers(e.depth)) {
                    forget_previous_search();
                    // An entry from below one ply is shown as one ply deep.
                    report_line(std::max(1, reported_depth(e.depth)), MateValue, e.value);
                    report_best_move();
                    return;
                }
                break;
            }
        }
    }

    start_helpers();
    deepen(limits, 0);
    stop_helpers();
    play_deepest_iteration();

    choose_played_move();  // a weakened level's choice among its lines
    waiting = search_waits_for_interface();
    if (!waiting) report_best_move();
}

void start_search(const SearchLimits& limits, bool ponder, const SearchHooks& hooks) {
    start_control(limits, ponder);
    iterate(limits, hooks);
    end_control();
}

namespace {

// The benchmark's searches have no limit.
const SearchLimits BenchLimits = {};

}  // namespace

void start_benchmark(const SearchHooks& hooks) {
    start_control(BenchLimits, false);
    end_tablebase_probes();  // the benchmark never probes the tables
    use_hooks(hooks);
    node_count = 0;
    poll_nodes = 0;
}

uint64_t bench_position(int depth) {
    pv_search(-MateValue, MateValue, plies(depth));
    hash_date++;
    return node_count;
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
    control.stop = false;
    control.untimed = true;
    forget_previous_search();
}
