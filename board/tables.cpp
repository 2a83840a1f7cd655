// Board geometry built once at start-up: leaper, pawn, line and between
// tables, the evaluation masks, the magic slider table and the FEN letter
// table; and the tables of the material and piece-square sums.
#include <cstdlib>
#include <cstring>

#include "board/board.h"

Bitboard KnightAttacks[64];
Bitboard KingAttacks[64];
// Squares at most two files and two ranks away, without the square itself.
Bitboard WithinTwo[64];
// Squares whose knight attacks share a target with those of the index square, which is therefore
// in its own set.
Bitboard KnightTwoStep[64];
Bitboard PawnStep[2][64];
Bitboard PawnAttacks[2][64];
Bitboard RookRays[64];
Bitboard BishopRays[64];
Bitboard QueenRays[64];
Bitboard BishopMask[64];
Bitboard RookMask[64];
Bitboard AdjacentFiles[64];
// Squares of the adjacent files strictly ahead of the square, as the colour in the first index
// moves.
Bitboard SideSpan[2][64];
Bitboard Front[2][64];
// Squares strictly between two on a common line; empty when they touch or are not aligned.
Bitboard Between[64][64];
// The rest of the line through two aligned squares, on both sides and between, without the two
// themselves: for a1 and c3 it is b2 and d4 to h8.
Bitboard LineThrough[64][64];

uint8_t PieceFromChar[256];

// The piece counts as digits of one number: the queens, rooks and knights of
// each colour in base 3 (0 to 2), the bishops of each colour and square
// colour in base 2, the pawns in base 9; 944784 combinations in all.
const int32_t MaterialWeight[16] = {
    0, 0, 11664, 104976, 1296, 3888, 81, 162, 324, 648, 9, 27, 1, 3, 0, 0,
};
// do_move adds and subtracts these entries the same way for both colours, so any difference in
// sign between the sides has to be in the entries.
int32_t PST[16][64];

void init_magics();  // magic.cpp

namespace {

constexpr Bitboard InnerSquares = 0x007E7E7E7E7E7E00ULL;
constexpr Bitboard FileA = 0x0101010101010101ULL;
constexpr Bitboard FileH = 0x8080808080808080ULL;
constexpr Bitboard Rank1 = 0x00000000000000FFULL;
constexpr Bitboard Rank8 = 0xFF00000000000000ULL;

int sign(int x) { return (x > 0) - (x < 0); }

}  // namespace

