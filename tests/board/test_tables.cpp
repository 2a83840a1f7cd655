// Board geometry tables and the magic slider lookup.
#include <gtest/gtest.h>

#include <cstdlib>

#include "board/board.h"

namespace {

// Checks the board's precomputed tables in three ways: against slower routes to the same answer,
// against squares worked out by hand, and against stored constants. The helpers here feed the
// tests: one builds expected square sets, one walks rays without using the engine's attack code,
// one enumerates blocker sets from a mask and one yields repeatable pseudo-random occupancies.
// Squares are numbered rank * 8 + file, so A1 is bit 0 and H8 is bit 63. The tests only read the
// tables and share no state, so they can run in any order.
Bitboard set_of(std::initializer_list<int> squares) {
    Bitboard b = 0;
    for (int s : squares) b |= bit(s);
    return b;
}

// Ray walk written independently of the engine's: steps until the edge or
// past the first occupied square.
Bitboard walk(int sq, Bitboard occ, const int (&dirs)[4][2]) {
    Bitboard b = 0;
    for (const auto& d : dirs) {
        for (int f = file_of(sq) + d[0], r = rank_of(sq) + d[1]; f >= 0 && f < 8 && r >= 0 && r < 8;
             f += d[0], r += d[1]) {
            // The square is added before the occupancy test, so the first blocker counts as
            // attacked, whichever side owns it.
            b |= bit(r * 8 + f);
            if (occ & bit(r * 8 + f)) break;
        }
    }
    return b;
}

constexpr int Orthogonal[4][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
constexpr int Diagonal[4][2] = {{1, 1}, {-1, 1}, {1, -1}, {-1, -1}};

// The subset of mask picked by the bits of index.
Bitboard subset(Bitboard mask, uint32_t index) {
    Bitboard occ = 0;
    for (int j = 0; mask; j++) {
        // pop_lsb clears the bit it returns, which ends the loop and pairs bit j of index with the
        // j-th lowest square of the mask. With the bishop mask of A1 (B2, C3, D4, E5, F6, G7),
        // index 5 is binary 101 and gives B2 and D4.
        const int sq = pop_lsb(mask);
        if (index & (1u << j)) occ |= bit(sq);
    }
    return occ;
}

struct Lcg {
    uint64_t s;
    uint64_t next() {
        // Unsigned overflow wraps modulo 2^64, so a given seed yields the same sequence on every
        // platform and a failure can be reproduced.
        s = s * 6364136223846793005ULL + 1442695040888963407ULL;
        return s;
    }
};

}  // namespace

TEST(Tables, Magic_Lookup_Equals_Ray_Walk_For_Every_Subset_Of_Every_Mask) {
    for (int sq = 0; sq < 64; sq++) {
        const int bishop_bits = popcount(BishopMask[sq]), rook_bits = popcount(RookMask[sq]);
        // Counting up to 2^bits visits each blocker set of the mask exactly once, from the empty
        // set to the full mask. A table slot wrongly shared by two sets with different attacks
        // therefore shows up as a mismatch.
        for (uint32_t i = 0; i < (1u << bishop_bits); i++) {
            const Bitboard occ = subset(BishopMask[sq], i);
            ASSERT_EQ(bishop_attacks(sq, occ), bishop_attacks_slow(sq, occ))
                << "bishop square " << sq << " subset " << i;
        }
        for (uint32_t i = 0; i < (1u << rook_bits); i++) {
            const Bitboard occ = subset(RookMask[sq], i);
            ASSERT_EQ(rook_attacks(sq, occ), rook_attacks_slow(sq, occ)) << "rook square " << sq << " subset " << i;
        }
    }
}

TEST(Tables, Slider_Lookups_Match_An_Independent_Ray_Walk_For_Random_Occupancies) {
    // Edge squares and the slider's own square are outside the masks: the
    // lookup must ignore them.
    Lcg g{12345};
    for (int sq = 0; sq < 64; sq++) {
        for (int n = 0; n < 200; n++) {
            // A bit survives only if both draws have it, which thins the board and lets rays run
            // further. The operands may be evaluated in either order without changing the result.
            const Bitboard occ = g.next() & g.next();
            ASSERT_EQ(bishop_attacks(sq, occ), walk(sq, occ, Diagonal)) << sq;
            ASSERT_EQ(rook_attacks(sq, occ), walk(sq, occ, Orthogonal)) << sq;
            ASSERT_EQ(bishop_attacks_slow(sq, occ), walk(sq, occ, Diagonal)) << sq;
            ASSERT_EQ(rook_attacks_slow(sq, occ), walk(sq, occ, Orthogonal)) << sq;
            ASSERT_EQ(queen_attacks(sq, occ), walk(sq, occ, Diagonal) | walk(sq, occ, Orthogonal)) << sq;
        }
    }
}

TEST(Tables, Slider_Attacks_On_Small_Boards) {
    // The a-file and the first rank both contain A1, which is removed: 8 + 8 - 2 leaves the 14
    // squares expected below.
    EXPECT_EQ(rook_attacks(A1, 0), (0x0101010101010101ULL | 0xFFULL) & ~bit(A1));
    EXPECT_EQ(popcount(rook_attacks(A1, 0)), 14);
    EXPECT_EQ(popcount(bishop_attacks(D4, 0)), 13);
    EXPECT_EQ(rook_attacks(A1, set_of({A3, C1})), set_of({A2, A3, B1, C1}));
    // Three diagonals stop on their blockers, F6, B2 and C5, while the one without a blocker runs
    // to the edge at G1.
    EXPECT_EQ(bishop_attacks(D4, set_of({F6, B2, C5})), set_of({E5, F6, C3, B2, C5, E3, F2, G1}));
}

// Pins the constants themselves: another magic could still give correct attacks and pass the
// lookup tests. The offsets follow from the shifts: the rook on A1 has shift 52, so its window
// holds 2^12 = 4096 entries, and 5248 + 4096 = 9344 is where B1 starts.
TEST(Tables, Magic_Rows_Shifts_And_Offsets) {
    struct Row {
        int sq;
        uint64_t bishop_magic;
        int bishop_shift;
        uint32_t bishop_offset;
        uint64_t rook_magic;
        int rook_shift;
        uint32_t rook_offset;
    };
    static const Row rows[] = {
        {A1, 0x0048610528020080ULL, 58, 0, 0x00800011400080A6ULL, 52, 5248},
        {B1, 0x00C4100212410004ULL, 59, 64, 0x004000100120004EULL, 53, 9344},
        {D4, 0x0008080000820012ULL, 55, 1408, 0x0025020900201000ULL, 54, 50304},
        {E5, 0x0000408020220200ULL, 55, 3328, 0x0000080011001500ULL, 54, 61568},
        {H8, 0x0002081204004200ULL, 58, 5184, 0x001400810044086AULL, 52, 103552},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.sq);
        EXPECT_EQ(BishopMagic[r.sq], r.bishop_magic);
        EXPECT_EQ(BishopShift[r.sq], r.bishop_shift);
        EXPECT_EQ(BishopOffset[r.sq], r.bishop_offset);
        EXPECT_EQ(RookMagic[r.sq], r.rook_magic);
        EXPECT_EQ(RookShift[r.sq], r.rook_shift);
        EXPECT_EQ(RookOffset[r.sq], r.rook_offset);
    }
}

