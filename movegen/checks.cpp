// Moves that give check (discovered checks first, then direct checks by
// knights, pawns and sliders), and the test of a stored move against the
// current position.
#include "movegen/movegen.h"

namespace {

// Scores of the checking moves, White to move / Black to move, above
// VictimWeight times the victim's code.
constexpr int DiscoveredStepScore = 110;
constexpr int DiscoveredPawnCapture[2] = {105, 109};
constexpr int DiscoveredKnight[2] = {104, 108};
constexpr int DiscoveredBishop[2] = {103, 107};
constexpr int DiscoveredRook[2] = {101, 105};
constexpr int KnightCheck[2] = {4, 9};
constexpr int PawnCaptureCheck[2] = {5, 10};
constexpr int PawnStepCheck = 10;
constexpr int SliderCheckBase[2] = {6, 10};  // minus the mover's kind

inline uint32_t* add_set(int from, Bitboard to_set, int bonus, uint32_t* list) {
    while (to_set) {
        const int to = pop_lsb(to_set);
        *list++ = scored_move(make_move(from, to), capture_score(Board.square[to], bonus));
    }
    return list;
}

// True when one of `behind` (own sliders of the right kind on the line
// through the enemy king and o) reaches o: moving o uncovers a check.
inline bool uncovers(Bitboard behind, int o) {
    const PositionRecord* const r = current_record;
    while (behind) {
        if (r->slider_att[pop_lsb(behind)] & bit(o)) return true;
    }
    return false;
}

}  // namespace

uint32_t* gen_checks(Bitboard targets, uint32_t* list) {
    PositionRecord* const r = current_record;
    const int c = r->turn, opp = c ^ 1;
    const int g = king_square(opp);
    const Bitboard occ = occupancy();
    const Bitboard reach = ~occ | targets;
    const Bitboard diag_g = bishop_attacks(g, occ);
    const Bitboard line_g = rook_attacks(g, occ);
    const Bitboard pawns = Board.bb[c | WhitePawn] & ~SeventhRank[c];
    const Bitboard knights = Board.bb[c | WhiteKnight];
    const Bitboard bishops = Board.bb[c | WhiteLightBishop] | Board.bb[c | WhiteDarkBishop];
    const Bitboard rooks = Board.bb[c | WhiteRook];
    const Bitboard queens = Board.bb[c | WhiteQueen];
    const int step = c == White ? 8 : -8;
    Bitboard discovering = 0;

    // Discovered checks on diagonals: a rook, knight or pawn that is the first
    // piece on a diagonal from the king, with an own bishop or queen behind it.
    Bitboard candidates = (rooks | knights | pawns) & diag_g;
    while (candidates) {
        const int o = pop_lsb(candidates);
        if (!uncovers((bishops | queens) & LineThrough[g][o], o)) continue;
        discovering |= bit(o);
        const int piece = Board.square[o];
        if (piece < WhiteKnight) {
            if (!(occ & bit(o + step))) *list++ = scored_move(make_move(o, o + step), DiscoveredStepScore);
            list = add_set(o, PawnAttacks[c][o] & ~LineThrough[g][o] & targets, DiscoveredPawnCapture[c], list);
        } else if (piece < WhiteLightBishop) {
            list = add_set(o, KnightAttacks[o] & reach, DiscoveredKnight[c], list);
        } else {
            list = add_set(o, r->slider_att[o] & reach, DiscoveredRook[c], list);
        }
    }

    // Discovered checks on ranks and files: a bishop, knight or pawn with an
    // own rook or queen behind it.  A pawn's step uncovers only on the king's rank.
    candidates = (bishops | knights | pawns) & line_g;
    while (candidates) {
        const int o = pop_lsb(candidates);
        if (!uncovers((rooks | queens) & LineThrough[g][o], o)) continue;
        discovering |= bit(o);
        const int piece = Board.square[o];
        if (piece < WhiteKnight) {
            if (rank_of(o) == rank_of(g) && !(occ & bit(o + step)))
                *list++ = scored_move(make_move(o, o + step), DiscoveredStepScore);
            list = add_set(o, PawnAttacks[c][o] & targets, DiscoveredPawnCapture[c], list);
        } else if (piece < WhiteLightBishop) {
            list = add_set(o, KnightAttacks[o] & reach, DiscoveredKnight[c], list);
        } else {
            list = add_set(o, r->slider_att[o] & reach, DiscoveredBishop[c], list);
        }
    }

    r->discoverers = discovering;
    const Bitboard enemy_pawn_att = r->patt[opp];

    // Direct knight checks, not onto squares an enemy pawn guards.
    Bitboard movers = knights & ~discovering & KnightTwoStep[g];
    const Bitboard knight_spots = KnightAttacks[g] & reach & ~enemy_pawn_att;
    while (movers) {
        const int n = pop_lsb(movers);
        list = add_set(n, KnightAttacks[n] & knight_spots, KnightCheck[c], list);
    }

    // Direct pawn checks: captures onto a checking square, then the step.
    movers = pawns & ~discovering & WithinTwo[g];
    while (movers) {
        const int p = pop_lsb(movers);
        list = add_set(p, PawnAttacks[c][p] & PawnAttacks[opp][g] & targets, PawnCaptureCheck[c], list);
        const int t = p + step;
        if (!(occ & bit(t)) && (PawnAttacks[c][t] & bit(g))) *list++ = scored_move(make_move(p, t), PawnStepCheck);
    }

    // Direct diagonal checks by queens and the bishops of the king's square colour.
    const Bitboard same_colour_bishops =
        square_is_light(g) ? Board.bb[c | WhiteLightBishop] : Board.bb[c | WhiteDarkBishop];
    const Bitboard diag_spots = diag_g & reach & ~enemy_pawn_att;
    movers = (queens | same_colour_bishops) & ~discovering;
    while (movers) {
        const int from = pop_lsb(movers);
        list = add_set(from, r->slider_att[from] & diag_spots, SliderCheckBase[c] - (Board.square[from] >> 1), list);
    }

    // Direct checks along ranks and files by queens and rooks.
    const Bitboard line_spots = line_g & reach & ~enemy_pawn_att;
    movers = (queens | rooks) & ~discovering;
    while (movers) {
        const int from = pop_lsb(movers);
        list = add_set(from, r->slider_att[from] & line_spots, SliderCheckBase[c] - (Board.square[from] >> 1), list);
    }

    *list = 0;
    return list;
}

