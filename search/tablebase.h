// Syzygy endgame tablebases inside the search (search/tablebase.cpp; what
// the protocol uses is in search/search.h): the ranking of the root moves by
// the tables' distance to a zeroing move, the win/draw/loss probe of the
// search nodes, the scores of the tables' verdicts and the count of probes.
// The root is ranked only while no search runs; the probes of the search
// are safe from every thread.
#pragma once

#include <cstdint>

#include "board/board.h"
#include "search/search.h"
#include "search/types.h"

// The score of a win the tables know: above every evaluation, below every
// mate.  A win found at ply p scores TbWinValue - p (a loss the negative),
// so that the nearer one is preferred; at the root it is TbWinValue.
constexpr int TbWinValue = 20000;
static_assert(TbWinValue + StackSize < MateScore - StackSize, "table wins lie below the mate scores");

// The tables' verdict on the current position: wdl from the side to move's
// view, -2 loss, -1 loss saved by the fifty-move rule, 0 draw, 1 win spoilt
// by the rule, 2 win (with the position's own fifty-move counter), and dtz,
// the plies to the next capture or pawn move (or mate) with best play.
// found is false where the tables do not cover the position (too many
// pieces, a castling right, no table).  search_wdl is the verdict of the
// search's probe, which the library gives only with the counter at 0.
// While no search runs.
struct TablebaseVerdict {
    bool found;
    int wdl;
    int dtz;
    bool search_found;
    int search_wdl;
};
TablebaseVerdict probe_tablebases();

// A search begins: the root moves are ranked when the tables cover the
// root, and the search's probes are set up.  The benchmark searches with no
// probe at all (end_tablebase_probes).
void start_tablebase_search(const SearchLimits& limits);
void end_tablebase_probes();
// The root moves the search may play: those that keep the tables' best
// result (every move when the root is not ranked).
bool tablebase_keeps_root_move(int move);
// A root score as reported: where the tables ranked the root, their verdict
// (the search's own score when it is a mate), and the bound exact.
void tablebase_root_score(int* score, ScoreBound* bound);
// Positions probed in the current search by all threads (root included).
uint64_t tablebase_hits();

// The probe of the principal-variation and zero-window searches, for a
// legal position with the window (alpha, beta): true when the tables' bound
// decides the node, with its value in *result; the bound goes into Hash.
// Otherwise a bound within the window narrows it: a win raises alpha to its
// score, a loss lowers beta.  Only where tablebase_probe_pieces is not 0
// (the search probes).
extern int tablebase_probe_pieces;
bool tablebase_cuts(int& alpha, int& beta, int depth, int* result);
inline bool tablebase_cuts(int beta, int depth, int* result) {
    int alpha = beta - 1;
    return tablebase_cuts(alpha, beta, depth, result);
}
