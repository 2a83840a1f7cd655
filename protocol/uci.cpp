// Program entry, the UCI command loop and the options.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "board/board.h"
#include "eval/eval.h"
#include "movegen/movegen.h"
#include "platform/platform.h"
#include "protocol/protocol.h"
#include "search/search.h"

char input_line[InputLineSize];
int ponder_option;
int multipv = 1;
int searching;

namespace {

// A search or the benchmark is running: commands that would change the
// position, the table or the search are ignored.
bool busy() { return searching || benchmark_running; }

bool line_is(const char* line, const char* command) { return std::strcmp(line, command) == 0; }

bool line_starts(const char* line, const char* command) {
    return std::strncmp(line, command, std::strlen(command)) == 0;
}

// Decimal integer with optional leading white space and sign, stopping at the
// first non-digit; 0 without digits.  Saturates instead of overflowing.
int read_number(const char* p) {
    while (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r' || *p == '\f' || *p == '\v') p++;
    bool negative = false;
    if (*p == '+' || *p == '-') negative = *p++ == '-';
    int64_t value = 0;
    while (*p >= '0' && *p <= '9') {
        value = value * 10 + (*p++ - '0');
        if (value > 0x7FFFFFFF) value = 0x80000000LL;
    }
    if (negative) value = -value;
    if (value > 0x7FFFFFFF) value = 0x7FFFFFFF;
    return static_cast<int>(value);
}

// setoption: every token is examined; the value is read at a fixed distance
// from the start of the option name ("Hash value 64").
void setoption_command(const char* line) {
    const int length = static_cast<int>(std::strlen(line));
    const char* p = line;
    while (*p && *p != ' ') p++;  // the command word
    for (;;) {
        while (*p == ' ') p++;
        if (!*p) break;
        const int at = static_cast<int>(p - line);
        auto value_text = [&](int distance) -> const char* { return at + distance < length ? p + distance : ""; };
        if (line_starts(p, "Hash")) {
            if (!busy()) set_hash_size(read_number(value_text(11)));
        } else if (line_starts(p, "MultiPV")) {
            multipv = read_number(value_text(14));
            if (searching) search_stop = 1;
        } else if (line_starts(p, "Ponder")) {
            ponder_option = *value_text(13) == 't' ? 1 : 0;
        }
        while (*p && *p != ' ') p++;
    }
}

// ponderhit: the clock applies from now on, and the move is played at once
// when the time the search has already used says so.
void ponderhit_command() {
    search_untimed = 0;
    search_pondering = 0;
    if (ponderhit_ends_search()) search_stop = 1;
}

// stop and ponderhit after a search that waits for them: its report.
void report_if_waiting() {
    if (!benchmark_running) report_waiting_search();
}

}  // namespace

int parse_number(const char* text) { return read_number(text); }

void set_hash_size(int megabytes) {
#ifdef BRISEL_FUZZ
    if (megabytes > FuzzHashMB) megabytes = FuzzHashMB;
#endif
    const HashSize size = resize_hash(megabytes);
    for (int m = size.asked; m > size.taken; m /= 2)
        std::printf("info string not enough memory for a Hash table of %d MB\n", m);
    std::fflush(stdout);
    if (size.taken == 0) {
        std::fprintf(stderr, "no memory for the transposition table\n");
        std::exit(1);
    }
}

void engine_exit(int status) { end_process(status); }

void engine_init(int hash_megabytes) {
    date = 1;
    ponder_option = 0;
    set_hash_size(hash_megabytes);
    std::memset(PositionStack, 0, sizeof PositionStack);
    advise_large_pages(PVHash, sizeof PVHash);
    advise_large_pages(PawnHash, sizeof PawnHash);
    advise_large_pages(MaterialTable, sizeof MaterialTable);
    init_tables();
    init_keys();
    init_material();
    new_game();
}

void execute_command(char* line) {
    if (line_is(line, "uci")) {
        std::printf(
            "id name Brisel 1.0a\n"
            "id author Tolvane\n"
            "option name Hash type spin min 4 max 1024 default 64\n"
            "option name Ponder type check default false\n"
            "option name MultiPV type spin min 1 max 64 default 1\n"
            "uciok\n");
        std::fflush(stdout);
        if (!busy()) new_game();
    } else if (line_is(line, "ucinewgame")) {
        if (!busy()) new_game();
    } else if (line_is(line, "isready")) {
        std::printf("readyok\n");
        std::fflush(stdout);
    } else if (line_starts(line, "position")) {
        if (!busy()) position_command();
    } else if (line_starts(line, "go")) {
        if (!busy()) go_command();
    } else if (line_starts(line, "setoption")) {
        setoption_command(line);
    } else if (line_is(line, "stop")) {
        if (searching)
            search_stop = 1;
        else
            report_if_waiting();
    } else if (line_is(line, "ponderhit")) {
        if (searching)
            ponderhit_command();
        else
            report_if_waiting();
    } else if (line_is(line, "quit")) {
        engine_exit(0);
    } else if (line_starts(line, "bench")) {
        if (!busy()) benchmark();
    } else if (line_starts(line, "perft")) {
        if (!busy()) perft_command();
    } else if (line_is(line, "eval")) {
        if (!busy()) eval_command();
    }
}

void read_command() {
    if (read_line(input_line, InputLineSize) < 0) {
        // The end of input ends the program, after the report of a search
        // that was waiting for the interface.
        if (!benchmark_running) report_waiting_search();
        engine_exit(0);
    }
    execute_command(input_line);
}

void engine_main() {
    std::signal(SIGPIPE, SIG_IGN);  // a closed pipe shows up as end of input
    engine_init();
    std::atexit(free_hash);
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    std::fflush(stdout);
    init_input();
    std::printf("Brisel 1.0a\n\n");
    for (;;) read_command();
}
