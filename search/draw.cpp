// The draws by rule: the fifty-move rule and repetition, for the search and
// for the walk of a principal variation.
#include "board/board.h"
#include "search/node.h"

bool line_repeats() {
    const PositionRecord* const r = current_record;
    if (r->fifty <= 4) return false;
    for (int d = 4; d < r->fifty && history_count - d >= 0; d += 2)
        if (KeyHistory[history_count - d] == r->key) return true;
    return false;
}
