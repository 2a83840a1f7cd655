// The zero-window search: every node off the principal variation only has to
// tell whether its score reaches beta.  Internal iterative deepening,
// razoring and static pruning, the null move with its threat square, singular
// extension, futility mode, late-move pruning and reductions, killers and the
// quiet-move history.
#include <algorithm>

#include "board/board.h"
#include "eval/eval.h"
#include "movegen/movegen.h"
#include "search/search.h"

uint16_t History[16][64];
uint64_t poll_nodes;

namespace {

constexpr int IIDMinDepth = 25;  // internal iterative deepening above 24
constexpr int IIDReduction = 8;
constexpr int IIDMargin = 15;
constexpr int NullReduction = 8;
constexpr int SingularMinDepth = 32;
constexpr int SingularMargin = 15;
constexpr int SingularDoubleMargin = 30;

inline bool normal_bound(int beta) { return beta >= -MateBound && beta <= MateBound; }

inline bool touches(int move, Bitboard set) { return ((bit(move_from(move)) | bit(move_to(move))) & set) != 0; }

inline int floor_log2(int n) { return 31 - __builtin_clz(static_cast<unsigned>(n)); }

inline void history_add(uint16_t& e, int amount) {
    if ((e & 0xFF) == 255) e = static_cast<uint16_t>((e >> 1) & 0x7F7F);
    e = static_cast<uint16_t>(e + amount);
}

// Any piece besides pawns and kings on the board.  The masked index of an
// unusual material count may lie beyond the table; such a position always
// has pieces.
inline bool has_pieces(int32_t material) {
    const int32_t index = material & MaterialIndexMask;
    if (index >= MaterialTableSize) return true;
    return material_phase(MaterialTable[index]) != 0;
}

inline int child_search(int beta, int depth, int flags) {
    return depth > QuiescenceDepth ? -scout(1 - beta, depth, flags) : -q_search(1 - beta, depth, flags);
}

// A cutoff: the bound goes into Hash; a quiet move becomes a killer and gets a
// cutoff in the history, and the quiet moves tried before it get a try.
int fail_high(int move, int beta, int depth, bool from_hash_move) {
    PositionRecord* const r = current;
    store_lower(move, beta, depth);
    r->move = static_cast<uint16_t>(move);
    if (move == 0 || Board.square[move_to(move)] != 0 || is_en_passant(move) || is_promotion(move)) return beta;
    if (move != r->killer[0]) {
        r->killer[1] = r->killer[0];
        r->killer[0] = static_cast<uint16_t>(move);
    }
    history_add(History[Board.square[move_from(move)]][move_to(move)], 0x0101);
    if (!from_hash_move && r->stage == StageQuiets) {
        for (const uint32_t* p = r->picker_cur; p < r->picker_pos - 1; p++) {
            const int tried = *p & 0xFFFF;
            if (tried == move) break;
            history_add(History[Board.square[move_from(tried)]][move_to(tried)], 1);
        }
    }
    return beta;
}

}  // namespace

