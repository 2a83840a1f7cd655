// The history of the quiet moves: per piece code and destination, the
// cutoffs a quiet move has made (high byte) and the times it was tried
// (low byte); the quiet-move generator orders by their ratio.
#include "search/history.h"

THREAD_LOCAL HistoryTable QuietHistory;

void reset_history(HistoryTable& history) {
    for (int i = 0; i < 16; i++)
        for (int j = 0; j < 64; j++) history[i][j] = 1;
}
