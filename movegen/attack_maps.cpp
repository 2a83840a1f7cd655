// Attack maps of both sides for the generators and the legality test, filled
// here when no evaluation has done it for the position already.
#include "movegen/movegen.h"

void compute_attacks() {
    PositionRecord* const r = current_record;
    if (r->eval_key == r->key) return;  // a full evaluation already left its maps here
    r->eval_key = 0;

    r->patt[White] = pawn_attack_set(White, Board.bb[WhitePawn]);
    r->patt[Black] = pawn_attack_set(Black, Board.bb[BlackPawn]);

    for (int c = White; c <= Black; c++) {
        Bitboard a = KingAttacks[king_square(c)] | r->patt[c];
        Bitboard knights = Board.bb[c | WhiteKnight];
        while (knights) a |= KnightAttacks[pop_lsb(knights)];
        Bitboard sliders = Board.bb[c | WhiteLightBishop] | Board.bb[c | WhiteDarkBishop] | Board.bb[c | WhiteRook] |
                           Board.bb[c | WhiteQueen];
        while (sliders) a |= r->slider_att[pop_lsb(sliders)];
        r->att[c] = a;
    }
}
