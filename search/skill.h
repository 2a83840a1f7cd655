// The search's side of a playing level below full strength (the level and
// its limits are in search/search.h): the candidates of the last complete
// MultiPV iteration, the budget of moves, and the choice of the move played.
#pragma once

#include "search/search.h"

// The lines a search at the level searches when MultiPV asks for multipv.
int lines_of_level(const StrengthLimit& strength, int multipv);
// A search starts: no candidates yet.
void forget_candidates();
// A MultiPV iteration of this depth (plies) is complete: its lines are the
// candidates.
void keep_candidates(int depth);
// The budget of moves of the level is spent (never before the first
// iteration is complete).
bool strength_nodes_spent();
// The search has ended: root.best_move becomes the candidate the level plays
// (the best move found stays where no iteration was complete), before any
// report, also one given later.
void choose_played_move();
