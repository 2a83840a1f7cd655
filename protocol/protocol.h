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
extern int multipv_option;  // lines shown (the limits' multipv of the next go)
extern int move_overhead;   // ms taken off the clock of every move
extern int threads_option;  // search threads asked for
// The level asked for: UCI_Elo when UCI_LimitStrength is on, else Skill Level.
extern int skill_level_option;
extern int limit_strength_option;
extern int uci_elo_option;
StrengthLimit playing_strength();
// The search threads asked for, made where they differ from those running.
void apply_threads_option();
// SyzygyPath as last set ("<empty>" for none); set during a search or the
// benchmark, it is opened with the options below once that has ended.
extern char syzygy_path[InputLineSize];
void apply_syzygy_path();
// The tablebase options as a fresh engine has them, and no table open.
void reset_tablebase_options();
// Hash, Clear Hash, Threads, UCI_Chess960 and SyzygyPath set while a search
// or the benchmark runs: applied once it has ended (the running one keeps
// its tables, threads and notation), in that order.
void apply_deferred_options();
// Forgets them (a reset of the whole engine).
void drop_deferred_options();
// debug on: every report of a search starts with a line per thread, its
// completed iterations and its moves.
extern bool debug_mode;
extern int searching;          // a search started by go is running
extern int benchmark_running;  // the bench command is running
// A search or the benchmark is running: commands that would change the
// position, the tables or the search are ignored.
bool engine_busy();

// The program: with no argument start-up and the endless command loop; with
// "bench [depth]" the benchmark; --help and --version.  Never returns.
[[noreturn]] void engine_main(int argc, char** argv);
void read_command();
// Executes one line as read_command does after reading it.
void execute_command(char* line);

// ---------------------------------------------------------------------------
// Command text
// ---------------------------------------------------------------------------

// Makes the white space of a line uniform: every run of spaces, tabs and the
// like becomes one space, and none is left at either end.
void normalize_line(char* line);

// A word of a line (not terminated: length characters from text).
struct Token {
    const char* text;
    int length;
};
// The next space-separated token from p on; false at the end of the line.
bool next_token(const char*& p, Token& token);
bool token_is(const Token& token, const char* word);
bool token_is_nocase(const Token& token, const char* word);
bool words_equal_nocase(const char* a, const char* b);
// The token as a decimal integer: an optional sign and digits, nothing else.
// Values beyond 2^62 in size saturate.  False when it is not a number.
bool parse_integer(const Token& token, int64_t* value);
// The token as a string of at most cap - 1 characters.
void copy_token(const Token& token, char* out, int cap);
// The same, with anything unprintable shown as '?', for messages.
void printable_copy(const Token& token, char* out, int cap);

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
constexpr int FuzzMaxThreads = 4;
#endif

// The identification in the reply to uci and in the banner.
constexpr const char* EngineName = "Brisel 1.0a";
constexpr const char* EngineAuthor = "Tolvane";

// The line of the reply to uci in a build without the tablebase library.
constexpr const char* NoTablebasesNote =
    "info string Syzygy tablebases: not in this build (compiled without the Fathom sources)";

// The options' lines of the reply to uci, and setoption (the text after the word).
void print_option_lines();
void setoption_command(const char* args);

// Start-up steps before the command loop: the Hash table, tables, keys,
// material table and the first new game.  The tests start with a small table.
void engine_init(int hash_megabytes = 64);
// setoption name Hash: the new table; when the memory for it is not there, a
// line that says so and the size the table keeps.
void set_hash_size(int megabytes);

// ---------------------------------------------------------------------------
// Notation and the position command
// ---------------------------------------------------------------------------

int move_from_text(const char* text);
void move_to_text(int move, char* buffer);
// position [startpos | fen <FEN>] [moves <move> ...], the text after the word.
void position_command(const char* args);

// ---------------------------------------------------------------------------
// Go command and time allocation
// ---------------------------------------------------------------------------

// Budgets of the clock parameters, as go computes them.
struct TimeBudget {
    int soft_limit;
    int hard_limit;
};
TimeBudget time_budget(int time, int inc, int movestogo, int ponder);

// The limits of a go line (the text after the word) for the current
// position, and whether it asks to ponder; refusals are printed.
void read_go(const char* args, SearchLimits& limits, bool& ponder);
// go [parameters]: the search, which returns when it has ended.
void go_command(const char* args);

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

// The depth of the UCI bench command without one, and of "brisel bench" on
// the command line without one: long enough there for a steady speed
// figure, and its node count the engine's signature.
constexpr int BenchDepth = 5;
constexpr int CommandLineBenchDepth = 10;
// The depth of a bench command from the text after the word: 5 to 32,
// default_depth when none is given; -1 when the text is not a depth.
// *clamped tells whether a number was brought into the range.
int bench_depth(const char* args, int default_depth, bool* clamped);
// The benchmark at the depth of args, or at default_depth.
void benchmark(const char* args, int default_depth);
// "perft <depth>": one line per root move, an empty line, the total.
void perft_command(const char* args);
// "eval": the static evaluation of the current position, term by term.
void eval_command();
