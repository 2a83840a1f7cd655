// Input polling during a search: waiting commands are executed from inside
// the search, a throttled current-move line is printed, and the time budgets
// are applied.  When the search must end, the jump back to the driver.
#include <csetjmp>
#include <cstdio>

#include "board/board.h"
#include "protocol/protocol.h"
#include "search/search.h"

namespace {

constexpr int ProgressDelay = 5000;     // no current-move lines in the first 5 s
constexpr int ProgressInterval = 1000;  // then at most one a second

[[noreturn]] void abandon_search() {
    stop = 1;
    std::longjmp(search_jump, 1);
}

}  // namespace

void check_input(int in_search) {
    // The benchmark polls too, but no driver waits for a jump: execute what
    // came in and go on (stop, ponderhit and MultiPV have nothing to end).
    // The end of input ends the process only once the benchmark is done.
    if (benchmark_running) {
        while (input_pending() && read_line(input_line, InputLineSize) >= 0) execute_command(input_line);
        stop = 0;
        infinite = 1;
        return;
    }

    if (stop) abandon_search();
    while (input_pending()) {
        read_command();
        if (stop) abandon_search();
    }
    // While pondering a bestmove would be out of turn: the node limit applies
    // from ponderhit on.
    if (node_limit != 0 && nodes >= node_limit && !ponder_search) abandon_search();

    const uint32_t now = now_ms();
    const int64_t elapsed = static_cast<int32_t>(now - start_time);
    if (elapsed > ProgressDelay && static_cast<int32_t>(now - last_info_time) > ProgressInterval) {
        last_info_time = now;
        if (pending_info[0]) {
            std::fputs(pending_info, stdout);
            pending_info[0] = 0;
            std::fflush(stdout);
        }
    }

    if (infinite) return;
    if (elapsed > hard_limit) abandon_search();
    if (in_search) return;
    if (movetime_search) return;  // a fixed move time is used in full

    const int64_t soft = soft_limit;
    if (2 * elapsed > hard_limit) abandon_search();
    if (score_dropped) return;
    if (elapsed > soft) abandon_search();
    if (best_changed == 0 && 16 * elapsed > 12 * soft) abandon_search();
    if (best_stable == 1 && 16 * elapsed > 9 * soft) abandon_search();
    if (easy_move == 1 && 16 * elapsed > 4 * soft) abandon_search();
}
