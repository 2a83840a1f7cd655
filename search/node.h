// What the searchers share and nothing else needs: their entry points, the
// entry checks and the hash probe of a node, the hash move's test, the move
// loops of the zero-window evasion and quiescence nodes, the singular
// extension and the tests of a move before it is searched.
#pragma once

#include "board/board.h"
#include "eval/eval.h"
#include "movegen/movegen.h"
#include "search/draw.h"
#include "search/picker.h"
#include "search/tt.h"
#include "search/types.h"

// ---------------------------------------------------------------------------
// The searchers
// ---------------------------------------------------------------------------

// Quiescence (search/qsearch.cpp): zero-window out of check and in check,
// and with a window.
int q_search(int beta, int depth, int flags);
int q_evasion(int beta, int depth, int flags);
int pv_q_search(int alpha, int beta, int depth);

// The zero-window search (search/scout.cpp): out of check, in check, and
// every move but one (the singular test).
int scout(int beta, int depth, int flags);
int scout_evasion(int beta, int depth, int flags);
int exclude_search(int beta, int depth, int excluded);

// The principal-variation search (search/pv_search.cpp), and the half plies
// a move extends there.
int pv_search(int alpha, int beta, int depth);
int pv_extension(int move);

// search/move_tests.cpp: 1 when the move gives check (directly or by
// discovery); 1 when it answers the threat, a capture on the threat's square,
// by moving the threatened piece away or by coming to defend its square.
int gives_check(int move);
int answers_threat(int move, Bitboard threat);

// ---------------------------------------------------------------------------
// The steps every node shares
// ---------------------------------------------------------------------------

// The side to move could take the king: the move that led here was illegal.
inline bool side_attacks_king() {
    return (current_record->att[current_record->turn] & Board.bb[(current_record->turn ^ 1) | WhiteKing]) != 0;
}
inline bool side_in_check() {
    return (current_record->att[current_record->turn ^ 1] & Board.bb[current_record->turn | WhiteKing]) != 0;
}

// Entry checks of a zero-window node: the ply limit always; mate distance,
// the fifty-move rule and repetition when CheckDraw is set.  True when they
// decide the node, with its value in *result.
inline bool zero_window_entry(int beta, int flags, int* result) {
    const int ply = stack_index();
    if (flags & CheckDraw) {
        if (ply - MateValue >= beta) {
            *result = beta;
            return true;
        }
        if (MateValue - ply < beta) {
            *result = beta - 1;
            return true;
        }
    }
    if (ply >= LastStackIndex) {
        evaluate();
        *result = current_record->score;
        return true;
    }
    if ((flags & CheckDraw) && is_draw_by_rule()) {
        *result = 0;
        return true;
    }
    return false;
}

// The same for a node with a real window (always all of them).
inline bool pv_entry(int alpha, int beta, int* result) {
    const int ply = stack_index();
    if (ply - MateValue >= beta) {
        *result = beta;
        return true;
    }
    if (alpha >= MateValue - ply) {
        *result = alpha;
        return true;
    }
    if (ply >= LastStackIndex) {
        evaluate();
        *result = current_record->score;
        return true;
    }
    if (is_draw_by_rule()) {
        *result = 0;
        return true;
    }
    return false;
}

// The hash probe of a zero-window node.  The move the caller hands in (in
// the flags) becomes the node's move and *hit's; when `probe` is set, a
// stored bound deep enough may decide the node (true, its value in *result),
// and otherwise the bucket may bring a move with a deeper lower bound.
// `refresh` dates the deciding entry anew.
inline bool probe_decides(int beta, int depth, int flags, bool probe, bool refresh, HashHit* hit, int* result) {
    *hit = {flags_move(flags), 0, -MateValue};
    current_record->move = static_cast<uint16_t>(hit->move);
    return probe && cut_probe(beta, depth, refresh, result, hit);
}

// A hash move is tried only when it fits the position (a move stored for
// another position with the same bucket, or a killer, may not); one that
// does not is forgotten as the node's move.
inline bool hash_move_fits(int hash_move) {
    if (is_pseudo_legal(hash_move)) return true;
    current_record->move = 0;
    return false;
}

// Singular extension (search/scout.cpp): the half plies the hash move is
// extended by when every other move, searched to test_depth without it,
// fails below its value less SingularMargin (one) or less
// SingularDoubleMargin (two).  A hash move that extends already gets the two
// or nothing.  The searches are exclude_search's.
int singular_extension(int hash_move, int hash_value, int test_depth, bool extends);

// ---------------------------------------------------------------------------
// The move loops of the zero-window evasion and quiescence nodes
// ---------------------------------------------------------------------------

// Their only question is whether a move reaches beta.  `child` searches the
// position after the move and returns its value from this side's point of
// view.
//
// The hash move first (the node's move is already the hash move).  A cutoff
// stores the lower bound.
template <typename Child>
inline bool hash_move_cuts(int hash_move, int beta, int depth, Child child) {
    if (hash_move != 0 && hash_move_fits(hash_move)) {
        do_move(hash_move);
        const int v = child();
        undo_move(hash_move);
        if (v < beta) return false;
        store_lower(hash_move, beta, depth);
        return true;
    }
    return false;
}

// Then the quiescence picker's moves, passing over the hash move and the
// moves `skip` rejects; the first move that reaches beta is stored as the
// lower bound and becomes the node's move.
template <typename Skip, typename Child>
inline bool picker_cuts(ListPicker& picker, int hash_move, int beta, int depth, Skip skip, Child child) {
    for (;;) {
        const int m = next_move(picker);
        if (!m) return false;
        if (m == hash_move || skip(m)) continue;
        do_move(m);
        const int v = child();
        undo_move(m);
        if (v >= beta) {
            store_lower(m, beta, depth);
            current_record->move = static_cast<uint16_t>(m);
            return true;
        }
    }
}

inline bool skip_none(int) { return false; }
