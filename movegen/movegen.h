// Move generation subsystem: pseudo-legal generators of captures and queen
// promotions, quiet moves, check evasions and checking moves, each writing an
// ordering score; the test for moves that did not come from a generator; the
// yes/no static exchange test; attack maps; and the legal-move list used by
// perft and the position command.
#pragma once

#include <cstdint>

#include "board/board.h"

// ---------------------------------------------------------------------------
// Ranks shared by the generators
// ---------------------------------------------------------------------------

constexpr Bitboard RankMask[8] = {
    0xFFULL << 0,  0xFFULL << 8,  0xFFULL << 16, 0xFFULL << 24,
    0xFFULL << 32, 0xFFULL << 40, 0xFFULL << 48, 0xFFULL << 56,
};

// The rank from which a pawn of the colour promotes (White rank 7, Black rank 2).
constexpr Bitboard SeventhRank[2] = {RankMask[6], RankMask[1]};

// ---------------------------------------------------------------------------
// Attack maps
// ---------------------------------------------------------------------------

// Fills att and patt of the current record (unless it holds a full evaluation)
// and sets eval_key to 0.
void compute_attacks();

// Squares attacked by the pawns of one colour.
inline Bitboard pawn_attack_set(int colour, Bitboard pawns) {
    constexpr Bitboard NotFileA = ~0x0101010101010101ULL;
    constexpr Bitboard NotFileH = ~0x8080808080808080ULL;
    return colour == White ? ((pawns & NotFileA) << 7) | ((pawns & NotFileH) << 9)
                           : ((pawns & NotFileA) >> 9) | ((pawns & NotFileH) >> 7);
}

// ---------------------------------------------------------------------------
// Generators: each writes scored moves from `list`, a terminating 0, and
// returns the address of that terminator.
// ---------------------------------------------------------------------------

uint32_t* gen_captures(Bitboard targets, uint32_t* list);
uint32_t* gen_quiets(uint32_t* list);
uint32_t* gen_evasions(uint32_t* list);
uint32_t* gen_checks(Bitboard targets, uint32_t* list);

// 1 if the move is pseudo-legal in the current position (att must be valid).
int is_legal(int move);

// ---------------------------------------------------------------------------
// Static exchange test
// ---------------------------------------------------------------------------

extern const int SeeValue[16];

// 1 when the move does not lose material by the exchange on its destination.
int see(int move);

// ---------------------------------------------------------------------------
// Legal moves and perft
// ---------------------------------------------------------------------------

// Largest number of legal moves a chess position can have (218) with room.
constexpr int LegalListSize = 256;

// Writes every legal move of the current position (all promotion kinds, and
// the en-passant captures the evasion generator leaves out) and returns how
// many.  The current record's att and patt are refreshed; nodes is left as
// it was.  Each move is tested by making it, so in the last stack record (no
// record left) it writes none.
int gen_legal(Move* list);

// True when the king of `colour` is attacked in the position on the board.
bool king_attacked(int colour);

// Legal move paths of the given length from the current position (1 for a
// depth below 1); the position is left as it was.  0 when the paths would
// need records beyond the position stack.
uint64_t perft(int depth);
