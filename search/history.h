// What the search learns of quiet moves: the history of their cutoffs and
// tries, by which the quiet-move generator orders them, and the killers.
#pragma once

#include <cstdint>

#include "board/board.h"
#include "movegen/movegen.h"

// This thread's quiet-move history (search/history.cpp): cutoffs in the high
// byte, tries in the low one; both halve when the tries reach 255.  A cutoff
// adds HistoryCutoff to the move's entry, every quiet move tried before it
// HistoryTry.
extern THREAD_LOCAL HistoryTable QuietHistory;
constexpr int HistoryCutoff = 0x0101;
constexpr int HistoryTry = 1;
inline void history_add(uint16_t& entry, int amount) {
    if ((entry & 0xFF) == 255) entry = static_cast<uint16_t>((entry >> 1) & 0x7F7F);
    entry = static_cast<uint16_t>(entry + amount);
}
// Every entry 1: one try, no cutoff (a new game).
void reset_history(HistoryTable& history);

// The killers of a record, its last two quiet moves that cut off: a new one
// becomes the first, the first the second.
inline void update_killers(PositionRecord* r, int move) {
    if (move != r->killer[0]) {
        r->killer[1] = r->killer[0];
        r->killer[0] = static_cast<uint16_t>(move);
    }
}
