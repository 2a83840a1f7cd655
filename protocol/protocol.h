// Protocol subsystem: program entry and the UCI command loop, move notation
// and the position command, the go command with time allocation, input
// polling during a search, search output and the benchmark.
#pragma once

#include <cstddef>
#include <cstdint>

#include "board/board.h"
#include "search/search.h"

// ---------------------------------------------------------------------------
// Entry and command loop
// ---------------------------------------------------------------------------

constexpr int InputLineSize = 65536;  // a line of up to 65535 characters

extern char input_line[InputLineSize];
extern int ponder_option;
extern int multipv;
extern int searching;          // a search started by go is running
extern int benchmark_running;  // the bench command is running

// Start-up and the endless command loop; never returns.
[[noreturn]] void engine_main();
void read_command();
// Executes one line as read_command does after reading it.
void execute_command(char* line);

// Decimal integer with optional leading white space and sign; 0 without
// digits; saturates at the 32-bit range.
int parse_number(const char* text);

// Ends the process (quit, end of input) with the given status.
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
// setoption name Hash: the new table, with a line when it is smaller than asked.
void set_hash_size(int megabytes);

// ---------------------------------------------------------------------------
// Notation and the position command
// ---------------------------------------------------------------------------

int move_from_text(const char* text);
void move_to_text(int move, char* buffer);
void position_command();

// ---------------------------------------------------------------------------
// Go command and time allocation
// ---------------------------------------------------------------------------

// Budgets of the clock parameters, as go computes them.
struct TimeBudget {
    int soft_limit;
    int hard_limit;
};
TimeBudget time_budget(int time, int inc, int movestogo, int ponder);

void go_command();

// ---------------------------------------------------------------------------
// The search's hooks: its output lines and its input poll
// ---------------------------------------------------------------------------

constexpr int PVTextSize = 64 * 6 + 1;

extern char pv_text[PVTextSize];
extern char aux_text[16];
extern char pending_info[64];

// The hooks of a search started by go.
extern const SearchHooks UciHooks;
// Called by go as its search starts, at the clock reading now.
void start_polling(uint32_t now);
// The poll of a search started by go: executes the waiting lines until one
// ends the search, and prints the current-move line after the first five
// seconds at most once a second.
void poll_commands();

// ---------------------------------------------------------------------------
// Commands for users and tests: bench, perft, eval
// ---------------------------------------------------------------------------

// The depth of a bench line: the number right after "bench ", 5 to 32.
int bench_depth(const char* line);
void benchmark();
// "perft <depth>": one line per root move, an empty line, the total.
void perft_command();
// "eval": the static evaluation of the current position, term by term.
void eval_command();
