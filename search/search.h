// The search as the protocol uses it: the limits of a search, the hooks
// through which it reports, the line it reports, the verbs that start, stop
// and steer a search, the benchmark's searches, the threads, a new game, the
// tables' size and clearing, the tablebases.  Everything else of the search
// is internal to it (search/types.h, tt.h, picker.h, history.h, draw.h,
// node.h, root.h, control.h, report.h, threads.h, trace.h, tablebase.h).
#pragma once

#include <cstdint>

#include "board/board.h"
#include "movegen/movegen.h"

// A playing level below full strength (Skill Level, UCI_Elo; the search's
// side is search/skill.cpp): a search that ends at a budget of moves, keeps
// several root lines with exact scores, and plays one of them by a draw
// seeded with the position's key, within a margin of the best that shrinks as
// the level rises.  elo 0 is the engine's full strength: the search and its
// move are the engine's own, and the other fields are unused.
struct StrengthLimit {
    int elo;         // the level on the scale of tests/games/STRENGTH.md
    uint64_t nodes;  // the search ends once all threads together have made this many moves (and one iteration
                     // is complete), pondering or not
    int lines;       // root lines searched with exact scores: the candidates
    int margin;      // a candidate this far (centipawns) or more below the best line is never played
};

// Skill Level: 0 to 19 are weakened levels, 20 is full strength.
constexpr int MinSkillLevel = 0;
constexpr int FullSkillLevel = 20;
// UCI_Elo: the weakened levels from the weakest to the strongest.
constexpr int MinLimitedElo = 1350;
constexpr int MaxLimitedElo = 2000;

// The level of a Skill Level (0 to 20) and of a UCI_Elo (MinLimitedElo to
// MaxLimitedElo); values out of range are brought into it.
StrengthLimit skill_level_strength(int level);
StrengthLimit elo_strength(int elo);

// What the go command asks of one search.  Every limit given applies: the
// search ends at the first one reached.
struct SearchLimits {
    uint32_t start_time;                  // clock reading at the go command, ms
    int depth;                            // plies of the last iteration, 1 to MaxDepth; 0 = none
    bool clock;                           // the clock budgets below apply
    int soft_limit;                       // target time for the move, ms
    int hard_limit;                       // time after which the search is abandoned, ms
    bool fixed_time;                      // a fixed move time: only hard_limit applies, used in full
    uint64_t nodes;                       // the search ends once it has made this many moves; 0 = none
    int mate;                             // the search ends on a mate in this many moves or fewer; 0 = none
    bool infinite;                        // analysis: the report waits for stop, and no time test applies
    int multipv;                          // principal variations to report
    StrengthLimit strength;               // the playing level; elo 0: full strength
    int searchmove_count;                 // 0: every root move
    uint16_t searchmoves[LegalListSize];  // else the root moves to search
};

// The greatest depth a search can be given, in plies: no more than the
// one-byte depth fields of Hash can hold.  Without a depth limit a search
// runs to DefaultDepth plies.
constexpr int MaxDepth = 118;
constexpr int DefaultDepth = 55;

// What a score of a line says: the value, or only a bound on it.
enum ScoreBound : int { BoundExact, BoundLower, BoundUpper };
// A score that is a mate, and the moves to it: n when the side to move mates
// in n, -n when it is mated in n.
bool score_is_mate(int score);
int score_mate_moves(int score);

// One line of a principal variation, as the search reports it.
struct SearchLine {
    int multipv;       // 0: the single-line form; else the line's place, 1 up
    int depth;         // plies
    int seldepth;      // single-line form only
    int score;         // the side to move's view
    ScoreBound bound;  // single-line form only
    uint64_t nodes;
    int time;            // ms since the go command
    int hashfull;        // per mille of Hash written in this search
    const uint16_t* pv;  // 0-terminated, from the root
    uint64_t tbhits;     // positions the threads looked up in the tablebases
};

// The calls a search makes to report and to read commands, supplied by its
// caller; each comes at the moment the search has something to say.
struct SearchHooks {
    void (*iteration)(int depth);                             // a root search of this depth starts
    void (*current_move)(int move, int place);                // a root move is about to be searched
    void (*line)(const SearchLine& line);                     // a principal variation or a bound
    void (*best_move)(int move, int ponder, uint64_t nodes);  // the report; move 0: no legal move
    void (*poll)();                                           // executes the waiting commands
};

