// The root: the legal move list with the easy-move test, the single-line and
// MultiPV root searches, aspiration windows and iterative deepening, and the
// abandoning jump back to the driver.
#include <algorithm>
#include <csetjmp>
#include <cstring>

#include "board/board.h"
#include "eval/eval.h"
#include "movegen/movegen.h"
#include "search/search.h"

THREAD_LOCAL int best_move;
THREAD_LOCAL int easy_move;
THREAD_LOCAL int best_stable;
THREAD_LOCAL int best_changed;
THREAD_LOCAL int score_dropped;
THREAD_LOCAL int last_depth = NoLastDepth;
THREAD_LOCAL int iteration_time;
THREAD_LOCAL jmp_buf search_jump;
THREAD_LOCAL PositionRecord RootBackup;
THREAD_LOCAL BoardState BoardBackup;
uint32_t MultiPVList[MultiPVListSize];

namespace {

// The easy-move test: the hash move is easy when every other root move's
// quiescence score stays this far below its value.
constexpr int EasyMoveMargin = 150;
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
// A root move whose zero-window search failed high is marked in its list
// entry, above the move; the place it last improved alpha above that.
constexpr uint32_t FailedNullWindowMark = 0x10000;
constexpr int ImprovedPlaceShift = 20;

THREAD_LOCAL int32_t root_history_count;  // history_count at the start of the search, restored after a jump
bool waiting;                             // the last search ended without its report
bool mate_proven;                         // go mate: a completed iteration found the mate asked for

inline int reported_depth(int depth) { return (depth - QuiescenceDepth) / OnePly; }

void clear_records_below_root() { std::memset(PositionStack + 1, 0, sizeof(PositionRecord) * (StackSize - 1)); }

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
    if (search_limits.mate == 0 || score <= MateScore) return false;
    const int moves = mate_moves(score);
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

// MultiPVList holds the moves of the root list, in its order, without scores.
void fill_multipv_list(const uint32_t* list) {
    std::memset(MultiPVList, 0, sizeof MultiPVList);
    for (int i = 0; list[i] && i < MultiPVListSize - 1; i++)
        MultiPVList[i] = static_cast<uint32_t>(entry_move(list[i]));
}

int count_moves(const uint32_t* list) {
    int n = 0;
    while (list[n]) n++;
    return n;
}

}  // namespace

