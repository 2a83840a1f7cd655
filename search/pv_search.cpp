// The principal-variation search: the first move of a node gets the full
// window, every later move must first beat alpha in a zero-window search.  No
// forward pruning; extensions for passed pawns, captures of bigger pieces,
// king moves, checks and a singular hash move.  Exact results go to PVHash.
#include <algorithm>

#include "board/board.h"
#include "eval/eval.h"
#include "movegen/movegen.h"
#include "search/history.h"
#include "search/node.h"
#include "search/tablebase.h"
#include "search/threads.h"
#include "search/trace.h"
#include "search/tt.h"
#include "search/types.h"

namespace {

// Internal iterative deepening: a hash move more than two plies shallower
// than the node is searched for again.  After a search one ply less that does
// not beat alpha, zero-window probes ever further below it and shallower,
// each from its depth on, until one reaches its bound.
constexpr int PvHashDepthLag = 2 * OnePly;
struct IIDProbe {
    int min_depth;  // the node's depth from which the probe is made
    int reduction;  // half plies
    int margin;     // below alpha
};
constexpr IIDProbe IIDProbes[] = {
    {plies(1) + 1, 2, 20},
    {plies(2), 3, 40},
    {plies(2) + 1, 4, 80},
};
// The singular test searches six plies less, down to one ply.
constexpr int PvSingularReduction = 6 * OnePly;

// While helpers search, a node from this depth on leaves the later moves
// that another thread is searching until its other moves are done, up to
// PvMaxDeferredMoves of them.
constexpr int PvDeferMinDepth = plies(2);
constexpr int PvMaxDeferredMoves = 32;

// Destination piece code from which a capture by the moving piece extends.
constexpr uint8_t CaptureExtensionThreshold[16] = {4, 4, 4, 4, 10, 10, 10, 10, 10, 10, 16, 16, 4, 4, 0, 0};

inline int full_window_child(int alpha, int beta, int depth) {
    return depth > QuiescenceDepth ? -pv_search(-beta, -alpha, depth) : -pv_q_search(-beta, -alpha, depth);
}

inline int zero_window_child(int alpha, int depth) {
    return depth > QuiescenceDepth ? -scout(-alpha, depth, ChildFlags) : -q_search(-alpha, depth, ChildFlags);
}

// A cutoff: the bound goes into Hash and a quiet move becomes a killer (the
// history learns from the zero-window nodes only, scout's fail_high).
int pv_fail_high(int move, int beta, int depth) {
    PositionRecord* const r = current_record;
    store_lower(move, beta, depth);
    r->move = static_cast<uint16_t>(move);
    if (move != 0 && is_quiet(move)) update_killers(r, move);
    return beta;
}

// A square of the side's sixth, seventh or eighth rank.
inline bool on_sixth_rank_or_beyond(int side, int sq) { return side == White ? rank_of(sq) >= 5 : rank_of(sq) <= 2; }

}  // namespace

int pv_extension(int move) {
    const int from = move_from(move), to = move_to(move);
    const Bitboard passed = current_record->passed;
    if ((bit(from) | bit(to)) & passed) {
        const int piece = Board.square[from];
        const int turn = current_record->turn;
        if ((bit(from) & passed) && piece != 0 && (piece & 1) == turn && on_sixth_rank_or_beyond(turn, from)) return 2;
        return 1;
    }
    return Board.square[to] >= CaptureExtensionThreshold[Board.square[from]] ? 1 : 0;
}

