// The root of a search: its state, the root move list and the root searches.
#pragma once

#include <csetjmp>
#include <cstdint>

#include "board/board.h"
#include "search/search.h"
#include "search/types.h"

constexpr int MultiPVListSize = 256;

extern THREAD_LOCAL int best_move;
extern THREAD_LOCAL int easy_move;
extern THREAD_LOCAL int best_stable;
extern THREAD_LOCAL int best_changed;
extern THREAD_LOCAL int score_dropped;
extern THREAD_LOCAL int last_depth;
extern THREAD_LOCAL int iteration_time;
extern THREAD_LOCAL jmp_buf search_jump;
extern THREAD_LOCAL PositionRecord RootBackup;
extern THREAD_LOCAL BoardState BoardBackup;
extern uint32_t MultiPVList[MultiPVListSize];

uint32_t* build_root_list();
int search_root(int alpha, int beta, int depth);
int search_multipv(int depth);

// What the search knows of the move it would play: the depth and the score
// (or the bound) it was found with, for the line that goes with the report
// when the last line shown starts with another move.
struct BestMoveNote {
    int move;
    int depth;
    int score;
    ScoreBound bound;
};
extern THREAD_LOCAL BestMoveNote best_note;
inline void note_best_move(int move, int depth, int score, ScoreBound bound) {
    best_note = {move, depth, score, bound};
}

// An internal depth as the plies of the iteration.
inline int reported_depth(int depth) { return (depth - QuiescenceDepth) / OnePly; }
