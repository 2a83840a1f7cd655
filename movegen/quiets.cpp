// Quiet moves (castling, pawn steps, piece moves to empty squares), each
// scored by the cutoff rate its piece and destination have had in the search.
#include <initializer_list>

#include "movegen/movegen.h"

namespace {

// The quotient (h & 0xFF00) / (h & 0xFF) of a history entry, taken by a
// multiplication with the rounded-up reciprocal 2^32 / tries, which is exact
// for every 16-bit dividend (checked below for all of them).
struct Reciprocals {
    uint64_t of[256];
};

constexpr Reciprocals make_reciprocals() {
    Reciprocals r{};
    for (uint64_t d = 1; d < 256; d++) r.of[d] = ((uint64_t(1) << 32) + d - 1) / d;
    return r;
}

constexpr Reciprocals TriesReciprocal = make_reciprocals();

constexpr int quotient(int h) {
    return static_cast<int>((static_cast<uint64_t>(h & 0xFF00) * TriesReciprocal.of[h & 0xFF]) >> 32);
}

constexpr bool quotients_exact() {
    for (int cutoffs = 0; cutoffs < 256; cutoffs++)
        for (int tries = 1; tries < 256; tries++) {
            const int h = cutoffs << 8 | tries;
            if (quotient(h) != (h & 0xFF00) / (h & 0xFF)) return false;
        }
    return true;
}
static_assert(quotients_exact(), "the reciprocal division must equal the integer division");

// The move scored 256 * cutoffs / tries of its history entry.
inline uint32_t* add_quiet(const HistoryTable& history, int piece, int from, int to, int kind, uint32_t* list) {
    *list++ = scored_move(make_move(from, to, kind), quotient(history[piece][to]));
    return list;
}

// The castling rook's leaving exposes the king's destination along the rank
// to an enemy rook or queen (only a rook between the destination and the
// corner can shield it, so this is tested only for such a rook).
inline bool exposed_on_rank(const CastleRule& rule, int opp, Bitboard occ) {
    return (rook_attacks(rule.king_to, occ ^ bit(rule.rook_from)) &
            (Board.bb[opp | WhiteRook] | Board.bb[opp | WhiteQueen])) != 0;
}

}  // namespace

uint32_t* gen_quiets(uint32_t* list, const HistoryTable& history) {
    const PositionRecord* const r = current_record;
    const int c = r->turn, opp = c ^ 1;
    const Bitboard occ = occupancy(), empty = ~occ;
    const Bitboard enemy_att = r->att[opp];
    const int king = c | WhiteKing;

    // Castling, king side first: the squares king and rook cross and land on
    // empty, those the king crosses or reaches unattacked (b1 / b8 may be
    // attacked in the standard start).
    for (const int i : {c, c | 2}) {
        const CastleRule& rule = CastleRules[i];
        if ((r->castle_flags & (1 << i)) && !(occ & rule.empty) && !(enemy_att & rule.safe) &&
            !(rule.uncovers && exposed_on_rank(rule, opp, occ)))
            list = add_quiet(history, king, rule.king_from, rule.king_to, MoveCastle, list);
    }

    // Pawn steps by ascending single-step square; a double step comes first.
    const int pawn = c | WhitePawn;
    const Bitboard pawns = Board.bb[pawn] & ~SeventhRank[c];
    const int step = c == White ? 8 : -8;
    const Bitboard third_rank = RankMask[c == White ? 2 : 5];
    Bitboard singles = (c == White ? pawns << 8 : pawns >> 8) & empty;
    while (singles) {
        const int t = pop_lsb(singles);
        if ((third_rank & bit(t)) && (empty & bit(t + step)))
            list = add_quiet(history, pawn, t - step, t + step, 0, list);
        list = add_quiet(history, pawn, t - step, t, 0, list);
    }

    // Knights, then all sliders together, by ascending from-square.
    Bitboard knights = Board.bb[c | WhiteKnight];
    while (knights) {
        const int from = pop_lsb(knights);
        Bitboard to_set = KnightAttacks[from] & empty;
        while (to_set) list = add_quiet(history, c | WhiteKnight, from, pop_lsb(to_set), 0, list);
    }
    Bitboard sliders = Board.bb[c | WhiteLightBishop] | Board.bb[c | WhiteDarkBishop] | Board.bb[c | WhiteRook] |
                       Board.bb[c | WhiteQueen];
    while (sliders) {
        const int from = pop_lsb(sliders);
        const int piece = Board.square[from];
        Bitboard to_set = r->slider_att[from] & empty;
        while (to_set) list = add_quiet(history, piece, from, pop_lsb(to_set), 0, list);
    }

    // The king, to squares the opponent does not attack.
    const int k = king_square(c);
    Bitboard to_set = KingAttacks[k] & empty & ~enemy_att;
    while (to_set) list = add_quiet(history, king, k, pop_lsb(to_set), 0, list);

    *list = 0;
    return list;
}