static int scout_node(int beta, int depth, int flags) {
    if (nodes > poll_nodes + poll_interval) {
        poll_nodes = nodes;
        poll_search(1);
    }
    int result;
    if (zero_window_entry(beta, flags, &result)) return result;

    PositionRecord* const r = current;
    HashHit hit = {flags & 0xFFFF, 0, -MateValue};
    r->move = static_cast<uint16_t>(hit.move);
    if (((flags & ProbeHash) || depth > 24) && cut_probe(beta, depth, true, &result, &hit)) return result;
    if (flags & Evaluate) evaluate();
    const bool normal = normal_bound(beta);
    if (side_attacks_king()) return IllegalValue;

    int h = hit.move, hd = hit.low_depth, hv = hit.low;

    // Internal iterative deepening: find a hash move by a shallower search.
    if (depth >= IIDMinDepth && (h == 0 || hd < depth - 12 || hv < beta - IIDMargin)) {
        int v = scout(beta, depth - IIDReduction, h + ProbeHash);
        if (v >= beta) {
            h = r->move;
            hv = beta;
            hd = depth - IIDReduction;
        } else if (normal) {
            v = scout(beta - IIDMargin, depth - IIDReduction, h + ProbeHash);
            if (v >= beta - IIDMargin) {
                h = r->move;
                hv = beta - IIDMargin;
                hd = depth - IIDReduction;
            }
        }
    }

    if (side_in_check()) return scout_evasion(beta, depth, h);

    const int s = r->score;
    const int o = std::max(0, depth - 16);
    const int margin = 16 * o + 50;

    // Razoring into quiescence and static pruning.
    if (normal) {
        if (depth <= 18) {
            if (s + margin < beta) return q_search(beta, 18, h + ProbeHash);
            if (s >= beta + margin) return beta;
        } else if (depth <= 22) {
            if (s >= beta + 2 * margin) return beta;
        }
    }

    // Null move: not with a mate-range beta, not twice in a row, not when only
    // pawns and kings are left.
    Bitboard threat = 0;
    if ((s > beta + 5 || ((s >= beta || hv >= beta) && depth > 24)) && normal && !(flags & NoNull) &&
        has_pieces(r->material)) {
        do_null();
        const int nd = depth - NullReduction;
        const int v = nd > QuiescenceDepth ? -scout(1 - beta, nd, ProbeHash | Evaluate | NoNull)
                                           : -q_search(1 - beta, nd, ProbeHash | Evaluate | NoNull);
        undo_null();
        if (v >= beta) {
            store_lower(0, beta, depth);
            return beta;
        }
        const int m = (r + 1)->move;
        if (m != 0 && Board.square[move_to(m)] != 0) threat = bit(move_to(m));
    }

    const Bitboard passed = r->passed;
    const int ext_h = touches(h, passed) ? 1 : 0;

    // Singular extension of the hash move.
    int sv = 0;
    if (depth >= SingularMinDepth && h != 0 && hd >= depth - 12 && is_legal(h) && hv > -30000 && normal) {
        const int sd = depth - std::min((depth - 8) / 2, 14);
        if (ext_h) {
            sv = exclude_search(hv - SingularDoubleMargin, sd, h) < hv - SingularDoubleMargin ? 2 : 0;
        } else if (exclude_search(hv - SingularMargin, sd, h) >= hv - SingularMargin) {
            sv = 0;
        } else {
            sv = exclude_search(hv - SingularDoubleMargin, sd, h) < hv - SingularDoubleMargin ? 2 : 1;
        }
    }

    int n = 0;
    if (h != 0) {
        if (is_legal(h)) {
            const int nd = depth - 2 + std::max(ext_h, sv);
            do_move(h);
            n = 1;
            const int v = child_search(beta, nd, ChildFlags);
            if (v < -MateValue) n = 0;
            undo_move(h);
            if (v >= beta) return fail_high(h, beta, depth, true);
        } else {
            r->move = 0;
        }
    }

    // Futility: a node far below beta searches only captures and checks.
    r->stage = StageGenCaptures;
    bool futile = false;
    if (normal && depth <= 28 && s + margin < beta) {
        futile = true;
        r->stage = StageGenTargets;
        const int e = r->turn ^ 1;
        r->capture_targets = Board.bb[e];
        if (depth <= 22 && s + 32 * o + 250 < beta) {
            r->capture_targets &= ~Board.bb[e | 2];
            if (depth <= 18 && s + 48 * o + 450 < beta)
                r->capture_targets &= ~(Board.bb[e | 4] | Board.bb[e | 6] | Board.bb[e | 8]);
        }
    }

    for (int m; (m = next_move());) {
        if (m == h) continue;
        n++;
        const int ext = touches(m, passed) ? 1 : 0;
        const int chk = gives_check(m);
        // Late-move pruning of quiet moves.
        if (depth <= 22 && n > std::max(3, depth - 14) && r->stage == StageQuiets && !ext && !chk &&
            !answers_threat(m, threat))
            continue;
        const int g = depth - 2;
        int hdepth = g + ext;
        do_move(m);
        // Late-move reduction.
        if (depth >= 22 && r->stage == StageQuiets && !ext && !chk && n > 3) {
            const int lg = floor_log2(n);
            const int reduction = depth <= 36 ? std::max(2, std::min(36 - depth, lg)) : lg;
            hdepth = depth - 2 - reduction;
        }
        int v = child_search(beta, hdepth, ChildFlags);
        if (v >= beta && hdepth < g) {
            const int first = current->move;  // the reduced child's refutation, tried first
            v = g > QuiescenceDepth
                    ? -scout(1 - beta, g, first | CheckDraw | Evaluate | (g > 24 ? ProbeHash : 0))
                    : -q_search(1 - beta, g, first | CheckDraw | Evaluate);
        }
        undo_move(m);
        if (v >= beta) return fail_high(m, beta, depth, false);
        if (v < -MateValue) n--;
    }

    if (n > 0 || futile) {
        store_upper(beta - 1, depth);
        return beta - 1;
    }
    // No legal move and not in check: stalemate, worth 0.
    if (beta > 0) {
        store_upper(beta - 1, depth);
        return beta - 1;
    }
    return fail_high(0, beta, depth, false);
}

