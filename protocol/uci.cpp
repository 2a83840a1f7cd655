// Program entry, the UCI command loop and the options.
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
int searching;
bool debug_mode;

bool engine_busy() { return searching || benchmark_running; }

namespace {

void print_uci_reply() {
    std::printf("id name %s\nid author %s\n", EngineName, EngineAuthor);
    print_option_lines();
    std::printf("uciok\n");
    std::fflush(stdout);
}

// Commands that change the position or start something while a search waits
// for the interface to ask for its report: the search is over, and its one
// bestmove goes out first.
void give_waiting_report() { report_waiting_search(); }

// quit during a search: the search ends with its report, then the program.
bool quit_after_search;

// A search or the benchmark has ended: the program ends when quit came
// meanwhile, else the options set meanwhile apply.
void after_busy_command() {
    if (quit_after_search) {
        quit_after_search = false;
        engine_exit(0);
    }
    apply_deferred_options();
}

void quit_command() {
    if (searching) {
        quit_after_search = true;
        request_stop();
        return;
    }
    // A search that waits for the interface gives its report first.
    if (!benchmark_running) report_waiting_search();
    engine_exit(0);
}

void debug_command(const char* args) {
    if (!std::strcmp(args, "on")) {
        debug_mode = true;
    } else if (!std::strcmp(args, "off")) {
        debug_mode = false;
    } else {
        std::printf("info string debug needs on or off\n");
        std::fflush(stdout);
    }
}

}  // namespace

void set_hash_size(int megabytes) {
#ifdef BRISEL_FUZZ
    if (megabytes > FuzzHashMB) megabytes = FuzzHashMB;
#endif
    const HashSize size = resize_hash(megabytes);
    if (size.taken != size.asked) {
        std::printf("info string not enough memory for a Hash table of %d MB: the table has %d MB\n", size.asked,
                    size.taken);
        std::fflush(stdout);
    }
    if (size.taken == 0) {
        std::fprintf(stderr, "no memory for the transposition table\n");
        std::exit(1);
    }
}

void engine_exit(int status) { end_process(status); }

void engine_init(int hash_megabytes) {
    prepare_search_tables();
    ponder_option = 0;
    set_hash_size(hash_megabytes);
    std::memset(PositionStack, 0, sizeof PositionStack);
    advise_large_pages(PawnHash, sizeof PawnHash);
    advise_large_pages(MaterialTable, sizeof MaterialTable);
    init_tables();
    init_pst();
    init_keys();
    init_material();
    new_game();
}

void execute_command(char* line) {
    normalize_line(line);
    const char* args = line;
    Token command;
    if (!next_token(args, command)) return;  // an empty line
    while (*args == ' ') args++;

    if (token_is(command, "uci")) {
        print_uci_reply();
        if (!engine_busy()) {
            give_waiting_report();
            new_game();
        }
    } else if (token_is(command, "isready")) {
        std::printf("readyok\n");
        std::fflush(stdout);
    } else if (token_is(command, "ucinewgame")) {
        if (!engine_busy()) {
            give_waiting_report();
            new_game();
        }
    } else if (token_is(command, "position")) {
        if (!engine_busy()) {
            give_waiting_report();
            position_command(args);
        }
    } else if (token_is(command, "go")) {
        if (!engine_busy()) {
            give_waiting_report();
            quit_after_search = false;
            go_command(args);
            after_busy_command();
        }
    } else if (token_is(command, "setoption")) {
        setoption_command(args);
    } else if (token_is(command, "stop")) {
        if (searching)
            request_stop();
        else if (!benchmark_running)
            report_waiting_search();
    } else if (token_is(command, "ponderhit")) {
        // The search goes on as the go command without ponder would have it.
        if (searching)
            ponderhit();
        else if (!benchmark_running)
            report_waiting_search();
    } else if (token_is(command, "quit")) {
        quit_command();
    } else if (token_is(command, "bench")) {
        if (!engine_busy()) {
            give_waiting_report();
            benchmark(args, BenchDepth);
            after_busy_command();
        }
    } else if (token_is(command, "perft")) {
        if (!engine_busy()) {
            give_waiting_report();
            perft_command(args);
        }
    } else if (token_is(command, "eval")) {
        if (!engine_busy()) eval_command();
    } else if (token_is(command, "debug")) {
        debug_command(args);
    } else if (token_is(command, "register")) {
        // A UCI command without a use here.
    } else {
        char shown[32];
        printable_copy(command, shown, sizeof shown);
        std::printf("info string unknown command: %s\n", shown);
        std::fflush(stdout);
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

namespace {

const char* const Usage =
    "usage: brisel               speak UCI on standard input and output (what chess\n"
    "                            interfaces and tournament managers start)\n"
    "       brisel bench [depth] run the benchmark (depth 5 to 32, default 10) and exit\n"
    "       brisel --version     print the name and version\n"
    "       brisel --help        print this text\n";

}  // namespace

void engine_main(int argc, char** argv) {
    init_process();  // a closed pipe shows up as end of input
    if (argc > 1) {
        const bool bench = std::strcmp(argv[1], "bench") == 0 && argc <= 3;
        if (!bench) {
            const bool help = argc == 2 && (!std::strcmp(argv[1], "--help") || !std::strcmp(argv[1], "-h"));
            if (argc == 2 && !std::strcmp(argv[1], "--version")) {
                std::printf("%s\n", EngineName);
                end_process(0);
            }
            std::fputs(Usage, help ? stdout : stderr);
            end_process(help ? 0 : 2);
        }
        engine_init();
        std::atexit(free_hash);
        init_input();
        benchmark(argc == 3 ? argv[2] : "", CommandLineBenchDepth);
        end_process(0);
    }
    engine_init();
    std::atexit(free_hash);
    std::atexit(end_search_threads);  // first: the helpers stop before the table goes
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    std::fflush(stdout);
    init_input();
    std::printf("%s\n\n", EngineName);
    for (;;) read_command();
}
