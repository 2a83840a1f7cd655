// Syzygy endgame tablebases (search/tablebase.cpp, over the Fathom probing
// library): the tables of a path, the ranking of the root moves by the
// tables' distance to a zeroing move, and the win/draw/loss probes of the
// search.  Tables are opened, the settings changed and the root ranked only
// while no search runs; the probes of the search are safe from every thread.
// In a build without the library every call finds no table.
#pragma once

#include <cstdint>

#include "search/search.h"

// The score of a win the tables know: above every evaluation, below every
// mate.  A win found at ply p scores TbWinValue - p (a loss the negative),
// so that the nearer one is preferred; at the root it is TbWinValue.
constexpr int TbWinValue = 20000;
static_assert(TbWinValue + StackSize < MateScore - StackSize, "table wins lie below the mate scores");

// What the options set (protocol/options.cpp), read by the next search.
struct TablebaseSettings {
    int probe_depth;  // plies: the search probes nodes of at least this depth
    int probe_limit;  // pieces: positions with more are not probed
    bool rule50;      // a win or loss beyond the fifty-move rule counts as a draw
};
constexpr int DefaultProbeDepth = 1;
constexpr int MaxProbeDepth = 100;
constexpr int DefaultProbeLimit = 7;
constexpr int MaxProbeLimit = 7;
extern TablebaseSettings tablebase_settings;

// True when the build holds the probing library.
bool tablebases_in_build();

// What a path holds: the WDL tables found (each with or without its DTZ
// table) and the greatest piece count among them.
struct TablebaseFiles {
    int wdl;
    int dtz;
    int largest;
};
// Opens the tables of a list of folders (separated by ':', on Windows by
// ';'); "" or "<empty>" closes them.  A path without a table, or one refused
// (more than 64 folders, a folder name of 4096 characters or more), leaves
// the tables in use as they are.  Any number of times, while no search runs.
enum TablebaseOutcome : int { TablebasesOpened, TablebasesClosed, TablebasesNotFound, TablebasesRefused };
struct TablebasePath {
    TablebaseOutcome outcome;
    TablebaseFiles found;  // opened: the tables now in use
    const char* refusal;   // refused: why
};
TablebasePath open_tablebases(const char* path);
// The tables in use (0 tables, largest 0 without).
TablebaseFiles tablebases_in_use();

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

// A search begins (iterate): the root moves are ranked when the tables
// cover the root, and the search's probes are set up.  bench searches with
// no probe at all (end_tablebase_probes).
void start_tablebase_search();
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
