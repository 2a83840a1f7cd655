// What a search reports, through the hooks its caller supplied, and the walk
// that rebuilds a principal variation from the tables for it.
#pragma once

#include <cstdint>

#include "search/search.h"

// The reports and polls of a search (search/report.cpp): the current hooks.
void use_hooks(const SearchHooks& hooks);
// A search starts: nothing reported yet.
void start_reports();
void report_poll();
void report_depth(int depth);
void report_current_move(int move, int place);
void report_line(int depth, int beta, int score);
// The MultiPV lines after a root move was searched; shown at once or kept
// for show_multipv_block at the end of the iteration.
void report_multipv(int depth, int current_index, bool show);
void show_multipv_block();
// The report of the last search: its best move and the move to ponder on.
void report_best_move();

// The walk of a principal variation writes at most PVWalkMoves moves into
// PVLine (one fewer after a root move placed in front of them); pv_capacity
// is the limit of the next walk.
constexpr int PVWalkMoves = 64;
constexpr int PVLineSize = PVWalkMoves + 1;
extern uint16_t PVLine[PVLineSize];
extern int pv_capacity;
extern int pv_count;
// Appends the principal variation of the current position to PVLine, from
// both tables; write_back puts the PVHash entries it meets into Hash
// (search/pv_walk.cpp).
void walk_pv(bool write_back = true);
