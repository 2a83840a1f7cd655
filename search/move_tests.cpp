// The tests the zero-window search makes of a move before it searches it:
// whether it gives check, and whether it answers the threat the null move
// found.
#include "board/board.h"
#include "search/node.h"

// Works on the board before the move is made: first the piece's attacks from its destination, then
// own sliders uncovered on the king's line through the origin.
int gives_check(int move) {
    const int from = move_from(move), to = move_to(move);
    const int turn = current_record->turn;
    const int k = king_square(turn ^ 1);
    const int piece = Board.square[from];
    const Bitboard occ = occupancy();
    const Bitboard king = bit(k);

    // Piece codes rise by kind with the colour in the low bit, so each bound takes both colours; a
    // king matches no branch and can only discover check.
    if (piece < WhiteKnight) {
        if (PawnAttacks[turn][to] & king) return 1;
    } else if (piece < WhiteLightBishop) {
        if (KnightAttacks[to] & king) return 1;
    } else if (piece < WhiteKing) {
        const Bitboard rays = piece < WhiteRook ? BishopRays[to] : piece < WhiteQueen ? RookRays[to] : QueenRays[to];
        if ((rays & king) && !(Between[to][k] & occ)) return 1;
    }

    // Discovered check by an own slider behind the origin.
    const Bitboard between = Between[k][from];
    if (between && !(between & occ)) {
        const Bitboard sliders = Board.bb[turn | WhiteLightBishop] | Board.bb[turn | WhiteDarkBishop] |
                                 Board.bb[turn | WhiteRook] | Board.bb[turn | WhiteQueen];
        for (Bitboard b = sliders & LineThrough[k][from]; b;) {
            const int s = pop_lsb(b);
            // Nothing stands between a slider and an origin it attacks, and the test above cleared
            // the squares from there to the king.
            if (current_record->slider_att[s] & bit(from)) return 1;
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
    if (piece < WhiteKnight) return (PawnAttacks[piece & 1][to] & threat) ? 1 : 0;
    if (piece < WhiteLightBishop) return (KnightAttacks[to] & threat) ? 1 : 0;
    const Bitboard between = Between[t][to];
    if (!between) return 0;
    // A shared line is not enough: a bishop landing on the file of t has squares between, but none
    // of them on BishopRays[t].
    const bool on_line = piece < WhiteRook    ? (between & BishopRays[t]) != 0
                         : piece < WhiteQueen ? (between & RookRays[t]) != 0
                                              : true;
    // A slider that already attacks the threatened square from its origin brings no new defence,
    // so it does not count.
    if (on_line && !(current_record->slider_att[from] & threat) && !(between & occupancy())) return 1;
    return 0;
}
