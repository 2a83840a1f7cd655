// libFuzzer target for the command loop: the input bytes are a session of
// command lines, executed by the engine's own read_command from a freshly
// reset engine (new game, default options, empty tables), until quit or the
// end of input jumps back here.
//
// The engine's output goes to /dev/null unless BRISEL_FUZZ_OUTPUT is set in
// the environment (useful when replaying one input by hand).
#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "board/board.h"
#include "eval/eval.h"
#include "fuzz_input.h"
#include "protocol/protocol.h"
#include "search/search.h"

namespace {

// Everything a session can leave behind that would make the next one behave
// differently.  PVHash is cleared only after a session that searched (date
// moved on), since clearing it costs more than most sessions.
void reset_engine() {
    searching = 0;
    benchmark_running = 0;
    stop = 0;
    ponder_option = 0;
    if (hash_size != FuzzHashMB * (1 << 20) / static_cast<int>(sizeof(HashEntry))) resize_hash(FuzzHashMB);
    if (date != 1) std::memset(PVHash, 0, sizeof PVHash);
    date = 1;
    std::memset(PositionStack, 0, sizeof PositionStack);
    new_game();
    best_move = 0;
    easy_move = 0;
    best_stable = 0;
    best_changed = 0;
    score_dropped = 0;
    search_root_valid = 0;
    search_root_key = 0;
    nodes = 0;
    poll_nodes = 0;
    movetime_search = 0;
    node_limit = 0;
    pending_info[0] = 0;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    if (!std::getenv("BRISEL_FUZZ_OUTPUT")) {
        if (!std::freopen("/dev/null", "w", stdout)) return 0;
    }
    engine_init(FuzzHashMB);
    init_input();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    reset_engine();
    fuzz_input_begin(data, size);
    if (setjmp(fuzz_exit_jump) == 0) {
        for (;;) read_command();
    }
    std::fflush(stdout);
    return 0;
}
