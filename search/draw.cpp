// The draws by rule: the repetition test of the principal-variation walk
// (the search's own test is inline in search/draw.h).
#include "search/draw.h"

#include "board/board.h"

bool line_repeats() {
    const PositionRecord* const r = current_record;
    if (r->fifty <= RepetitionPlies) return false;
    for (int d = RepetitionPlies; d < r->fifty && history_count - d >= 0; d += 2)
        if (KeyHistory[history_count - d] == r->key) return true;
    return false;
}