// Searches the current position within the limits (pondering when `ponder`
// is set: the limits wait for ponderhit), reporting through the hooks.  The
// search runs in the caller's thread and executes the commands that arrive
// meanwhile through the hooks' poll; start_search returns when it has
// ended, with its report given unless it waits for the interface.
void start_search(const SearchLimits& limits, bool ponder, const SearchHooks& hooks);
// The limits of a search at a playing level: the level, the lines it must
// search to have its candidates (at least the MultiPV shown), and under a
// clock its share of the time budgets.
void limit_strength(SearchLimits& limits, const StrengthLimit& strength);
// The running search ends at its next poll, with its report.
void request_stop();
// The running search has been asked to end.
bool stop_requested();
// MultiPV set during a search that waits for the interface (an analysis, a
// ponder search): the lines shown from the next iteration on, without a
// report.
void request_multipv(int lines);
// ponderhit: the pondering search goes on under its clock and limits, and
// ends at once when the time it has already used says so (or its node limit
// is already reached).
void ponderhit();
// True for a search without an end of its own (infinite, pondering, or
// deeper than it can go): it reports only when the interface asks, with stop
// or ponderhit.
bool search_waits_for_interface();
// The report of a search that ended without it (an infinite or pondering
// search that ran through all its depths, or a root without a legal move
// under analysis): given when the interface asks.  False when no report
// waits.
bool report_waiting_search();
// Forgets a waiting report without giving it (a reset of the whole engine).
void drop_waiting_report();

// The benchmark: searches of one position each, to a fixed depth with the
// full window, with no limit and no clock, that report nothing and poll
// through the hooks.  start_benchmark begins the count of their moves;
// bench_position searches the position on the board to the depth (plies)
// and returns the moves made since the start.
void start_benchmark(const SearchHooks& hooks);
uint64_t bench_position(int depth);

constexpr int DefaultHashMB = 64;
constexpr int MinHashMB = 4;
// The greatest table: on 64-bit systems far more than any machine holds (the
// memory decides), on 32-bit ones what fits beside the program in their
// address space.
#if UINTPTR_MAX > 0xFFFFFFFFu
constexpr int MaxHashMB = 33554432;
#else
constexpr int MaxHashMB = 1024;
#endif

// Allocates the table at start-up or on a size change (megabytes of any
// number, clamped to MinHashMB..MaxHashMB), zero-filled; the same size again
// clears it.  Should the memory for a new size not be there, the table stays
// as it was (at start-up, without one, smaller tables are tried).  Returns the
// size asked for (after clamping) and the size the table has: 0 when there
// is none at all.
struct HashSize {
    int asked;
    int taken;
};
HashSize resize_hash(int megabytes);
void free_hash();
// Once at start-up: the first search's date, and large pages for PVHash
// where the system has them.
void prepare_search_tables();

constexpr int MaxThreads = 256;

// Sets the number of search threads (the main thread and its helpers), 1 to
// MaxThreads, while no search runs; false when the memory for all of them
// was not there (as many as it allowed are made).
bool set_search_threads(int threads);
int search_threads();
// Stops and ends the helpers (at the end of the program).
void end_search_threads();
// What each thread did in the search last reported, thread 0 the main thread
// and 1 up the helpers: the iterations it completed and the moves it made
// (the main thread's as the report counted them).  Each thread's own record,
// kept apart from the count the reports give, so that the two can be checked
// against each other (debug on).
struct ThreadFigures {
    int iterations;
    uint64_t nodes;
};
ThreadFigures thread_figures(int thread);

// Syzygy endgame tablebases (search/tablebase.cpp, over the Fathom probing
// library): the tables the search reads, and the settings of its probes.
// The tables are opened and the settings read by the next search only while
// no search runs.  In a build without the library no table is ever found.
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

// A new game: clears Hash (every thread clearing a part) and the search
// history, and sets up the start position.
void new_game();
// Everything the search has learnt (both hash tables, the pawn hash, the
// history, the killers), as in a fresh engine; the position stays.
void clear_search_tables();
