// Quiescence: captures, and for the first plies quiet checks, before a static
// evaluation is trusted.  q_search and q_evasion are zero-window searches
// (out of check and in check); pv_q_search has a real window and no exchange
// pruning.
#include "board/board.h"
#include "eval/eval.h"
#include "movegen/movegen.h"
#include "search/node.h"
#include "search/picker.h"
#include "search/trace.h"
#include "search/tt.h"
#include "search/types.h"

namespace {

// Stand pat: a static score within this of beta is taken as reaching it.
constexpr int StandPatMargin = 5;
// Quiescence depth counts down from QuiescenceDepth, by these steps a move,
// and stays at 1 at least.
constexpr int CaptureStep = 4;                        // a capture of the zero-window search
constexpr int PvCaptureStep = 2;                      // a capture of the PV quiescence
constexpr int EvasionStep = 1;                        // a move out of check
constexpr int ChecksDepth = 4;                        // quiet checks are tried from this depth on
constexpr int LosingCapturesDepth = QuiescenceDepth;  // from this depth on every capture is searched

// The opponent pieces worth capturing when the static score lies this far
// below the bound: pawns go first, then minor pieces, then rooks.
Bitboard capture_targets_for(int score, int bound) {
    const int e = current_record->turn ^ 1;
    Bitboard t = Board.bb[e];
    if (score < bound - DropPawnsMargin) t &= ~Board.bb[e | WhitePawn];
    if (score < bound - DropMinorsMargin)
        t &= ~(Board.bb[e | WhiteKnight] | Board.bb[e | WhiteLightBishop] | Board.bb[e | WhiteDarkBishop]);
    if (score < bound - DropRooksMargin) t &= ~Board.bb[e | WhiteRook];
    return t;
}

inline int child_depth(int depth, int step) { return depth - step > 1 ? depth - step : 1; }

}  // namespace

// The zero-window quiescence node: scout's steps 2 to 4 (the probe only when
// the caller asks, and without dating the entry anew), then its own.
static int q_search_node(int beta, int depth, int flags) {
    // Step 1. Entry checks, the hash probe, the evaluation; in check, the
    // evasions.
    PositionRecord* const r = current_record;
    int result;
    if (zero_window_entry(beta, flags, &result)) return result;

    HashHit hit;
    if (probe_decides(beta, depth, flags, (flags & ProbeHash) != 0, false, &hit, &result)) return result;
    if (flags & Evaluate) evaluate();
    if (side_attacks_king()) return IllegalValue;
    if (side_in_check()) return q_evasion(beta, depth, flags_with_move(NoFlags, hit.move));

    // Step 2. Stand pat.
    if (r->score >= beta - StandPatMargin) return beta;

    // Step 3. The hash move, when it is a capture.
    int hash_move = r->move;
    if (hash_move && !captures_piece(hash_move)) {
        hash_move = 0;
        r->move = 0;
    }
    const int next_depth = child_depth(depth, CaptureStep);

    const auto child = [=] { return -q_search(1 - beta, next_depth, ChildFlags); };
    if (hash_move_cuts(hash_move, beta, depth, child)) return beta;

    // Step 4. Captures of the pieces that can lift the score to beta, then
    // from ChecksDepth on the checking moves (quiet ones, and captures of the
    // other pieces); the losing ones only from LosingCapturesDepth on.  A
    // discovered check is searched even when the piece that moves is lost.
    ListPicker picker = start_quiescence_picker(capture_targets_for(r->score, beta), depth >= ChecksDepth);
    const auto losing = [&](int m) {
        return depth < LosingCapturesDepth && !(picking_checks(picker) && (r->discoverers & bit(move_from(m)))) &&
               !see_not_losing(m);
    };
    const auto capture_or_check = [&] {
        return picking_checks(picker) ? -q_evasion(1 - beta, next_depth, ChildFlags)
                                      : -q_search(1 - beta, next_depth, ChildFlags);
    };
    if (picker_cuts(picker, hash_move, beta, depth, losing, capture_or_check)) return beta;

    // Step 5. Store the upper bound.
    store_upper(beta - 1, depth);
    return beta - 1;
}

int q_search(int beta, int depth, int flags) {
    TRACE_ENTER("q_search", depth, beta - 1, beta, trace_flags(flags));
    return TRACE_LEAVE("q_search", q_search_node(beta, depth, flags));
}

