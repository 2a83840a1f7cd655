// Static exchange test: does the sequence of captures on a move's destination
// leave the mover without loss?  Answers yes or no and stops as soon as the
// answer is certain; x-ray attackers join as the pieces in front of them go.
#include "movegen/movegen.h"

const int SeeValue[16] = {0, 0, 1, 1, 3, 3, 3, 3, 3, 3, 5, 5, 10, 10, 1000, 1000};

namespace {

constexpr int KingCapturedBound = 500;  // beyond this a king has taken into an attacked square

// The first piece of `candidates` (in ascending square order) on the line
// through t and sq with nothing of occ between it and t.
inline Bitboard xray(int t, int sq, Bitboard candidates, Bitboard occ) {
    Bitboard line = LineThrough[t][sq] & candidates;
    while (line) {
        const int k = pop_lsb(line);
        if (!(Between[t][k] & occ)) return bit(k);
    }
    return 0;
}

}  // namespace

bool see_not_losing(int move) {
    const int from = move_from(move), t = move_to(move);
    const int c = current_record->turn, e = c ^ 1;
    const int a = SeeValue[Board.square[from]], v = SeeValue[Board.square[t]];
    const int d = a - v;
    if (d <= 0) return true;
    if (is_en_passant(move)) return true;

    if (PawnAttacks[c][t] & Board.bb[e | WhitePawn]) return false;

    const Bitboard origin = bit(from);
    const Bitboard own_pawns = PawnAttacks[e][t] & Board.bb[c | WhitePawn] & ~origin;
    if (own_pawns && d <= 2) return true;

    if ((KnightAttacks[t] & Board.bb[e | WhiteKnight]) && d > 3) return false;

    Bitboard occ = occupancy() & ~origin;
    const Bitboard diag_att = bishop_attacks(t, occ);
    const Bitboard enemy_bishops = Board.bb[e | WhiteLightBishop] | Board.bb[e | WhiteDarkBishop];
    if (d > 3 && (diag_att & enemy_bishops)) return false;

    // The sliders that can take part, directly or by x-ray.
    const Bitboard own_bishops = Board.bb[c | WhiteLightBishop] | Board.bb[c | WhiteDarkBishop];
    const Bitboard enemy_diag = (enemy_bishops | Board.bb[e | WhiteQueen]) & BishopRays[t];
    const Bitboard enemy_line = (Board.bb[e | WhiteRook] | Board.bb[e | WhiteQueen]) & RookRays[t];
    const Bitboard own_diag = (own_bishops | Board.bb[c | WhiteQueen]) & BishopRays[t] & ~origin;
    const Bitboard own_line = (Board.bb[c | WhiteRook] | Board.bb[c | WhiteQueen]) & RookRays[t] & ~origin;

    const Bitboard line_att = rook_attacks(t, occ);
    Bitboard x = (KnightAttacks[t] & Board.bb[e | WhiteKnight]) | (KingAttacks[t] & Board.bb[e | WhiteKing]) |
                 (line_att & enemy_line) | (diag_att & enemy_diag);
    Bitboard y =
        own_pawns |
        (((KnightAttacks[t] & Board.bb[c | WhiteKnight]) | (KingAttacks[t] & Board.bb[c | WhiteKing])) & ~origin) |
        (line_att & own_line) | (diag_att & own_diag);
    int b = v, on = a;

    for (;;) {
        // The opponent takes with his cheapest attacker.
        Bitboard set;
        if ((set = x & Board.bb[e | WhiteKnight])) {
            x ^= bit(lsb(set));
            b -= on;
            on = 3;
        } else if ((set = x & enemy_bishops) || (set = x & Board.bb[e | WhiteRook]) ||
                   (set = x & Board.bb[e | WhiteQueen])) {
            const int sq = lsb(set);
            const int piece = Board.square[sq];
            x ^= bit(sq);
            occ ^= bit(sq);
            const Bitboard candidates = piece >= WhiteQueen  ? enemy_diag | enemy_line
                                        : piece >= WhiteRook ? enemy_line
                                                             : enemy_diag;
            x |= xray(t, sq, candidates & occ & ~x, occ);
            b -= on;
            on = SeeValue[piece];
        } else if (x & Board.bb[e | WhiteKing]) {
            b -= on;
            on = SeeValue[WhiteKing];
        } else {
            return true;
        }
        if (b < -KingCapturedBound) return false;

        // The mover takes back with his cheapest attacker.
        b += on;
        if (b < 0) return false;
        if ((set = y & Board.bb[c | WhitePawn])) {
            const int sq = lsb(set);
            y ^= bit(sq);
            occ ^= bit(sq);
            y |= xray(t, sq, own_diag & occ & ~y, occ);
            on = SeeValue[WhitePawn];
        } else if ((set = y & Board.bb[c | WhiteKnight])) {
            y ^= bit(lsb(set));
            on = SeeValue[WhiteKnight];
        } else if ((set = y & own_bishops) || (set = y & Board.bb[c | WhiteRook]) ||
                   (set = y & Board.bb[c | WhiteQueen])) {
            const int sq = lsb(set);
            const int piece = Board.square[sq];
            y ^= bit(sq);
            occ ^= bit(sq);
            const Bitboard candidates = piece >= WhiteQueen  ? own_diag | own_line
                                        : piece >= WhiteRook ? own_line
                                                             : own_diag;
            y |= xray(t, sq, candidates & occ & ~y, occ);
            on = SeeValue[piece];
        } else if (y & Board.bb[c | WhiteKing]) {
            on = SeeValue[WhiteKing];
        } else {
            return false;
        }
        if (b > KingCapturedBound) return true;
        if (b - on >= 0) return true;
    }
}