uint32_t* build_root_list() {
    PositionRecord* const r = current_record;
    const HashSlot* const bucket = hash_bucket(r->key);
    const uint32_t check = static_cast<uint32_t>(r->key);
    int best = 0, best_depth = -256, value = -MateValue;
    for (int i = 0; i < HashBucketSize; i++) {
        const HashEntry e = probe_entry(bucket[i]);
        if (e.check == check && e.move && e.low_depth > best_depth) {
            best = e.move;
            best_depth = e.low_depth;
            value = e.low;
        }
    }
    const PvSlot* const window = pv_window(r->key);
    for (int i = 0; i < HashBucketSize; i++) {
        const PvEntry e = read_entry(window[i]);
        if (e.check != check) continue;
        if (e.depth >= best_depth && e.move != 0) {
            best = e.move;
            value = e.value;
        }
        break;
    }

    uint32_t* end =
        side_in_check() ? gen_evasions(r->moves) : gen_quiets(gen_captures(Board.bb[r->turn ^ 1], r->moves));
    const int mover = r->turn;
    // The easy-move test's window stays within the scores the tables can hold.
    const int easy_beta = std::min(EasyMoveMargin + 1 - value, MateValue);
    uint32_t* out = r->moves;
    for (uint32_t* p = r->moves; p < end; p++) {
        const int m = entry_move(*p);
        if (!among_searchmoves(m)) continue;
        do_move(m);
        evaluate();
        if (!(current_record->att[current_record->turn] & Board.bb[mover | WhiteKing])) {
            *out++ = static_cast<uint32_t>(m);
            if (m != best && easy_move) {
                const int v = -q_search(easy_beta, QuiescenceDepth, ProbeHash);
                if (v >= value - EasyMoveMargin) easy_move = 0;
            }
        }
        undo_move(m);
    }
    *out = 0;
    bool best_listed = false;
    for (uint32_t* p = r->moves; p < out; p++)
        if (static_cast<int>(*p) == best) {
            std::swap(*p, r->moves[0]);
            best_move = best;
            best_listed = true;
            break;
        }
    // Only a move of the list can be easy: the tables' move may be one that
    // go searchmoves leaves out, and the moves were then measured against it.
    if (!best_listed) easy_move = 0;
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
        const int m = entry_move(*e);
        *e = static_cast<uint32_t>(m);
        report_current_move(m, k);
        do_move(m);
        int v;
        if (k == 1) {
            v = -pv_search(-beta, -alpha, depth - OnePly);
            if (v <= alpha) {
                first_failed_low = true;
                if (m == best_move) note_best_move(m, reported_depth(depth), alpha, BoundUpper);
            }
        } else {
            v = -scout(-alpha, depth - OnePly, ChildFlags);
            if (v > alpha) {
                *e |= FailedNullWindowMark;
                best_stable = 0;
                if (!first_failed_low) easy_move = 0;
                const int previous = best_move;
                const BestMoveNote known = best_note;
                best_move = m;  // an abandoned search plays this move
                note_best_move(m, reported_depth(depth), alpha + 1, BoundLower);
                v = -pv_search(-beta, -alpha, depth - OnePly);
                if (v <= alpha) {
                    best_move = previous;
                    best_note = known;
                } else if (depth >= plies(6)) {
                    best_changed = 1;
                }
            }
        }
        undo_move(m);
        if (v > alpha) {
            *e |= static_cast<uint32_t>(k) << ImprovedPlaceShift;
            alpha = v;
            best_move = m;
            note_best_move(m, reported_depth(depth), v, v >= beta ? BoundLower : BoundExact);
            store_lower(m, v, depth);
            if (v >= beta) {
                store_lower(m, beta, depth);
                for (uint32_t* later = e + 1; *later; later++) *later = static_cast<uint32_t>(entry_move(*later));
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
        const int m = entry_move(MultiPVList[k]);
        MultiPVList[k] = static_cast<uint32_t>(m);
        report_current_move(m, k + 1);
        do_move(m);
        const int v = -pv_search(-MateValue, MateValue, depth - OnePly);
        MultiPVList[k] = scored_move(m, v);
        worst = std::min(worst, v);
        undo_move(m);
        insert_upward(k);
        best_move = entry_move(MultiPVList[0]);
        root->score = static_cast<int16_t>(entry_score(MultiPVList[0]));
        note_best_move(best_move, reported_depth(depth), root->score, BoundExact);
        report_multipv(reported_depth(depth), k, false);
    }
    for (k = lines; MultiPVList[k]; k++) {
        const int m = entry_move(MultiPVList[k]);
        MultiPVList[k] = static_cast<uint32_t>(m);
        report_current_move(m, k + 1);
        do_move(m);
        int v = -scout(-worst, depth - OnePly, ChildFlags);
        if (v > worst) v = -pv_search(-MateValue, -worst, depth - OnePly);
        MultiPVList[k] = scored_move(m, v);
        undo_move(m);
        if (v > worst) {
            // The new line enters at the last shown place and the old last line drops out.
            const uint32_t entry = MultiPVList[k];
            for (int j = k; j > lines - 1; j--) MultiPVList[j] = MultiPVList[j - 1];
            MultiPVList[lines - 1] = entry;
            insert_upward(lines - 1);
            best_move = entry_move(MultiPVList[0]);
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

// A MultiPV count asked for while the search runs (request_multipv) applies
// from the iteration that starts next: the list of the new mode takes the
// order of the old one, best first.
static void take_multipv_request() {
    const int lines = multipv_request;
    multipv_request = 0;
    if (lines == 0 || lines == search_limits.multipv) return;
    uint32_t* const list = PositionStack[0].moves;
    if (search_limits.multipv == 1) {
        fill_multipv_list(list);
    } else if (lines == 1) {
        for (int i = 0; list[i]; i++) list[i] = static_cast<uint32_t>(entry_move(MultiPVList[i]));
    }
    search_limits.multipv = lines;
}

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
    for (int i = plies(1) + (helper & 1) * OnePly; i < depth_limit; i += OnePly) {
        if (!main_thread) {
            if (helpers_must_stop()) return;
            i = free_depth(i, depth_limit);
        } else {
            take_multipv_request();
        }
        const bool multipv = main_thread && search_limits.multipv > 1;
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
    multipv_request = 0;
    hash_date++;
    poll_nodes = 0;
    poll_interval = limits.nodes ? NodeLimitPollInterval : PollInterval;
    node_count = 0;
    clear_thread_counts();

    if (current_record != PositionStack) PositionStack[0] = *current_record;
    current_record = PositionStack;
    RootBackup = PositionStack[0];
    BoardBackup = Board;
    root_history_count = history_count;
    easy_move = 1;

    PositionRecord* const root = PositionStack;
    compute_attacks();
    build_root_list();
    if (search_limits.multipv > 1) fill_multipv_list(root->moves);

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
    reset_history(History);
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
    reset_history(History);
    clear_helper_tables(false);
    setup_position(StartFen);
    search_stop = 0;
    search_untimed = 1;
    forget_previous_search();
}
