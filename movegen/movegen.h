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

constexpr Bitboard NotFileA = ~0x0101010101010101ULL;
constexpr Bitboard NotFileH = ~0x8080808080808080ULL;

// ---------------------------------------------------------------------------
// Ordering scores of captures, shared by the capture and evasion generators
// ---------------------------------------------------------------------------

// A capture scores VictimWeight times the victim's code plus the attacker's
// bonus, so that the most valuable victim comes first and the cheapest
// attacker first among its takers; a move onto an empty square scores as a
// capture of code 0.  The victims of White are Black's pieces, whose codes
// are one more than White's: the moves of Black take SideBonus on top.
constexpr int VictimWeight = 4;
constexpr int SideBonus[2] = {0, 4};
// The attacker's bonus by its code (pawn 5, knight 4, light- and dark-square
// bishop 3 and 2, rook 1, queen 0, king 2).  The capture generator gives
// both bishops the light-square bishop's bonus.
constexpr int CaptureBonus[16] = {0, 0, 5, 5, 4, 4, 3, 3, 2, 2, 1, 1, 0, 0, 2, 2};
constexpr int PromotionCaptureBonus = 6;  // a pawn's capture that promotes (capture generator)
constexpr int EnPassantScore = 17;        // whatever the side
constexpr int PromotionPushScore = 11;    // a queen promotion without capture

constexpr int capture_score(int victim, int bonus) { return VictimWeight * victim + bonus; }

// ---------------------------------------------------------------------------
// Attack maps
// ---------------------------------------------------------------------------

// Fills att and patt of the current record (unless it holds a full evaluation)
// and sets eval_key to 0.
void compute_attacks();

// Squares attacked by the pawns of one colour.
inline Bitboard pawn_attack_set(int colour, Bitboard pawns) {
    return colour == White ? ((pawns & NotFileA) << 7) | ((pawns & NotFileH) << 9)
                           : ((pawns & NotFileA) >> 9) | ((pawns & NotFileH) >> 7);
}

// ---------------------------------------------------------------------------
// Generators: each writes scored moves from `list`, a terminating 0, and
// returns the address of that terminator.
// ---------------------------------------------------------------------------

// The order of the quiet moves: per piece code and destination, the cutoffs
// a quiet move has made in the search (high byte) and the times it was tried
// (low byte).  The search keeps one table per thread (search/history.h) and
// hands it to the generator.
using HistoryTable = uint16_t[16][64];

uint32_t* gen_captures(Bitboard targets, uint32_t* list);
// Each quiet move scored by the cutoff rate of its piece and destination.
uint32_t* gen_quiets(uint32_t* list, const HistoryTable& history);
uint32_t* gen_evasions(uint32_t* list);
uint32_t* gen_checks(Bitboard targets, uint32_t* list);

// The test of a move that no generator wrote here (from the hash tables, a
// killer, a principal variation): true when a generator would write it in
// the current position, so that it may be made; it may still leave its own
// king attacked, as every generated move may.  att must be valid.
bool is_pseudo_legal(int move);

// ---------------------------------------------------------------------------
// Static exchange test
// ---------------------------------------------------------------------------

extern const int SeeValue[16];

// A yes/no exchange test: true when the move does not lose material by the
// exchange on its destination (the exchange's value is 0 or more).
bool see_not_losing(int move);

// ---------------------------------------------------------------------------
// Legal moves (movegen/legal.cpp) and perft (movegen/perft.cpp)
// ---------------------------------------------------------------------------

// Largest number of legal moves a chess position can have (218) with room.
constexpr int LegalListSize = 256;

// Writes every legal move of the current position (all promotion kinds, and
// the en-passant captures the evasion generator leaves out) and returns how
// many.  The current record's att and patt are refreshed; nodes is left as
// it was.  Each move is tested by making it, so in the last stack record (no
// record left) it writes none.
int gen_legal(Move* list);

// The same list in the same order, found by a pin test in place of making
// every move (en passant alone is made and tested); perft counts with it.
int gen_legal_by_pins(Move* list);

// True when the king of `colour` is attacked in the position on the board.
bool king_attacked(int colour);

// Legal move paths of the given length from the current position (1 for a
// depth below 1); the position is left as it was.  0 when the paths would
// need records beyond the position stack.
uint64_t perft(int depth);
