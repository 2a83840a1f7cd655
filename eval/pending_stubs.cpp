// Placeholders until the evaluation lands; replaced file by file.
#include "eval/eval.h"
PawnEntry PawnHash[PawnHashSize];
PawnEntry* pawn_entry = PawnHash;
const int KingAttackScale[16] = {0, 1, 4, 8, 13, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16};
const int KingDangerScale[16] = {16, 15, 14, 12, 9, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5};
void evaluate_pawns() {}
void evaluate() {}
void eval_command() {}
