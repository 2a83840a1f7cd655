// Piece-square tables, built from short shape tables; black rows are the
// negated white rows turned by 180 degrees.
#include <initializer_list>

#include "eval/eval.h"

namespace {

constexpr int PawnFileShape[8] = {-3, -1, 0, 1, 1, 0, -1, -3};
constexpr int KnightCentreShape[8] = {-3, -1, 0, 1, 1, 0, -1, -3};
constexpr int KnightRankShape[8] = {-2, -1, 0, 1, 2, 3, 2, 1};
constexpr int BishopCentreShape[8] = {-3, -1, 0, 1, 1, 0, -1, -3};
constexpr int RookFileShape[8] = {-2, -1, 0, 1, 1, 0, -1, -2};
constexpr int QueenCentreShape[8] = {-3, -1, 0, 1, 1, 0, -1, -3};
constexpr int KingFileShape[8] = {2, 3, 1, 0, 0, 1, 3, 2};
constexpr int KingCentreShape[8] = {-3, -1, 0, 1, 1, 0, -1, -3};

constexpr int KnightCornerPenalty = -100;
constexpr int CentrePawnBonus4 = 3;   // d4, e4
constexpr int CentrePawnBonus5 = 5;   // d5, e5
constexpr int LongDiagonalBonus = 8;  // both halves, bishops on a1-h8 and a8-h1

}  // namespace

// Clears the table first because the bonuses below are added with +=, so a second call gives the
// same result.
void init_pst() {
    for (auto& row : PST)
        for (PackedScore& s : row) s = 0;

    for (int sq = 0; sq < 64; sq++) {
        const int r = rank_of(sq), f = file_of(sq);
        // The halves pull opposite ways: an a-file pawn gets 5 * -3 = -15 in the first and -2 * -3
        // = 6 in the second.
        PST[WhitePawn][sq] = pack(5 * PawnFileShape[f], -2 * PawnFileShape[f]);
        // Only the first half uses the rank shape: d5 gives 9 * (1 + 1 + 2) = 36 and 2 * (1 + 1) =
        // 4.
        PST[WhiteKnight][sq] = pack(9 * (KnightCentreShape[r] + KnightCentreShape[f] + KnightRankShape[r]),
                                    2 * (KnightCentreShape[r] + KnightCentreShape[f]));
        const PackedScore bishop =
            pack(4 * (BishopCentreShape[r] + BishopCentreShape[f]), 2 * (BishopCentreShape[r] + BishopCentreShape[f]));
        PST[WhiteLightBishop][sq] = bishop;
        PST[WhiteDarkBishop][sq] = bishop;
        PST[WhiteRook][sq] = pack(3 * RookFileShape[f], 0);
        PST[WhiteQueen][sq] =
            pack(3 * (QueenCentreShape[r] + QueenCentreShape[f]), 3 * (QueenCentreShape[r] + QueenCentreShape[f]));
        // g1 gives 15 * 3 = 45 and 12 * (-3 - 1) = -48, while e4 gives 0 and 24.
        PST[WhiteKing][sq] = pack(15 * KingFileShape[f], 12 * (KingCentreShape[r] + KingCentreShape[f]));
    }

    PST[WhiteKnight][A8] += KnightCornerPenalty;
    PST[WhiteKnight][H8] += KnightCornerPenalty;
    PST[WhitePawn][D4] += CentrePawnBonus4;
    PST[WhitePawn][E4] += CentrePawnBonus4;
    PST[WhitePawn][D5] += CentrePawnBonus5;
    PST[WhitePawn][E5] += CentrePawnBonus5;
    for (int i = 0; i < 8; i++) {
        // The diagonals share no square, so no bonus is added twice.
        const int diag = i * 9, anti = 7 * (i + 1);  // a1..h8 and h1..a8
        for (int code : {WhiteLightBishop, WhiteDarkBishop}) {
            PST[code][diag] += pack(LongDiagonalBonus, LongDiagonalBonus);
            PST[code][anti] += pack(LongDiagonalBonus, LongDiagonalBonus);
        }
    }

    // Must come last, since it copies the finished White rows. 63 - sq turns d4 (27) into e5 (36);
    // the swapped files do no harm because every White row is symmetric from left to right.
    for (int code = WhitePawn; code <= WhiteKing; code += 2)
        for (int sq = 0; sq < 64; sq++) PST[code + 1][sq] = -PST[code][63 - sq];
}
