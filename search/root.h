// The root of a search: its state, the root move list and the root searches.
#pragma once

#include <csetjmp>
#include <cstdint>

#include "board/board.h"
#include "search/search.h"
#include "search/types.h"

// What the search knows of the move it would play: the depth and the score
// (or the bound) it was found with, for the line that goes with the report
// when the last line shown starts with another move.
struct BestMoveNote {
    int move;
    int depth;
    int score;
    ScoreBound bound;
};

// The state of this thread's root search, and what the time tests read of
// it.  The flags are 0 or 1.
struct RootSearch {
    int best_move;          // the move an abandoned search plays
    int easy_move;          // every other root move's quiescence score stays far below the hash move's
    int best_stable;        // the best move has stayed first throughout the iteration
    int best_changed;       // the best move has changed in an iteration from six plies on
    int score_dropped;      // the last iteration's score fell well below the one before
    int last_depth;         // the internal depth of the last completed iteration (NoLastDepth: none)
    int iteration_time;     // ms from the go command to the end of that iteration
    int lines;              // principal variations shown: the limits', or a MultiPV change's since
    BestMoveNote note;      // of the move the search would play
    int32_t history_count;  // history_count at the start, restored after a jump
    PositionRecord backup;  // the root record and the board at the start, restored after a jump
    BoardState board_backup;
    jmp_buf jump;  // the abandoning jump back to the start of the search
};
extern THREAD_LOCAL RootSearch root;

inline void note_best_move(int move, int depth, int score, ScoreBound bound) {
    root.note = {move, depth, score, bound};
}

// An internal depth as the plies of the iteration.
inline int reported_depth(int depth) { return (depth - QuiescenceDepth) / OnePly; }

// Iterations run while their internal depth is below this: up to the depth
// the limits give, or DefaultDepth.
inline int depth_limit(const SearchLimits& limits) { return plies(limits.depth ? limits.depth : DefaultDepth) + 1; }

// The root move list: the legal moves of the root (those of go searchmoves
// only), the best move the tables know first; root.easy_move cleared unless
// that move is easy.
uint32_t* build_root_list(const SearchLimits& limits);

// The MultiPV lines: every root move with its score, the shown lines first.
constexpr int MultiPVListSize = 256;
extern uint32_t MultiPVList[MultiPVListSize];

// The root searches: of the single line, with a window; and of `lines`
// principal variations, exact.
int search_root(int alpha, int beta, int depth);
int search_multipv(int depth, int lines);
