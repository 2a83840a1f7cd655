// Control of a running search: what commands may change while it runs, its
// polls, and every time test.
#pragma once

#include <cstdint>

#include "board/board.h"
#include "search/search.h"
#include "search/types.h"

// What commands may change while the search runs (they arrive through the
// poll): set by the go command, read by the search between its moves.
extern SearchLimits search_limits;  // of the running (or the last) search
extern int search_stop;             // the running search must end
extern int search_untimed;          // no time test applies (analysis, pondering, no clock)
extern int search_pondering;        // pondering: limits reached wait for ponderhit

// The node count at the last poll of the tree (search/control.cpp).
extern THREAD_LOCAL uint64_t poll_nodes;

// The polls of a running search (in_search 1 from the tree, 0 between
// iterations): the waiting commands, the node limit and the time tests.  Does
// not return when the search must end.
void poll_search(int in_search);
// True when the search abandoned last ended by a limit (nodes, time), false
// when a command ended it.
bool stopped_by_limit();
// The tree polls when the node counter has grown by more than this since the
// last poll: rarely, unless a node limit wants to be met closely.
constexpr uint64_t PollInterval = 16384;
constexpr uint64_t NodeLimitPollInterval = 256;
extern uint64_t poll_interval;
// The time the running (or the last) search has taken since its go command, ms.
int search_elapsed_ms();
// The time test that ponderhit makes with the time the search has used:
// true when the move should be played at once.
bool ponderhit_ends_search();
// The answer the previous search may already have given (root.cpp looks it
// up in PVHash): not after a search with a fixed move time or searchmoves,
// and only in the time test of previous_search_answers.
// forget_previous_search: there is no previous search to build on.
constexpr int NoLastDepth = 128;  // last_depth with no previous search
constexpr int PreviousAnswerDepthLag = 4 * OnePly;
bool previous_search_may_answer();
bool previous_search_answers(int stored_depth);
void forget_previous_search();
