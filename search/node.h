// What the searchers share and nothing else needs: their entry points, the
// entry checks of a node, the move loops of the zero-window nodes, the draws by
// rule and the tests of a move before it is searched.
#pragma once

#include "board/board.h"
#include "eval/eval.h"
#include "movegen/movegen.h"
#include "search/picker.h"
#include "search/tt.h"
#include "search/types.h"

int q_search(int beta, int depth, int flags);
int q_evasion(int beta, int depth, int flags);
int pv_q_search(int alpha, int beta, int depth);

int scout(int beta, int depth, int flags);
int scout_evasion(int beta, int depth, int flags);
int exclude_search(int beta, int depth, int excluded);
// search/move_tests.cpp: 1 when the move gives check (directly or by
// discovery); 1 when it answers the threat, a capture on the threat's square,
// by moving the threatened piece away or by coming to defend its square.
int gives_check(int move);
int answers_threat(int move, Bitboard threat);

int pv_search(int alpha, int beta, int depth);
int pv_extension(int move);

// Shared by the searchers.
inline bool side_attacks_king() {
    return (current_record->att[current_record->turn] & Board.bb[(current_record->turn ^ 1) | 14]) != 0;
}
inline bool side_in_check() {
    return (current_record->att[current_record->turn ^ 1] & Board.bb[current_record->turn | 14]) != 0;
}
// The draws by rule (search/draw.cpp).  The search takes a position whose
// counter of reversible plies has passed FiftyMovePlies for a draw (so that a
// mate given on the hundredth ply still counts), and one that repeats a
// position within the counter; a shown line ends with the move that brings
// the counter to FiftyMovePlies or repeats.
constexpr int FiftyMovePlies = 100;
inline bool is_draw_by_rule() {
    const int fifty = current_record->fifty;
    if (fifty > FiftyMovePlies) return true;
    if (fifty >= 4) {
        const uint64_t key = current_record->key;
        for (int d = 4; d <= fifty && history_count - d >= 0; d += 2)
            if (KeyHistory[history_count - d] == key) return true;
    }
    return false;
}
// The repetition test of the principal-variation walk, narrower than the
// search's: only a counter above 4, and not the position exactly `counter`
// plies back.
bool line_repeats();

// Entry checks of a zero-window node: the ply limit always; mate distance,
// the fifty-move rule and repetition when CheckDraw is set.  True when they
// decide the node, with its value in *result.
inline bool zero_window_entry(int beta, int flags, int* result) {
    const int ply = stack_index();
    if (flags & CheckDraw) {
        if (ply - MateValue >= beta) return *result = beta, true;
        if (MateValue - ply < beta) return *result = beta - 1, true;
    }
    if (ply >= LastStackIndex) {
        evaluate();
        return *result = current_record->score, true;
    }
    if ((flags & CheckDraw) && is_draw_by_rule()) return *result = 0, true;
    return false;
}

// The two move loops of a zero-window node, whose only question is whether a
// move reaches beta.  `child` searches the position after the move and returns
// its value from this side's point of view.
//
// The hash move first: tried when it is legal here, forgotten otherwise.  A
// cutoff stores the lower bound (the node's move is already the hash move).
template <typename Child>
inline bool hash_move_cuts(int hash_move, int beta, int depth, Child child) {
    if (hash_move && is_legal(hash_move)) {
        do_move(hash_move);
        const int v = child();
        undo_move(hash_move);
        if (v < beta) return false;
        store_lower(hash_move, beta, depth);
        return true;
    }
    current_record->move = 0;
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

// The same for a node with a real window (always all of them).
inline bool pv_entry(int alpha, int beta, int* result) {
    const int ply = stack_index();
    if (ply - MateValue >= beta) return *result = beta, true;
    if (alpha >= MateValue - ply) return *result = alpha, true;
    if (ply >= LastStackIndex) {
        evaluate();
        return *result = current_record->score, true;
    }
    if (is_draw_by_rule()) return *result = 0, true;
    return false;
}