// The order of the steps matters: the rays and masks need the finished line tables, KnightTwoStep
// needs all of KnightAttacks, and init_magics needs both masks.
void init_tables() {
    // Working line tables: file, rank, diagonal, anti-diagonal.
    static Bitboard file_line[64], rank_line[64], diag_line[64], anti_line[64];

    // The tables cleared here are built up with |=, so a repeated call has to start again from
    // zero.
    std::memset(KnightAttacks, 0, sizeof KnightAttacks);
    std::memset(KingAttacks, 0, sizeof KingAttacks);
    std::memset(WithinTwo, 0, sizeof WithinTwo);
    std::memset(KnightTwoStep, 0, sizeof KnightTwoStep);
    std::memset(PawnStep, 0, sizeof PawnStep);
    std::memset(PawnAttacks, 0, sizeof PawnAttacks);
    std::memset(AdjacentFiles, 0, sizeof AdjacentFiles);
    std::memset(SideSpan, 0, sizeof SideSpan);
    std::memset(Front, 0, sizeof Front);
    std::memset(Between, 0, sizeof Between);
    std::memset(LineThrough, 0, sizeof LineThrough);
    std::memset(file_line, 0, sizeof file_line);
    std::memset(rank_line, 0, sizeof rank_line);
    std::memset(diag_line, 0, sizeof diag_line);
    std::memset(anti_line, 0, sizeof anti_line);

    for (int s = 0; s < 64; s++) {
        const int f = file_of(s), r = rank_of(s);
        for (int t = 0; t < 64; t++) {
            // Keeps a square out of its own sets; the else branch for Front relies on it, since
            // there an equal rank would count as behind.
            if (t == s) continue;
            const int f2 = file_of(t), r2 = rank_of(t);
            const int df = std::abs(f - f2), dr = std::abs(r - r2);
            const Bitboard b = bit(t);
            if (f == f2) file_line[s] |= b;
            if (r == r2) rank_line[s] |= b;
            if (r - f == r2 - f2) diag_line[s] |= b;
            if (r + f == r2 + f2) anti_line[s] |= b;
            if (df <= 2 && dr <= 2) {
                WithinTwo[s] |= b;
                if (df <= 1 && dr <= 1) KingAttacks[s] |= b;
                // With both distances at most 2, a sum of 3 can only be 1 + 2, the knight's jump.
                if (df + dr == 3) KnightAttacks[s] |= b;
            }
            if (t == s + 8) PawnStep[White][s] |= b;
            if (t == s - 8) PawnStep[Black][s] |= b;
            if (df == 1) {
                AdjacentFiles[s] |= b;
                if (r2 > r) {
                    SideSpan[White][s] |= b;
                    if (r2 == r + 1) PawnAttacks[White][s] |= b;
                } else if (r2 < r) {
                    SideSpan[Black][s] |= b;
                    if (r2 == r - 1) PawnAttacks[Black][s] |= b;
                }
            }
            if (df == 0) {
                if (r2 > r)
                    Front[White][s] |= b;
                else
                    Front[Black][s] |= b;
            }
        }
    }

    for (int s = 0; s < 64; s++) {
        RookRays[s] = file_line[s] | rank_line[s];
        BishopRays[s] = diag_line[s] | anti_line[s];
        QueenRays[s] = RookRays[s] | BishopRays[s];
        // A blocker on the last square of a ray does not change the attack set, so leaving out the
        // edge halves the window for each square dropped.
        BishopMask[s] = BishopRays[s] & InnerSquares;
        Bitboard m = RookRays[s];
        // An edge is dropped only if the rook does not stand on it: a1 keeps a2 to a7 and b1 to g1
        // but loses a8 and h1.
        if (file_of(s) != 0) m &= ~FileA;
        if (rank_of(s) != 0) m &= ~Rank1;
        if (file_of(s) != 7) m &= ~FileH;
        if (rank_of(s) != 7) m &= ~Rank8;
        RookMask[s] = m;
        KnightTwoStep[s] = 0;
        for (int t = 0; t < 64; t++)
            if (KnightAttacks[t] & KnightAttacks[s]) KnightTwoStep[s] |= bit(t);
    }

    for (int a = 0; a < 64; a++) {
        for (Bitboard rays = QueenRays[a]; rays;) {
            const int b = pop_lsb(rays);
            // Only squares on a queen line from a come here, so steps of these signs are sure to
            // reach b and end the walk. From a1 to d4 it visits 9 and 18 and stops at 27.
            const int fs = sign(file_of(b) - file_of(a)), rs = sign(rank_of(b) - rank_of(a));
            int f = file_of(a) + fs, r = rank_of(a) + rs;
            while (r * 8 + f != b) {
                Between[a][b] |= bit(r * 8 + f);
                f += fs;
                r += rs;
            }
        }
        for (Bitboard rays = BishopRays[a]; rays;) {
            const int b = pop_lsb(rays);
            // Apart from the shared diagonal, the lines of a and b are parallel or cross only on a
            // or b, which their own rays leave out.
            LineThrough[a][b] = BishopRays[a] & BishopRays[b];
        }
        for (Bitboard rays = RookRays[a]; rays;) {
            const int b = pop_lsb(rays);
            LineThrough[a][b] = RookRays[a] & RookRays[b];
        }
    }

    init_magics();

    // Zero marks a character that is no piece letter.
    std::memset(PieceFromChar, 0, sizeof PieceFromChar);
    PieceFromChar[static_cast<uint8_t>('P')] = WhitePawn;
    PieceFromChar[static_cast<uint8_t>('N')] = WhiteKnight;
    // The letter does not tell the square colour, so it gives the light-square code; a bishop on a
    // dark square needs the dark code instead.
    PieceFromChar[static_cast<uint8_t>('B')] = WhiteLightBishop;
    PieceFromChar[static_cast<uint8_t>('R')] = WhiteRook;
    PieceFromChar[static_cast<uint8_t>('Q')] = WhiteQueen;
    PieceFromChar[static_cast<uint8_t>('K')] = WhiteKing;
    PieceFromChar[static_cast<uint8_t>('p')] = BlackPawn;
    PieceFromChar[static_cast<uint8_t>('n')] = BlackKnight;
    PieceFromChar[static_cast<uint8_t>('b')] = BlackLightBishop;
    PieceFromChar[static_cast<uint8_t>('r')] = BlackRook;
    PieceFromChar[static_cast<uint8_t>('q')] = BlackQueen;
    PieceFromChar[static_cast<uint8_t>('k')] = BlackKing;
}
