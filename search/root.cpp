// The root searches: the single-line search of the root moves with its
// bookkeeping of the best move, and the MultiPV search that keeps several
// lines exact.
#include "search/root.h"

#include <algorithm>

#include "board/board.h"
#include "eval/eval.h"
#include "movegen/movegen.h"
#include "search/node.h"
#include "search/report.h"
#include "search/search.h"
#include "search/trace.h"
#include "search/tt.h"
#include "search/types.h"

THREAD_LOCAL RootSearch root;
uint32_t MultiPVList[MultiPVListSize];

namespace {

// A root move whose zero-window search failed high is marked in its list
// entry, above the move; the place it last improved alpha above that.
constexpr uint32_t FailedNullWindowMark = 0x10000;
constexpr int ImprovedPlaceShift = 20;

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

static int search_root_node(int alpha, int beta, int depth) {
    root.best_stable = 1;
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
                if (m == root.best_move) note_best_move(m, reported_depth(depth), alpha, BoundUpper);
            }
        } else {
            v = -scout(-alpha, depth - OnePly, ChildFlags);
            if (v > alpha) {
                *e |= FailedNullWindowMark;
                root.best_stable = 0;
                if (!first_failed_low) root.easy_move = 0;
                const int previous = root.best_move;
                const BestMoveNote known = root.note;
                root.best_move = m;  // an abandoned search plays this move
                note_best_move(m, reported_depth(depth), alpha + 1, BoundLower);
                v = -pv_search(-beta, -alpha, depth - OnePly);
                if (v <= alpha) {
                    root.best_move = previous;
                    root.note = known;
                } else if (depth >= plies(6)) {
                    root.best_changed = 1;
                }
            }
        }
        undo_move(m);
        if (v > alpha) {
            *e |= static_cast<uint32_t>(k) << ImprovedPlaceShift;
            alpha = v;
            root.best_move = m;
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
    if (alpha > alpha_received) store_lower(root.best_move, alpha, depth);
    store_upper(alpha, depth);
    sort_root_list(list);
    return alpha;
}

int search_root(int alpha, int beta, int depth) {
    TRACE_ENTER("search_root", depth, alpha, beta, "0");
    return TRACE_LEAVE("search_root", search_root_node(alpha, beta, depth));
}

static int search_multipv_node(int depth, int multipv) {
    report_depth(reported_depth(depth));
    int worst = MateValue;
    PositionRecord* const root_record = PositionStack;
    // More lines than root moves cannot be shown.
    const int lines = std::min(multipv, count_moves(MultiPVList));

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
        root.best_move = entry_move(MultiPVList[0]);
        root_record->score = static_cast<int16_t>(entry_score(MultiPVList[0]));
        note_best_move(root.best_move, reported_depth(depth), root_record->score, BoundExact);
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
            root.best_move = entry_move(MultiPVList[0]);
            root_record->score = static_cast<int16_t>(entry_score(MultiPVList[0]));
            note_best_move(root.best_move, reported_depth(depth), root_record->score, BoundExact);
            worst = entry_score(MultiPVList[lines - 1]);
            // A new line among the shown ones: the block is shown at once.
            report_multipv(reported_depth(depth), k, true);
        }
    }
    return root_record->score;
}

int search_multipv(int depth, int lines) {
    TRACE_ENTER("search_multipv", depth, -MateValue, MateValue, "0");
    return TRACE_LEAVE("search_multipv", search_multipv_node(depth, lines));
}
