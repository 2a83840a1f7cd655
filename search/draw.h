// The draws by rule: the fifty-move rule and repetition, for the search and
// for the lines it reports.
#pragma once

#include <cstdint>

#include "board/board.h"

// The search takes a position whose counter of reversible plies has passed
// FiftyMovePlies for a draw (so that a mate given on the hundredth ply still
// counts), and one that repeats a position within the counter; a shown line
// ends with the move that brings the counter to FiftyMovePlies or repeats.
constexpr int FiftyMovePlies = 100;
// The shortest run of reversible plies that can repeat a position.
constexpr int RepetitionPlies = 4;

inline bool is_draw_by_rule() {
    const int fifty = current_record->fifty;
    if (fifty > FiftyMovePlies) return true;
    if (fifty >= RepetitionPlies) {
        const uint64_t key = current_record->key;
        for (int d = RepetitionPlies; d <= fifty && history_count - d >= 0; d += 2)
            if (KeyHistory[history_count - d] == key) return true;
    }
    return false;
}

// The repetition test of the principal-variation walk (search/draw.cpp),
// narrower than the search's: only a counter above 4, and not the position
// exactly `counter` plies back.
bool line_repeats();