TEST(Tables, Magic_Windows_Are_Laid_Out_Without_Gaps_In_Square_Order) {
    EXPECT_EQ(MagicTableSize, 107648);
    // The running offset is not reset between the loops: the rook windows begin where the bishop
    // windows end, at 5248.
    uint32_t offset = 0;
    for (int sq = 0; sq < 64; sq++) {
        EXPECT_EQ(BishopShift[sq], 64 - popcount(BishopMask[sq])) << sq;
        EXPECT_EQ(BishopOffset[sq], offset) << sq;
        offset += 1u << (64 - BishopShift[sq]);
    }
    EXPECT_EQ(offset, 5u * 1024 + 128);
    for (int sq = 0; sq < 64; sq++) {
        EXPECT_EQ(RookShift[sq], 64 - popcount(RookMask[sq])) << sq;
        EXPECT_EQ(RookOffset[sq], offset) << sq;
        offset += 1u << (64 - RookShift[sq]);
    }
    EXPECT_EQ(offset, 107648u);
}

TEST(Tables, Masks_Leave_Out_Edges_And_The_Square_Itself) {
    // A ray's last square is attacked whether or not it is occupied, so A8 and H1 are left out.
    // Squares along the edge, such as A2 or B1, stay in because a piece there does block the rook.
    EXPECT_EQ(RookMask[A1], set_of({A2, A3, A4, A5, A6, A7, B1, C1, D1, E1, F1, G1}));
    EXPECT_EQ(RookMask[D4], set_of({D2, D3, D5, D6, D7, B4, C4, E4, F4, G4}));
    EXPECT_EQ(BishopMask[A1], set_of({B2, C3, D4, E5, F6, G7}));
    EXPECT_EQ(BishopMask[D4], set_of({C3, B2, E5, F6, G7, C5, B6, E3, F2}));
    for (int sq = 0; sq < 64; sq++) {
        EXPECT_EQ(QueenRays[sq], RookRays[sq] | BishopRays[sq]) << sq;
        EXPECT_EQ(RookRays[sq], rook_attacks(sq, 0)) << sq;
        EXPECT_EQ(BishopRays[sq], bishop_attacks(sq, 0)) << sq;
    }
}

