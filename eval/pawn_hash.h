// The pawn hash: the pawn-structure entries of the evaluation, one table per
// search thread.  Includes nothing of the evaluation but itself, so that the
// board can find and prefetch the entry of a new pawn key as it makes a move.
#pragma once

#include <cstdint>

#include "board/board.h"

struct PawnEntry {
    uint32_t check;
    uint8_t files[2];
    uint8_t weakness[2];
    uint8_t passer_files[2];
    int32_t score;
};

constexpr int PawnHashSize = 1 << 19;
constexpr uint32_t PawnHashMask = PawnHashSize - 1;

// The main thread's pawn hash; each other search thread has one of its own.
extern PawnEntry PawnHash[PawnHashSize];
extern THREAD_LOCAL PawnEntry* pawn_table;  // this thread's
extern THREAD_LOCAL PawnEntry* pawn_entry;  // the entry of the pawn key last made or evaluated

inline PawnEntry* pawn_slot(uint64_t pawn_key) {
    return &pawn_table[static_cast<uint32_t>(pawn_key >> 32) & PawnHashMask];
}
