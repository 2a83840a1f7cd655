// Placeholders until the generators land; replaced file by file.
#include "movegen/movegen.h"
// The generators over uint32_t lists store just the terminating 0 and return its address, so a
// caller walks an empty list.
void compute_attacks() {}
uint32_t* gen_captures(Bitboard, uint32_t* list) { *list = 0; return list; }
uint32_t* gen_quiets(uint32_t* list) { *list = 0; return list; }
uint32_t* gen_evasions(uint32_t* list) { *list = 0; return list; }
uint32_t* gen_checks(Bitboard, uint32_t* list) { *list = 0; return list; }
int is_legal(int) { return 0; }
// Indexed by piece code, whose low bit is the colour, so values pair up: rooks 10 and 11 both give
// 5.
const int SeeValue[16] = {0, 0, 1, 1, 3, 3, 3, 3, 3, 3, 5, 5, 10, 10, 1000, 1000};
int see(int) { return 1; }
int gen_legal(Move*) { return 0; }
bool king_attacked(int) { return false; }
uint64_t perft(int) { return 0; }
void perft_command() {}
