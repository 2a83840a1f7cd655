// The root move list: the legal moves of the root (those of go searchmoves),
// the best move the tables know first, and the easy-move test.
#include <algorithm>

#include "board/board.h"
#include "eval/eval.h"
#include "movegen/movegen.h"
#include "search/history.h"
#include "search/node.h"
#include "search/root.h"
#include "search/search.h"
#include "search/tablebase.h"
#include "search/tt.h"
#include "search/types.h"

namespace {

// The easy-move test: the hash move is easy when every other root move's
// quiescence score stays this far below its value.
constexpr int EasyMoveMargin = 150;

// go searchmoves: the root moves the search may play (all when none is given).
bool among_searchmoves(const SearchLimits& limits, int move) {
    if (limits.searchmove_count == 0) return true;
    for (int i = 0; i < limits.searchmove_count; i++)
        if (limits.searchmoves[i] == move) return true;
    return false;
}

}  // namespace

uint32_t* build_root_list(const SearchLimits& limits) {
    PositionRecord* const r = current_record;
    const HashSlot* const bucket = hash_bucket(r->key);
    const uint32_t check = static_cast<uint32_t>(r->key);
    int best = 0, best_depth = BelowEveryDepth, value = -MateValue;
    for (int i = 0; i < HashBucketSize; i++) {
        const HashEntry e = probe_entry(bucket[i]);
        if (e.check == check && e.move && e.low_depth > best_depth) {
            best = e.move;
            best_depth = e.low_depth;
            value = e.low;
        }
    }
    const PvSlot* const window = pv_window(r->key);
    for (int i = 0; i < HashBucketSize; i++) {
        const PvEntry e = read_entry(window[i]);
        if (e.check != check) continue;
        if (e.depth >= best_depth && e.move != 0) {
            best = e.move;
            value = e.value;
        }
        break;
    }

    uint32_t* end = side_in_check() ? gen_evasions(r->moves)
                                    : gen_quiets(gen_captures(Board.bb[r->turn ^ 1], r->moves), QuietHistory);
    const int mover = r->turn;
    // The easy-move test's window stays within the scores the tables can hold.
    const int easy_beta = std::min(EasyMoveMargin + 1 - value, MateValue);
    uint32_t* out = r->moves;
    for (uint32_t* p = r->moves; p < end; p++) {
        const int m = entry_move(*p);
        if (!among_searchmoves(limits, m) || !tablebase_keeps_root_move(m)) continue;
        do_move(m);
        evaluate();
        if (!(current_record->att[current_record->turn] & Board.bb[mover | WhiteKing])) {
            *out++ = static_cast<uint32_t>(m);
            if (m != best && root.easy_move) {
                const int v = -q_search(easy_beta, QuiescenceDepth, ProbeHash);
                if (v >= value - EasyMoveMargin) root.easy_move = 0;
            }
        }
        undo_move(m);
    }
    *out = 0;
    bool best_listed = false;
    for (uint32_t* p = r->moves; p < out; p++)
        if (static_cast<int>(*p) == best) {
            std::swap(*p, r->moves[0]);
            root.best_move = best;
            best_listed = true;
            break;
        }
    // Only a move of the list can be easy: the tables' move may be one that
    // go searchmoves leaves out, and the moves were then measured against it.
    if (!best_listed) root.easy_move = 0;
    return out;
}
