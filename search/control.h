// Control of a running search: what commands may change while it runs, its
// polls, and every time test.
#pragma once

#include <cstdint>

#include "board/board.h"
#include "search/search.h"
#include "search/types.h"

// The state of the running search that commands change through the verbs of
// search/search.h (they arrive through its poll) and that the polls read.
// Written by the main thread only; the helpers read the limits.
struct SearchControl {
    const SearchLimits* limits;  // the limits the running search was handed; no limits between searches
    uint32_t start_time;         // the clock at its go command, ms: the time of its reports, also after it
    bool stop;                   // the search must end
    bool untimed;                // no time test applies (analysis, pondering, no clock)
    bool pondering;              // limits reached wait for ponderhit
    uint64_t poll_interval;      // the tree polls when its node count has grown by more than this
    int multipv_request;         // lines asked for by a MultiPV change (request_multipv); 0: none
};
extern SearchControl control;

// The tree polls when the node counter has grown by more than the poll
// interval since the last poll: rarely, unless a node limit wants to be met
// closely.
constexpr uint64_t PollInterval = 16384;
constexpr uint64_t NodeLimitPollInterval = 256;
// A helper polls at least this often, so that the main thread, which waits
// for every helper to stop before it answers, waits well under a millisecond.
constexpr uint64_t HelperPollInterval = 1024;
// The node count at the last poll of the tree (search/control.cpp).
extern THREAD_LOCAL uint64_t poll_nodes;

// The control of a search about to start with these limits; and of no search
// (after one, or when a test leaves one).
void start_control(const SearchLimits& limits, bool ponder);
void end_control();
// No time test applies to a search with these limits: an infinite one, or
// one without a clock or a move time.
inline bool untimed_by_limits(const SearchLimits& limits) {
    return limits.infinite || !(limits.clock || limits.fixed_time);
}

// The polls of a running search (in_search 1 from the tree, 0 between
// iterations): the waiting commands, the node limit and the time tests.  Does
// not return when the search must end.
void poll_search(int in_search);
// True when the search abandoned last ended by a limit (nodes, time), false
// when a command ended it.
bool stopped_by_limit();
// The time the running (or the last) search has taken since its go command, ms.
int search_elapsed_ms();
// The time test that ponderhit makes with the time the search has used:
// true when the move should be played at once.
bool ponderhit_ends_search();
// The answer the previous search may already have given (the root looks it
// up in PVHash): never for a search with a fixed move time, with
// searchmoves (the entry's move may be one that is left out) or at a
// weakened level (it chooses its own move), and only in the time test of
// previous_search_answers.
// forget_previous_search: there is no previous search to build on.
constexpr int NoLastDepth = plies(DefaultDepth + 1);  // root.last_depth with no previous search
constexpr int PreviousAnswerDepthLag = 4 * OnePly;
bool previous_search_may_answer();
bool previous_search_answers(int stored_depth);
void forget_previous_search();
