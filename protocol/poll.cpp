// The input poll of a search started by go: the waiting command lines are
// executed from inside the search, and after the first five seconds the
// current-move line is shown at most once a second.
#include <cstdio>

#include "platform/platform.h"
#include "protocol/protocol.h"
#include "search/search.h"

namespace {

uint32_t search_start;    // the clock at the go command
uint32_t last_info_time;  // when the last current-move line was due

constexpr int ProgressDelay = 5000;     // no current-move lines in the first 5 s
constexpr int ProgressInterval = 1000;  // then at most one a second

bool input_closed;  // the end of input has been met during a search

}  // namespace

void start_polling(uint32_t now) {
    input_closed = false;
    search_start = now;
    last_info_time = now;
}

void poll_commands() {
    // A line that ends the search is the last one read; the rest wait for
    // the command loop.  At the end of input a search with an end of its own
    // runs to it and reports; one that would wait for the interface ends at
    // once.  Either way the command loop then meets the end of input.
    while (!stop_requested() && !input_closed && input_pending()) {
        if (read_line(input_line, InputLineSize) < 0) {
            input_closed = true;
            if (search_waits_for_interface()) request_stop();
            break;
        }
        execute_command(input_line);
    }
    if (stop_requested()) return;

    const uint32_t now = now_ms();
    const int64_t elapsed = static_cast<int32_t>(now - search_start);
    if (elapsed > ProgressDelay && static_cast<int32_t>(now - last_info_time) > ProgressInterval) {
        last_info_time = now;
        if (pending_info[0]) {
            std::fputs(pending_info, stdout);
            pending_info[0] = 0;
            std::fflush(stdout);
        }
    }
}
