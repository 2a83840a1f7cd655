// The walk of a principal variation: rebuilt from both hash tables, move by
// move, and the PVHash entries it meets written back into Hash.
#include "board/board.h"
#include "eval/eval.h"
#include "movegen/movegen.h"
#include "search/draw.h"
#include "search/report.h"
#include "search/tt.h"

uint16_t PVLine[PVLineSize];
int pv_capacity;
int pv_count;

void walk_pv(bool write_back) {
    const int capacity = pv_capacity < PVWalkMoves ? pv_capacity : PVWalkMoves;
    if (pv_count >= capacity) {
        PVLine[pv_count] = 0;
        return;
    }

    // The Hash move with the greatest lower-bound depth (depth 0 counts).
    const HashSlot* const bucket = hash_bucket(current_record->key);
    const uint32_t check = static_cast<uint32_t>(current_record->key);
    int best = 0, best_depth = BelowEveryDepth;
    for (int i = 0; i < HashBucketSize; i++) {
        const HashEntry e = probe_entry(bucket[i]);
        if (e.check == check && e.move && e.low_depth > best_depth) {
            best = e.move;
            best_depth = e.low_depth;
        }
    }
    // An exact score of the principal-variation search goes back into Hash.
    const PvSlot* const window = pv_window(current_record->key);
    for (int i = 0; i < HashBucketSize; i++) {
        const PvEntry e = read_entry(window[i]);
        if (e.check != check) continue;
        const int value = e.value, depth = e.depth, move = e.move;
        if (write_back) {
            store_upper(value, depth);
            store_lower(move, value, depth);
        }
        if (depth >= best_depth && move != 0) best = move;
        break;
    }

    evaluate();  // the legality test reads the attack sets
    if (best == 0 || !is_pseudo_legal(best)) {
        PVLine[pv_count] = 0;
        return;
    }
    const int mover = current_record->turn;
    PVLine[pv_count++] = static_cast<uint16_t>(best);
    do_move(best);

    // A stored move that leaves its own king attacked (a key collision) ends
    // the line before it; a repetition ends the line after the repeating move.
    bool end = false;
    if (king_attacked(mover)) {
        PVLine[--pv_count] = 0;
        end = true;
    } else if (line_repeats()) {
        PVLine[pv_count] = 0;
        end = true;
    }
    if (!end) walk_pv(write_back);
    undo_move(best);
}