// The steps of a node with a window, in the order they run; where a step
// differs from the zero-window node's, the heading names scout's step.
static int pv_search_node(int alpha, int beta, int depth) {
    // Step 1. Entry checks (scout's step 2, with the window): mate distance,
    // the ply limit, draws by rule.  No input poll: the zero-window nodes
    // below poll.
    PositionRecord* const r = current_record;
    int result;
    if (pv_entry(alpha, beta, &result)) return result;
    const int ply = stack_index();
    const int alpha_received = alpha;
    alpha = std::max(alpha, ply - MateValue);

    // Step 2. Hash probe, for the move only: a node with a window takes no
    // cutoff from Hash (scout's step 3 does), unless helpers search too.
    const HashHit hit = pv_probe();
    // With helpers, a node with a window does take what the tables have
    // settled at its depth or deeper: an exact score of PVHash or a bound of
    // Hash beyond the window, so that no thread searches again what another
    // has just searched.
    if (search_shared && pv_cut_probe(alpha, beta, depth, &result)) return result;
    int hash_move = hit.move, hash_value = hit.low;
    const int hash_depth = hit.low_depth;

    // Step 3. Evaluation.
    evaluate();

    // Then the tablebases, where the search probes them: the tables' win,
    // draw or loss may decide the node, or narrow its window.
    if (tablebase_probe_pieces && !side_attacks_king() && tablebase_cuts(alpha, beta, depth, &result)) return result;

    // Step 4. Internal iterative deepening from one ply on (scout's step 5
    // from four), when the hash move is missing or more than two plies
    // shallow: a search one ply less with the window, or failing that,
    // zero-window probes ever further below alpha and ever shallower.
    if ((hash_move == 0 || hash_depth < depth - PvHashDepthLag) && depth > plies(1)) {
        int v = pv_search(alpha, beta, depth - OnePly);
        if (v > alpha) {
            hash_move = r->move;
            hash_value = v;
        } else {
            for (const IIDProbe& probe : IIDProbes) {
                if (depth < probe.min_depth) break;
                const int bound = alpha - probe.margin;
                v = scout(bound, depth - probe.reduction, flags_with_move(ProbeHash, hash_move));
                if (v >= bound) {
                    hash_move = r->move;
                    hash_value = v;
                    break;
                }
            }
        }
    }

    // Step 5. The position where the side to move could take the king; in
    // check the children keep the full depth (scout's step 6 has a node of its
    // own for it).  No forward pruning: scout's steps 7, 8 and 11 have no
    // counterpart here.
    if (side_attacks_king()) return IllegalValue;
    const bool in_check = side_in_check();
    const int base_depth = in_check ? depth : depth - OnePly;
    const int hash_move_extension = pv_extension(hash_move);

    // Step 6. Singular extension of the hash move, from six plies on (scout's
    // step 9 from eight): its score first made exact when the probe left it
    // below alpha, then the other moves searched without it.
    int singular = 0;
    if (hash_move_extension <= 1 && depth >= plies(6) && hash_move != 0 && !in_check && is_pseudo_legal(hash_move) &&
        hash_value > -MateScore && beta > -MateScore && alpha < MateScore) {
        const int test_depth = std::max(depth - PvSingularReduction, plies(1));
        if (hash_value < alpha) {
            do_move(hash_move);
            const int v = -pv_search(-beta, -alpha, test_depth);
            undo_move(hash_move);
            if (v > alpha) hash_value = v;
        }
        singular = singular_extension(hash_move, hash_value, test_depth, hash_move_extension > 0);
    }

    // Step 7. The hash move, with the full window (scout's step 10).
    int moves_searched = 0;
    if (hash_move != 0 && hash_move_fits(hash_move)) {
        const int child_depth = std::min(depth, base_depth + std::max(hash_move_extension, singular));
        do_move(hash_move);
        moves_searched = 1;
        const int v = full_window_child(alpha, beta, child_depth);
        if (child_was_illegal(v)) moves_searched = 0;
        undo_move(hash_move);
        if (v > alpha) {
            alpha = v;
            r->move = static_cast<uint16_t>(hash_move);
            if (alpha >= beta) return pv_fail_high(hash_move, beta, depth);
        }
    }

    // Step 8. The other moves (scout's step 12, without pruning or
    // reductions): the first legal one with the full window, every later one
    // first with a zero window at alpha.  While helpers search, a later move
    // that another thread is searching at this node waits until the others
    // are done (as in scout).
    MovePicker picker = start_picker(in_check ? PickEvasions : PickMain);
    const bool defer = search_shared && depth >= PvDeferMinDepth;
    int deferred[PvMaxDeferredMoves];
    int deferred_count = 0;
    const auto search_move = [&](int m) {
        const int child_depth = std::min(depth, base_depth + pv_extension(m));
        if (defer) mark_move_busy(r->key, m);
        do_move(m);
        moves_searched++;
        int v;
        if (moves_searched == 1) {
            v = full_window_child(alpha, beta, child_depth);
        } else {
            v = zero_window_child(alpha, child_depth);
            if (v > alpha) v = full_window_child(alpha, beta, child_depth);
        }
        if (child_was_illegal(v)) moves_searched--;
        undo_move(m);
        if (defer) mark_move_done(r->key, m);
        return v;
    };
    for (int m; (m = next_move(picker));) {
        if (m == hash_move) continue;
        if (defer && moves_searched > 0 && deferred_count < PvMaxDeferredMoves && move_busy(r->key, m)) {
            deferred[deferred_count++] = m;
            continue;
        }
        const int v = search_move(m);
        if (v > alpha) {
            alpha = v;
            r->move = static_cast<uint16_t>(m);
            if (alpha >= beta) return pv_fail_high(m, beta, depth);
        }
    }
    for (int i = 0; i < deferred_count; i++) {
        const int m = deferred[i];
        const int v = search_move(m);
        if (v > alpha) {
            alpha = v;
            r->move = static_cast<uint16_t>(m);
            if (alpha >= beta) return pv_fail_high(m, beta, depth);
        }
    }

    // Step 9. No legal move: mated in check, else stalemate.
    if (moves_searched == 0) {
        const int value = in_check ? ply - MateValue : 0;
        if (value > alpha) {
            alpha = value;
            if (value >= beta) return pv_fail_high(0, beta, depth);
        }
    }

    // Step 10. Store (scout's step 13): an exact score above alpha also goes
    // into PVHash.
    if (alpha > alpha_received) {
        store_lower(r->move, alpha, depth);
        store_pv(r->move, alpha, depth);
    }
    store_upper(alpha, depth);
    return alpha;
}

int pv_search(int alpha, int beta, int depth) {
    TRACE_ENTER("pv_search", depth, alpha, beta, "0");
    return TRACE_LEAVE("pv_search", pv_search_node(alpha, beta, depth));
}
