// The material table: one entry per combination of piece counts, holding the
// balance, the game phase and a scale nibble per side.
#include <algorithm>

#include "eval/eval.h"

// Precomputes what a combination of piece counts is worth, so that evaluating a position needs one
// table read. init_material walks the combinations and stores the packed word material_entry
// returns for each; the driver later unpacks balance, phase and the nibble of the side its blended
// score favours. The table holds zeros until init_material has run, so that call must come before
// the first evaluation.
const int BishopPairBonus[9] = {20, 30, 40, 50, 60, 50, 40, 30, 20};

uint32_t MaterialTable[MaterialTableSize];

namespace {

struct Counts {
    int wQ, bQ, wR, bR, wL, bL, wD, bD, wN, bN, wP, bP;
};

uint32_t material_entry(const Counts& c) {
    const int wB = c.wL + c.wD, bB = c.bL + c.bD;
    const int wM = c.wN + wB, bM = c.bN + bB;

    // The full set gives 8 + 2 * 4 + 4 * 2 = 24. The cap matters for extra queens, since the
    // driver weighs the endgame half by 24 - phase without a clamp of its own.
    const int phase = std::min(24, wM + bM + 2 * (c.wR + c.bR) + 4 * (c.wQ + c.bQ));
    // A pawn is worth 90 at phase 24 and 100 at phase 0.
    int score = 975 * (c.wQ - c.bQ) + 500 * (c.wR - c.bR) + 325 * (wM - bM) + 10 * (240 - phase) * (c.wP - c.bP) / 24;

    // Nibble 15 times a king danger factor of 16 is the full 240; 7 leaves 112/240 of the score.
    int white_nibble = c.wP >= 2 ? 15 : c.wP == 1 ? 9 : 7;
    int black_nibble = c.bP >= 2 ? 15 : c.bP == 1 ? 9 : 7;

    // Material edge without pawns.
    const int white_mat = 10 * c.wQ + 5 * c.wR + 3 * wM;
    const int black_mat = 10 * c.bQ + 5 * c.bR + 3 * bM;
    // Rook against bishop is an edge of 2, so the nibble drops to 1. The bishop pair against a
    // lone knight is an edge of just 3 and is exempted.
    if (c.wP == 0 && white_mat - black_mat <= 3 && !(wB == 2 && bB == 0 && c.bN <= 1 && c.bR + c.bQ == 0))
        white_nibble = std::min(white_nibble, 1);
    if (c.bP == 0 && black_mat - white_mat <= 3 && !(bB == 2 && wB == 0 && c.wN <= 1 && c.wR + c.wQ == 0))
        black_nibble = std::min(black_nibble, 1);

    // White without rooks and queens.
    if (c.wR + c.wQ == 0) {
        // With one pawn against three and no pieces, this doubles the deficit from -200 to -400.
        if (wM == 0 && c.bP > c.wP)
            score += 100 * (c.wP - c.bP);
        else if (wM == 1 && wB == 1 && bM == 1 && bB == 1 && c.wL != c.bL)
            white_nibble = std::min(white_nibble, 7);
        // Comes last to override the caps above: a zero nibble turns a winning score into 0.
        if (c.wP == 0 && (wM <= 1 || (c.wN == 2 && wM == 2))) white_nibble = 0;
    }

    // Black without rooks and queens; its two-knights rule differs from White's.
    if (c.bR + c.bQ == 0) {
        if (bM == 0 && c.wP > c.bP)
            score += 100 * (c.wP - c.bP);
        else if (bM == 1 && bB == 1 && wM == 1 && wB == 1 && c.wL != c.bL)
            black_nibble = std::min(black_nibble, 7);
        if (c.bP == 0) {
            // Two knights keep up to 4 only against a bare king with pawns.
            if (bM <= 1)
                black_nibble = 0;
            else if (c.bN == 2 && bM == 2)
                black_nibble = (c.wQ + c.wR + wM > 0 || c.wP == 0) ? 0 : std::min(black_nibble, 4);
        }
    }

    if (c.wL == 1 && c.wD == 1) score += BishopPairBonus[c.wP];
    if (c.bL == 1 && c.bD == 1) score -= BishopPairBonus[c.bP];

    // The mask keeps a negative score's sign bits out of the nibbles and phase.
    return static_cast<uint32_t>(score & 0xFFFF) | static_cast<uint32_t>(white_nibble) << 16 |
           static_cast<uint32_t>(black_nibble) << 20 | static_cast<uint32_t>(phase) << 24;
}

}  // namespace

void init_material() {
    Counts c;
    // These bounds give 9 * 9 * 3 * 3 * 16 * 81 = 944784 entries, exactly MaterialTableSize.
    for (c.bP = 0; c.bP <= 8; c.bP++)
        for (c.wP = 0; c.wP <= 8; c.wP++)
            for (c.bN = 0; c.bN <= 2; c.bN++)
                for (c.wN = 0; c.wN <= 2; c.wN++)
                    for (c.bD = 0; c.bD <= 1; c.bD++)
                        for (c.wD = 0; c.wD <= 1; c.wD++)
                            for (c.bL = 0; c.bL <= 1; c.bL++)
                                for (c.wL = 0; c.wL <= 1; c.wL++)
                                    for (c.bR = 0; c.bR <= 2; c.bR++)
                                        for (c.wR = 0; c.wR <= 2; c.wR++)
                                            for (c.bQ = 0; c.bQ <= 2; c.bQ++)
                                                for (c.wQ = 0; c.wQ <= 2; c.wQ++) {
                                                    const int index = c.wQ * MaterialWeight[WhiteQueen] +
                                                                      c.bQ * MaterialWeight[BlackQueen] +
                                                                      c.wR * MaterialWeight[WhiteRook] +
                                                                      c.bR * MaterialWeight[BlackRook] +
                                                                      c.wL * MaterialWeight[WhiteLightBishop] +
                                                                      c.bL * MaterialWeight[BlackLightBishop] +
                                                                      c.wD * MaterialWeight[WhiteDarkBishop] +
                                                                      c.bD * MaterialWeight[BlackDarkBishop] +
                                                                      c.wN * MaterialWeight[WhiteKnight] +
                                                                      c.bN * MaterialWeight[BlackKnight] +
                                                                      c.wP * MaterialWeight[WhitePawn] +
                                                                      c.bP * MaterialWeight[BlackPawn];
                                                    MaterialTable[index] = material_entry(c);
                                                }
}