bool is_pseudo_legal(int move) {
    const PositionRecord* const r = current_record;
    const int to = move_to(move), from = move_from(move);
    const int pc = Board.square[from], v = Board.square[to];
    const int c = r->turn;

    if (pc == 0 || (pc & 1) != c) return false;
    if (is_castle(move)) {
        // Castling (before the test of the to-square, which in Chess960 may
        // hold the king itself or its rook).  Only the squares the king passes
        // over are tested for attack.
        if (pc < WhiteKing || is_promotion(move)) return false;
        if (rank_of(to) != (c == White ? 0 : 7) || (file_of(to) != 6 && file_of(to) != 2)) return false;
        const int i = castle_index(to);
        const CastleRule& rule = CastleRules[i];
        return (r->castle_flags & (1 << i)) && from == rule.king_from && !(occupancy() & rule.empty) &&
               !(r->att[c ^ 1] & rule.passed);
    }
    if (v != 0 && (v & 1) == c) return false;
    if (is_en_passant(move)) return pc < WhiteKnight && to == r->ep_square;
    if (is_promotion(move) && pc >= WhiteKnight) return false;

    if (pc < WhiteKnight) {
        // Pawns: step to an empty square, double step from the home rank over
        // an empty square, or capture; arriving on the last rank needs a flag.
        const int step = c == White ? 8 : -8;
        if (to == from + step) {
            if (v != 0) return false;
        } else if (to == from + 2 * step) {
            return v == 0 && Board.square[from + step] == 0 && rank_of(to) == (c == White ? 3 : 4);
        } else if (!(PawnAttacks[c][from] & bit(to)) || v == 0) {
            return false;
        }
        if (rank_of(to) == (c == White ? 7 : 0) && !is_promotion(move)) return false;
        return true;
    }

    if (pc >= WhiteKing) return (KingAttacks[from] & bit(to)) && !(r->att[c ^ 1] & bit(to));

    if (pc < WhiteLightBishop) return (KnightAttacks[from] & bit(to)) != 0;
    return (r->slider_att[from] & bit(to)) != 0;
}