TEST(Tables, Between_And_LineThrough_Cases) {
    EXPECT_EQ(Between[A1][H8], set_of({B2, C3, D4, E5, F6, G7}));
    EXPECT_EQ(Between[A1][B2], 0u);
    // A1 and B3 share no rank, file or diagonal, so the entry is empty, just as for the adjacent
    // pair above.
    EXPECT_EQ(Between[A1][B3], 0u);
    EXPECT_EQ(Between[E1][E8], set_of({E2, E3, E4, E5, E6, E7}));
    EXPECT_EQ(Between[H1][A1], set_of({B1, C1, D1, E1, F1, G1}));
    // The line runs to both edges of the board but leaves out the two squares that define it.
    EXPECT_EQ(LineThrough[C3][E5], set_of({A1, B2, D4, F6, G7, H8}));
    EXPECT_EQ(LineThrough[A1][B3], 0u);
    EXPECT_EQ(LineThrough[D4][D6], set_of({D1, D2, D3, D5, D7, D8}));
    EXPECT_EQ(LineThrough[B8][H2], set_of({C7, D6, E5, F4, G3}));
}

TEST(Tables, Between_And_LineThrough_Agree_With_Geometry_For_Every_Pair) {
    for (int a = 0; a < 64; a++) {
        for (int b = 0; b < 64; b++) {
            const int df = file_of(b) - file_of(a), dr = rank_of(b) - rank_of(a);
            // Equal squares must be excluded: both steps would be 0 and the edge-to-edge walk
            // below would never leave the board.
            const bool aligned = a != b && (df == 0 || dr == 0 || std::abs(df) == std::abs(dr));
            Bitboard between = 0, line = 0;
            if (aligned) {
                // Each difference is reduced to its sign. From B8 to H2, df = 6 and dr = -6 become
                // steps of 1 and -1.
                const int fs = (df > 0) - (df < 0), rs = (dr > 0) - (dr < 0);
                // No bounds check is needed, since an aligned pair guarantees that the walk
                // reaches b before the edge.
                for (int f = file_of(a) + fs, r = rank_of(a) + rs; r * 8 + f != b; f += fs, r += rs)
                    between |= bit(r * 8 + f);
                // Walk the whole line through a in both directions.
                for (int sign = -1; sign <= 1; sign += 2)
                    for (int f = file_of(a) + sign * fs, r = rank_of(a) + sign * rs; f >= 0 && f < 8 && r >= 0 && r < 8;
                         f += sign * fs, r += sign * rs)
                        line |= bit(r * 8 + f);
                // The walk starts one step away from a, so a was never added, but it passes over
                // b, which has to be taken out here.
                line &= ~bit(b);
            }
            ASSERT_EQ(Between[a][b], between) << a << " " << b;
            ASSERT_EQ(LineThrough[a][b], line) << a << " " << b;
        }
    }
}

