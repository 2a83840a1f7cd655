// Protocol subsystem: program entry and the UCI command loop, move notation
// and the position command, the go command with time allocation, input
// polling during a search, search output and the benchmark.
#pragma once

#include <cstddef>
#include <cstdint>

#include "board/board.h"

// ---------------------------------------------------------------------------
// Entry and command loop
// ---------------------------------------------------------------------------

constexpr int InputLineSize = 65536;  // a line of up to 65535 characters

extern char input_line[InputLineSize];
extern int stdin_is_console;
extern int ponder_option;
extern int multipv;
extern int stop;

// Start-up and the endless command loop; never returns.
[[noreturn]] void engine_main();
void read_command();
// Executes one line as read_command does after reading it.
void execute_command(char* line);

// Decimal integer with optional leading white space and sign; 0 without
// digits; saturates at the 32-bit range.
int parse_number(const char* text);

// Ends the process (quit, end of input) with the given status.  Part of the
// platform layer (protocol/input.cpp), which the fuzz build replaces.
[[noreturn]] void engine_exit(int status);

#ifdef BRISEL_FUZZ
// The fuzz build (tests/fuzz) runs thousands of sessions a second, so every
// command must stay short: the benchmark, perft and the Hash table are capped
// here and in no other build.  Searches started by go are bounded by the fuzz
// input layer, which sends "stop" once a search has made enough moves.
constexpr int FuzzBenchDepth = 1;
constexpr int FuzzPerftDepth = 3;
constexpr int FuzzHashMB = 4;
#endif

// Start-up steps before the command loop: the Hash table, tables, keys,
// material table and the first new game.  The tests start with a small table.
void engine_init(int hash_megabytes = 64);

// ---------------------------------------------------------------------------
// Notation and the position command
// ---------------------------------------------------------------------------

int move_from_text(const char* text);
void move_to_text(int move, char* buffer);
void position_command();

// ---------------------------------------------------------------------------
// Go command and time allocation
// ---------------------------------------------------------------------------

extern int soft_limit;
extern int hard_limit;
extern int infinite;
extern uint32_t start_time;
extern uint32_t last_info_time;
extern int movetime_search;  // go movetime: only the hard limit (the move time) applies
extern uint64_t node_limit;  // go nodes: the search ends once nodes reaches it; 0 = none
extern int ponder_search;    // go ponder until ponderhit: the node limit waits, like the clock

// Budgets of the clock parameters, as go computes them.
struct TimeBudget {
    int soft_limit;
    int hard_limit;
};
TimeBudget time_budget(int time, int inc, int movestogo, int ponder);

void go_command();

// ---------------------------------------------------------------------------
// Input polling and the clock (the platform layer)
// ---------------------------------------------------------------------------

void init_input();
// Reads one line of at most cap - 1 characters into buffer, without the LF.
// Returns the length, or -1 at end of input (a last line without LF included).
int read_line(char* buffer, int cap);
// True when a complete line is buffered or the input has unread bytes (or is
// closed, so that the next read meets the end of input).
bool input_pending();
// Milliseconds of a monotonic clock, wrapping at 32 bits.
uint32_t now_ms();

// Asks for large (2 MB) pages behind the big tables, which spares their
// lookups most address-translation misses; a hint only.
constexpr size_t LargePageSize = size_t(2) << 20;
void advise_large_pages(void* block, size_t bytes);

void check_input(int in_search);

// ---------------------------------------------------------------------------
// Search output
// ---------------------------------------------------------------------------

constexpr int PVTextSize = 64 * 6 + 1;

extern char pv_text[PVTextSize];
extern char aux_text[16];
extern char pending_info[64];

// The root position of the last search started by go, so that a report
// given while idle never plays a move on a position it does not belong to.
extern uint64_t search_root_key;
extern int search_root_valid;

void report_best_move();
void print_info(int depth, int beta, int score);
void print_multipv(int depth, int current_index);

// ---------------------------------------------------------------------------
// Benchmark
// ---------------------------------------------------------------------------

extern int benchmark_running;
// The depth of a bench line: the number right after "bench ", 5 to 32.
int bench_depth(const char* line);
void benchmark();
