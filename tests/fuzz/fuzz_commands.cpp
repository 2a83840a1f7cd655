// libFuzzer target for the command loop: the input bytes are a session of
// command lines, executed by the engine's own read_command from a freshly
// reset engine (new game, default options, cleared search tables), until quit
// or the end of input jumps back here.
//
// The engine's output is taken into memory and every line must have one of
// the engine's forms (tests/support/output_forms.h); a line that has none aborts, so
// that libFuzzer keeps the input.  With BRISEL_FUZZ_OUTPUT set in the
// environment the output is also copied to standard error (useful when
// replaying one input by hand).
#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "board/board.h"
#include "eval/eval.h"
#include "fuzz_input.h"
#include "output_forms.h"
#include "platform/platform.h"
#include "protocol/protocol.h"
#include "search/control.h"
#include "search/root.h"
#include "search/search.h"
#include "search/tt.h"

namespace {

// Everything a session can leave behind that would make the next one behave
// differently.  PVHash is cleared only after a session that searched (date
// moved on), since clearing it costs more than most sessions; the pawn hash
// is a pure cache of the evaluation and stays.
void reset_engine() {
    searching = 0;
    benchmark_running = 0;
    ponder_option = 0;
    threads_option = 1;
    set_search_threads(1);
    set_chess960(false);
    if (hash_size != (size_t(FuzzHashMB) << 20) / sizeof(HashSlot)) resize_hash(FuzzHashMB);
    if (hash_date != 1) std::memset(static_cast<void*>(PVHash), 0, sizeof PVHash);
    hash_date = 1;
    std::memset(PositionStack, 0, sizeof PositionStack);
    new_game();
    root.best_move = 0;
    root.easy_move = 0;
    root.best_stable = 0;
    root.best_changed = 0;
    root.score_dropped = 0;
    drop_waiting_report();
    node_count = 0;
    poll_nodes = 0;
    end_control();
    control.stop = false;
    control.untimed = true;
    control.pondering = false;
    multipv_option = 1;
    pending_info[0] = 0;
    reset_tablebase_options();
    drop_deferred_options();
    debug_mode = false;
}

char* output;
size_t output_size;
FILE* const real_stdout = stdout;
bool show_output;

// Checks every line of the session's output; the eval command's table is free
// text from its heading to its last line.
void check_output() {
    bool in_eval = false;
    const char* p = output;
    const char* const end = output + output_size;
    while (p < end) {
        const char* lf = static_cast<const char*>(std::memchr(p, '\n', end - p));
        if (!lf) lf = end;
        const std::string line(p, lf);
        p = lf + 1;
        if (in_eval) {
            if (line.compare(0, 17, "Final evaluation:") == 0) in_eval = false;
            continue;
        }
        if (line.compare(0, 4, "Term") == 0) {
            in_eval = true;
            continue;
        }
        if (!output_forms::well_formed(line)) {
            std::fprintf(stderr, "malformed output line: \"%s\"\n", line.substr(0, 300).c_str());
            std::abort();
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    show_output = std::getenv("BRISEL_FUZZ_OUTPUT") != nullptr;
    engine_init(FuzzHashMB);
    init_input();
    // libFuzzer ends the process with exit(): helper threads left by the last
    // session must be joined before the statics they wait on are destroyed.
    std::atexit(end_search_threads);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    stdout = open_memstream(&output, &output_size);
    if (!stdout) std::abort();
    reset_engine();
    fuzz_input_begin(data, size);
    if (setjmp(fuzz_exit_jump) == 0) {
        for (;;) read_command();
    }
    std::fclose(stdout);
    stdout = real_stdout;
    if (show_output) std::fwrite(output, 1, output_size, stderr);
    check_output();
    std::free(output);
    output = nullptr;
    return 0;
}
