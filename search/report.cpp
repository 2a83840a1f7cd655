// What a search reports, through the hooks its caller supplied: the start of
// each root search, the root move being searched, principal variations
// rebuilt from the hash tables, and the best move with the move to ponder on.
// The walks of the principal variation write into Hash, so they run exactly
// when a line is reported.
#include <cstring>

#include "board/board.h"
#include "movegen/movegen.h"
#include "search/search.h"

namespace {

const SearchHooks* hooks;

}  // namespace

void use_hooks(const SearchHooks& h) { hooks = &h; }

void report_poll() { hooks->poll(); }

void report_depth(int depth) { hooks->iteration(depth); }

void report_current_move(int move, int place) { hooks->current_move(move, place); }

void report_line(int depth, int beta, int score) {
    // The greatest ply reached: the records after the root with a key, up to
    // the first without.
    int seldepth = 0;
    for (int i = 1; i < LastStackIndex && PositionStack[i].key != 0; i++) seldepth++;
    pv_capacity = 64;
    pv_count = 0;
    walk_pv();
    // A deeper bound of the root without a move can outlive the root search's
    // own store, and the walk then finds nothing: the line still names the
    // move the search found, as a "pv" without moves is no line at all.
    if (PVLine[0] == 0 && best_move != 0) {
        PVLine[0] = static_cast<uint16_t>(best_move);
        PVLine[1] = 0;
    }
    const SearchLine line = {0, depth, seldepth, score, score >= beta, nodes, PVLine};
    hooks->line(line);
}

void report_multipv(int depth, int current_index) {
    for (int i = 0; i < search_limits.multipv && i < MultiPVListSize && MultiPVList[i] != 0; i++) {
        const int m = MultiPVList[i] & 0xFFFF;
        const int s = static_cast<int16_t>(MultiPVList[i] >> 16);
        std::memset(PVLine, 0, sizeof PVLine);
        pv_capacity = 63;
        pv_count = 0;
        do_move(m);
        walk_pv();
        undo_move(m);
        for (int j = pv_count; j >= 0; j--) PVLine[j + 1] = PVLine[j];
        PVLine[0] = static_cast<uint16_t>(m);
        // Lines after the one just searched keep the previous iteration's score.
        const SearchLine line = {i + 1, i <= current_index ? depth : depth - 1, 0, s, false, nodes, PVLine};
        hooks->line(line);
    }
}

void report_best_move() {
    const uint64_t searched = nodes;  // the moves made to find the ponder move are not counted
    current = PositionStack;
    int ponder = 0;
    if (best_move != 0) {
        do_move(best_move);
        pv_capacity = 1;
        pv_count = 0;
        walk_pv();
        ponder = PVLine[0];
        if (ponder != 0 && !is_legal(ponder)) ponder = 0;
        undo_move(best_move);
    }
    hooks->best_move(best_move, ponder, searched);
}
