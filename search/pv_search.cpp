// The principal-variation search: the first move of a node gets the full
// window, every later move must first beat alpha in a zero-window search.  No
// forward pruning; extensions for passed pawns, captures of bigger pieces,
// king moves, checks and a singular hash move.  Exact results go to PVHash.
#include <algorithm>

#include "board/board.h"
#include "eval/eval.h"
#include "movegen/movegen.h"
#include "search/search.h"

namespace {

// Destination piece code from which a capture by the moving piece extends.
constexpr uint8_t CaptureExtensionThreshold[16] = {4, 4, 4, 4, 10, 10, 10, 10, 10, 10, 16, 16, 4, 4, 0, 0};

inline int full_window_child(int alpha, int beta, int depth) {
    return depth > QuiescenceDepth ? -pv_search(-beta, -alpha, depth) : -pv_q_search(-beta, -alpha, depth);
}

inline int zero_window_child(int alpha, int depth) {
    return depth > QuiescenceDepth ? -scout(-alpha, depth, ChildFlags) : -q_search(-alpha, depth, ChildFlags);
}

int pv_fail_high(int move, int beta, int depth) {
    PositionRecord* const r = current_record;
    store_lower(move, beta, depth);
    r->move = static_cast<uint16_t>(move);
    if (move != 0 && !captures_piece(move) && !is_en_passant(move) && !is_promotion(move) &&
        move != r->killer[0]) {
        r->killer[1] = r->killer[0];
        r->killer[0] = static_cast<uint16_t>(move);
    }
    return beta;
}

}  // namespace

int pv_extension(int move) {
    const int from = move_from(move), to = move_to(move);
    const Bitboard passed = current_record->passed;
    if ((bit(from) | bit(to)) & passed) {
        const int piece = Board.square[from];
        const int turn = current_record->turn;
        if ((bit(from) & passed) && piece != 0 && (piece & 1) == turn && (turn == White ? from >= 40 : from < 24))
            return 2;
        return 1;
    }
    return Board.square[to] >= CaptureExtensionThreshold[Board.square[from]] ? 1 : 0;
}

static int pv_search_node(int alpha, int beta, int depth) {
    PositionRecord* const r = current_record;
    int result;
    if (pv_entry(alpha, beta, &result)) return result;
    const int ply = stack_index();
    const int alpha_received = alpha;
    alpha = std::max(alpha, ply - MateValue);

    const HashHit hit = pv_probe();
    int h = hit.move, hv = hit.low;
    const int hd = hit.low_depth;
    evaluate();

    // Internal iterative deepening, falling back to null-window probes below alpha.
    if ((h == 0 || hd < depth - 4) && depth >= 19) {
        int t = pv_search(alpha, beta, depth - 2);
        if (t > alpha) {
            h = r->move;
            hv = t;
        } else if ((t = scout(alpha - 20, depth - 2, h + ProbeHash)) >= alpha - 20) {
            h = r->move;
            hv = t;
        } else if (depth >= 20 && (t = scout(alpha - 40, depth - 3, h + ProbeHash)) >= alpha - 40) {
            h = r->move;
            hv = t;
        } else if (depth >= 21 && (t = scout(alpha - 80, depth - 4, h + ProbeHash)) >= alpha - 80) {
            h = r->move;
            hv = t;
        }
    }

    if (side_attacks_king()) return IllegalValue;
    const bool in_check = side_in_check();
    const int o = in_check ? depth : depth - 2;
    const int u = pv_extension(h);

    // Singular extension of the hash move.
    int sv = 0;
    if (u <= 1 && depth >= 28 && h != 0 && !in_check && is_legal(h) && hv > -30000 && beta > -30000 &&
        alpha < 30000) {
        const int sd = std::max(depth - 12, 18);
        if (hv < alpha) {
            do_move(h);
            const int w = -pv_search(-beta, -alpha, sd);
            undo_move(h);
            if (w > alpha) hv = w;
        }
        if (u > 0) {
            sv = exclude_search(hv - 30, sd, h) < hv - 30 ? 2 : 0;
        } else if (exclude_search(hv - 15, sd, h) >= hv - 15) {
            sv = 0;
        } else {
            sv = exclude_search(hv - 30, sd, h) < hv - 30 ? 2 : 1;
        }
    }

    int i = 0;
    if (h != 0) {
        if (is_legal(h)) {
            const int c = std::min(depth, o + std::max(u, sv));
            do_move(h);
            i = 1;
            const int v = full_window_child(alpha, beta, c);
            if (v < -MateValue) i = 0;
            undo_move(h);
            if (v > alpha) {
                alpha = v;
                r->move = static_cast<uint16_t>(h);
                if (alpha >= beta) return pv_fail_high(h, beta, depth);
            }
        } else {
            r->move = 0;
        }
    }

    r->stage = in_check ? StageGenEvasions : StageGenCaptures;
    for (int m; (m = next_move());) {
        if (m == h) continue;
        const int c = std::min(depth, o + pv_extension(m));
        do_move(m);
        i++;
        int v;
        if (i == 1) {
            v = full_window_child(alpha, beta, c);
        } else {
            v = zero_window_child(alpha, c);
            if (v > alpha) v = full_window_child(alpha, beta, c);
        }
        if (v < -MateValue) i--;
        undo_move(m);
        if (v > alpha) {
            alpha = v;
            r->move = static_cast<uint16_t>(m);
            if (alpha >= beta) return pv_fail_high(m, beta, depth);
        }
    }

    if (i == 0) {
        // No legal move: mated in check, else stalemate.
        const int b = in_check ? ply - MateValue : 0;
        if (b > alpha) {
            alpha = b;
            if (b >= beta) return pv_fail_high(0, beta, depth);
        }
    }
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