int scout(int beta, int depth, int flags) {
    TRACE_ENTER("scout", depth, beta - 1, beta, trace_flags(flags));
    return TRACE_LEAVE("scout", scout_node(beta, depth, flags));
}

static int scout_evasion_node(int beta, int depth, int flags) {
    int result;
    if (zero_window_entry(beta, flags, &result)) return result;
    PositionRecord* const r = current;
    HashHit hit = {flags & 0xFFFF, 0, -MateValue};
    r->move = static_cast<uint16_t>(hit.move);
    if ((flags & ProbeHash) && cut_probe(beta, depth, true, &result, &hit)) return result;
    if (flags & Evaluate) compute_attacks();
    if (side_attacks_king()) return IllegalValue;

    // The check extends: children keep the full depth.
    const int h = r->move;
    const auto child = [=] { return child_search(beta, depth, ChildFlags); };
    if (hash_move_cuts(h, beta, depth, child)) return beta;
    gen_evasions(r->moves);
    if (list_cuts(r->moves, h, beta, depth, skip_none, child)) return beta;
    store_upper(beta - 1, depth);
    return beta - 1;
}

int scout_evasion(int beta, int depth, int flags) {
    TRACE_ENTER("scout_evasion", depth, beta - 1, beta, trace_flags(flags));
    return TRACE_LEAVE("scout_evasion", scout_evasion_node(beta, depth, flags));
}

static int exclude_search_node(int beta, int depth, int excluded) {
    current->stage = side_in_check() ? StageGenEvasions : StageGenCaptures;
    for (int m; (m = next_move());) {
        if (m == excluded) continue;
        do_move(m);
        const int v = child_search(beta, depth, ChildFlags);
        undo_move(m);
        if (v >= beta) return beta;
    }
    return beta - 1;
}

int exclude_search(int beta, int depth, int excluded) {
    TRACE_ENTER("exclude_search", depth, beta - 1, beta, trace_move(excluded));
    return TRACE_LEAVE("exclude_search", exclude_search_node(beta, depth, excluded));
}

int gives_check(int move) {
    const int from = move_from(move), to = move_to(move);
    const int turn = current->turn;
    const int k = king_square(turn ^ 1);
    const int piece = Board.square[from];
    const Bitboard occ = occupancy();
    const Bitboard king = bit(k);

    if (piece < 4) {
        if (PawnAttacks[turn][to] & king) return 1;
    } else if (piece < 6) {
        if (KnightAttacks[to] & king) return 1;
    } else if (piece < 14) {
        const Bitboard rays = piece < 10 ? BishopRays[to] : piece < 12 ? RookRays[to] : QueenRays[to];
        if ((rays & king) && !(Between[to][k] & occ)) return 1;
    }

    // Discovered check by an own slider behind the origin.
    const Bitboard between = Between[k][from];
    if (between && !(between & occ)) {
        const Bitboard sliders = Board.bb[turn | 6] | Board.bb[turn | 8] | Board.bb[turn | 10] | Board.bb[turn | 12];
        for (Bitboard b = sliders & LineThrough[k][from]; b;) {
            const int s = pop_lsb(b);
            if (current->slider_att[s] & bit(from)) return 1;
        }
    }
    return 0;
}

int answers_threat(int move, Bitboard threat) {
    if (!threat) return 0;
    const int t = lsb(threat);
    const int from = move_from(move), to = move_to(move);
    if (from == t) return 1;
    const int piece = Board.square[from];
    if (piece >= WhiteKing) return 0;
    if (piece < 4) return (PawnAttacks[piece & 1][to] & threat) ? 1 : 0;
    if (piece < 6) return (KnightAttacks[to] & threat) ? 1 : 0;
    const Bitboard between = Between[t][to];
    if (!between) return 0;
    const bool on_line = piece < 10 ? (between & BishopRays[t]) != 0 : piece < 12 ? (between & RookRays[t]) != 0 : true;
    if (on_line && !(current->slider_att[from] & threat) && !(between & occupancy())) return 1;
    return 0;
}