TEST(Tables, Pawn_Tables_Cases) {
    // A pawn on the a-file has one capture square; a plain shift without a file guard would wrap
    // to the h-file.
    EXPECT_EQ(PawnAttacks[White][A2], bit(B3));
    EXPECT_EQ(PawnAttacks[White][H8], 0u);
    EXPECT_EQ(PawnAttacks[White][E4], set_of({D5, F5}));
    EXPECT_EQ(PawnAttacks[Black][E4], set_of({D3, F3}));
    EXPECT_EQ(PawnAttacks[Black][H7], bit(G6));
    EXPECT_EQ(PawnAttacks[Black][C1], 0u);
    EXPECT_EQ(PawnStep[Black][E1], 0u);
    EXPECT_EQ(PawnStep[White][E8], 0u);
    // Only the single step is in this table, even from a pawn's starting rank.
    EXPECT_EQ(PawnStep[White][E2], bit(E3));
    EXPECT_EQ(PawnStep[Black][E7], bit(E6));
}

TEST(Tables, Leaper_Tables_Cases) {
    EXPECT_EQ(KnightAttacks[A1], set_of({B3, C2}));
    EXPECT_EQ(KnightAttacks[D4], set_of({C2, E2, B3, F3, B5, F5, C6, E6}));
    EXPECT_EQ(KingAttacks[H8], set_of({G8, G7, H7}));
    EXPECT_EQ(popcount(KingAttacks[E4]), 8);
    // The 5 by 5 block around E4 without its centre has 24 squares; from the corner A1 it shrinks
    // to 3 by 3, leaving 8.
    EXPECT_EQ(popcount(WithinTwo[E4]), 24);
    EXPECT_EQ(WithinTwo[A1], set_of({B1, C1, A2, B2, C2, A3, B3, C3}));
    for (int s = 0; s < 64; s++) {
        SCOPED_TRACE(s);
        EXPECT_TRUE(KnightTwoStep[s] & bit(s));
        Bitboard expected = 0;
        // A square t counts when its knight attacks share a square with those of s. From A1, D4
        // qualifies through both B3 and C2, and s itself qualifies because it shares all its
        // targets.
        for (int t = 0; t < 64; t++)
            for (Bitboard m = KnightAttacks[t]; m;)
                if (KnightAttacks[s] & bit(pop_lsb(m))) expected |= bit(t);
        EXPECT_EQ(KnightTwoStep[s], expected);
        EXPECT_EQ(KingAttacks[s] & ~WithinTwo[s], 0u);
        EXPECT_EQ(KnightAttacks[s] & ~WithinTwo[s], 0u);
    }
}

TEST(Tables, Evaluation_Masks_Cases) {
    EXPECT_EQ(AdjacentFiles[A4], 0x0202020202020202ULL);
    // Each byte is one rank, and 0x28 sets bits 3 and 5, the d- and f-files; E1's own file is left
    // out.
    EXPECT_EQ(AdjacentFiles[E1], 0x2828282828282828ULL);
    // The span starts on the rank ahead of the square, so D6 and F6 are not in it.
    EXPECT_EQ(SideSpan[White][E6], set_of({D7, F7, D8, F8}));
    EXPECT_EQ(SideSpan[Black][E3], set_of({D2, F2, D1, F1}));
    EXPECT_EQ(Front[White][E6], set_of({E7, E8}));
    EXPECT_EQ(Front[Black][E3], set_of({E2, E1}));
    EXPECT_EQ(Front[White][E8], 0u);
}

TEST(Tables, Fen_Letter_Table) {
    const char* letters = "PNBRQKpnbrqk";
    // In the order of the letters above, each black code is the white code plus 1. The codes 8 and
    // 9 are not used.
    const int codes[] = {2, 4, 6, 10, 12, 14, 3, 5, 7, 11, 13, 15};
    int set = 0;
    for (int c = 0; c < 256; c++)
        if (PieceFromChar[c]) set++;
    // Together with the lookups below, this count proves that no other character maps to a piece.
    EXPECT_EQ(set, 12);
    for (int i = 0; i < 12; i++)
        EXPECT_EQ(PieceFromChar[static_cast<unsigned char>(letters[i])], codes[i]) << letters[i];
}
