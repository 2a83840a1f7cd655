// Moves out of check: king steps, captures of the checker and interpositions
// on the checking line; only king steps against a double check.
#include "movegen/movegen.h"

namespace {

inline bool is_slider(int code) { return code >= WhiteLightBishop && code <= BlackQueen; }

inline uint32_t* add(int from, int to, int kind, int score, uint32_t* list) {
    *list++ = scored_move(make_move(from, to, kind), score);
    return list;
}

inline uint32_t* king_moves(int k, Bitboard to_set, int s, uint32_t* list) {
    while (to_set) {
        const int to = pop_lsb(to_set);
        list = add(k, to, 0, capture_score(Board.square[to], CaptureBonus[WhiteKing] + s), list);
    }
    return list;
}

}  // namespace

uint32_t* gen_evasions(uint32_t* list) {
    const PositionRecord* const r = current_record;
    const int c = r->turn, opp = c ^ 1;
    const int s = SideBonus[c];
    const int k = king_square(c);
    const Bitboard own = Board.bb[c];

    // The checkers: pawns and knights by their attack sets, sliders whose
    // stored attack set reaches the king.
    Bitboard checkers =
        (PawnAttacks[c][k] & Board.bb[opp | WhitePawn]) | (KnightAttacks[k] & Board.bb[opp | WhiteKnight]);
    Bitboard diagonal =
        (Board.bb[opp | WhiteLightBishop] | Board.bb[opp | WhiteDarkBishop] | Board.bb[opp | WhiteQueen]) &
        BishopRays[k];
    Bitboard straight = (Board.bb[opp | WhiteRook] | Board.bb[opp | WhiteQueen]) & RookRays[k];
    Bitboard sliders = diagonal | straight;
    while (sliders) {
        const int sq = pop_lsb(sliders);
        if (r->slider_att[sq] & bit(k)) checkers |= bit(sq);
    }

    // King destinations; squares on a checking line behind the king are not
    // in the attack map because the king itself blocks the ray.
    Bitboard king_to = KingAttacks[k] & ~r->att[opp] & ~own;
    const int g = lsb(checkers);
    if (is_slider(Board.square[g])) king_to &= ~LineThrough[k][g];

    const Bitboard others = checkers & (checkers - 1);
    if (others) {
        const int g2 = lsb(others);
        if (is_slider(Board.square[g2])) king_to &= ~LineThrough[k][g2];
        list = king_moves(k, king_to, s, list);
        *list = 0;
        return list;
    }

    const Bitboard pawns = Board.bb[c | WhitePawn];
    const Bitboard last_rank = RankMask[c == White ? 7 : 0];

    // En passant, when the checker is the pawn that has just stepped twice.
    if (r->ep_square != 0 && r->ep_square == (c == White ? g + 8 : g - 8)) {
        Bitboard takers = PawnAttacks[opp][r->ep_square] & pawns;
        while (takers) list = add(pop_lsb(takers), r->ep_square, MoveEnPassant, EnPassantScore, list);
    }

    // Pawn captures of the checker (a promotion on the last rank).
    const int pawn_takes = capture_score(Board.square[g], CaptureBonus[WhitePawn] + s);
    const int capture_kind = (last_rank & bit(g)) ? MovePromoQueen : 0;
    Bitboard takers = PawnAttacks[opp][g] & pawns;
    while (takers) list = add(pop_lsb(takers), g, capture_kind, pawn_takes, list);

    list = king_moves(k, king_to, s, list);

    // Pawn steps onto the checking line: single steps, then double steps.
    const Bitboard between = Between[k][g];
    if (between) {
        const int step = c == White ? 8 : -8;
        Bitboard singles = pawns & (c == White ? between >> 8 : between << 8);
        while (singles) {
            const int from = pop_lsb(singles);
            const int to = from + step;
            list = add(from, to, (last_rank & bit(to)) ? MovePromoQueen : 0,
                       capture_score(0, CaptureBonus[WhitePawn] + s), list);
        }
        const Bitboard empty = ~occupancy();
        Bitboard doubles = c == White ? pawns & RankMask[1] & (empty >> 8) & (between >> 16)
                                      : pawns & RankMask[6] & (empty << 8) & (between << 16);
        while (doubles) {
            const int from = pop_lsb(doubles);
            list = add(from, from + 2 * step, 0, capture_score(0, CaptureBonus[WhitePawn] + s), list);
        }
    }

    // Knights and sliders onto the line or the checker's square.
    const Bitboard line = between | bit(g);
    Bitboard knights = Board.bb[c | WhiteKnight];
    while (knights) {
        const int from = pop_lsb(knights);
        Bitboard to_set = KnightAttacks[from] & line;
        while (to_set) {
            const int to = pop_lsb(to_set);
            list = add(from, to, 0, capture_score(Board.square[to], CaptureBonus[WhiteKnight] + s), list);
        }
    }
    Bitboard own_sliders = Board.bb[c | WhiteLightBishop] | Board.bb[c | WhiteDarkBishop] | Board.bb[c | WhiteRook] |
                           Board.bb[c | WhiteQueen];
    while (own_sliders) {
        const int from = pop_lsb(own_sliders);
        const int bonus = CaptureBonus[Board.square[from]];
        Bitboard to_set = r->slider_att[from] & line;
        while (to_set) {
            const int to = pop_lsb(to_set);
            list = add(from, to, 0, capture_score(Board.square[to], bonus + s), list);
        }
    }

    *list = 0;
    return list;
}