// The quiescence node in check, as scout_evasion but for the children's
// depth and the probe, which dates no entry anew.
static int q_evasion_node(int beta, int depth, int flags) {
    // Entry checks, the hash probe, the attack sets.
    PositionRecord* const r = current_record;
    int result;
    if (zero_window_entry(beta, flags, &result)) return result;

    HashHit hit;
    if (probe_decides(beta, depth, flags, (flags & ProbeHash) != 0, false, &hit, &result)) return result;
    if (flags & Evaluate) compute_attacks();
    if (side_attacks_king()) return IllegalValue;
    const int next_depth = child_depth(depth, EvasionStep);

    // The hash move.
    const int hash_move = r->move;
    const auto child = [=] { return -q_search(1 - beta, next_depth, ChildFlags); };
    if (hash_move_cuts(hash_move, beta, depth, child)) return beta;

    // Every evasion; no stand pat in check, and a mate is a plain fail low.
    ListPicker picker = start_evasion_picker();
    if (picker_cuts(picker, hash_move, beta, depth, skip_none, child)) return beta;
    store_upper(beta - 1, depth);
    return beta - 1;
}

int q_evasion(int beta, int depth, int flags) {
    TRACE_ENTER("q_evasion", depth, beta - 1, beta, trace_flags(flags));
    return TRACE_LEAVE("q_evasion", q_evasion_node(beta, depth, flags));
}

// The quiescence node with a window: pv_search's steps 1 to 3, then q_search's
// stand pat and moves, without dropping the losing captures.
static int pv_q_search_node(int alpha, int beta, int depth) {
    // Step 1. Entry checks, the hash move, the evaluation.
    PositionRecord* const r = current_record;
    int result;
    if (pv_entry(alpha, beta, &result)) return result;
    const int ply = stack_index();
    const int alpha_received = alpha;
    if (alpha < ply - MateValue) alpha = ply - MateValue;

    pv_probe();
    evaluate();
    if (side_attacks_king()) return IllegalValue;

    // Step 2. Stand pat, out of check; there only a capturing hash move is
    // tried.
    const bool in_check = side_in_check();
    int next_depth;
    if (in_check) {
        next_depth = child_depth(depth, EvasionStep);
    } else {
        if (r->score >= beta - StandPatMargin) return beta;
        next_depth = child_depth(depth, PvCaptureStep);
        if (r->move && !captures_piece(r->move)) r->move = 0;
        if (r->score > alpha) alpha = r->score;
    }

    // Step 3. The hash move, with the full window.
    int moves_searched = 0;
    const int hash_move = r->move;
    if (hash_move != 0 && hash_move_fits(hash_move)) {
        do_move(hash_move);
        const int v = -pv_q_search(-beta, -alpha, next_depth);
        undo_move(hash_move);
        moves_searched = 1;
        if (v > alpha) {
            if (v >= beta) {
                store_lower(hash_move, beta, depth);
                return beta;
            }
            alpha = v;
        }
    }

    // Step 4. Every evasion in check; else the captures of the pieces that can lift
    // the score to alpha, then from ChecksDepth on the checking moves, each
    // made and evaluated and passed over when it leaves its own king
    // attacked.  The first with the full window, the later ones first with a
    // zero window at alpha.
    ListPicker picker = in_check ? start_evasion_picker()
                                 : start_quiescence_picker(capture_targets_for(r->score, alpha), depth >= ChecksDepth);
    const int mover = r->turn;
    for (int m; (m = next_move(picker));) {
        if (m == hash_move) continue;
        const bool check = picking_checks(picker);
        do_move(m);
        if (check) {
            evaluate();
            if (current_record->att[current_record->turn] & Board.bb[mover | WhiteKing]) {
                undo_move(m);
                continue;
            }
        }
        int v;
        if (moves_searched == 0) {
            v = -pv_q_search(-beta, -alpha, next_depth);
        } else {
            v = check ? -q_evasion(-alpha, next_depth, ChildFlags) : -q_search(-alpha, next_depth, ChildFlags);
            if (v > alpha) v = -pv_q_search(-beta, -alpha, next_depth);
        }
        undo_move(m);
        moves_searched++;
        if (v > alpha) {
            r->move = static_cast<uint16_t>(m);
            if (v >= beta) {
                store_lower(m, beta, depth);
                return beta;
            }
            alpha = v;
        }
    }

    // Step 5. Store.
    if (alpha > alpha_received) store_lower(r->move, alpha, depth);
    store_upper(alpha, depth);
    return alpha;
}

int pv_q_search(int alpha, int beta, int depth) {
    TRACE_ENTER("pv_q_search", depth, alpha, beta, "0");
    return TRACE_LEAVE("pv_q_search", pv_q_search_node(alpha, beta, depth));
}
