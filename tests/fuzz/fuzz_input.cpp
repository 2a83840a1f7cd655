// The fuzz build's platform layer: the fuzzer's bytes are the standard input,
// split into lines exactly as platform/input.cpp splits them (LF ends a line,
// a CR before it is dropped, a line longer than the buffer is cut into
// pieces, a last line without LF is not executed).
//
// While a search or the benchmark runs, the interface is modelled as a little
// slower than the engine: a line (or the end of input) becomes visible to the
// poll only at every PollsPerLine-th poll, so that searches get through some
// iterations before the next command arrives.  A search that has made
// FuzzNodeCap moves sees a "stop" first, and so does one with an end of its
// own that meets the end of input.  The clock is virtual and advances
// by a fixed step at each reading, so that a session behaves the same every
// time it is run.
#include "fuzz_input.h"

#include <sys/stat.h>

#include <csetjmp>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "board/board.h"
#include "platform/platform.h"
#include "protocol/protocol.h"
#include "search/search.h"
#include "search/threads.h"

int stdin_is_console;
jmp_buf fuzz_exit_jump;

namespace {

constexpr int PollsPerLine = 3;
constexpr uint32_t ClockStep = 100;  // ms per reading of the clock

const uint8_t* input;
size_t input_size;
size_t position;
int polls;      // polls since the last line was read during a search
bool stop_due;  // the next read returns the node cap's "stop"
uint32_t clock_ms;

}  // namespace

void fuzz_input_begin(const uint8_t* data, size_t size) {
    input = data;
    input_size = size;
    position = 0;
    polls = 0;
    stop_due = false;
    clock_ms = 0;
}

void init_input() { stdin_is_console = 0; }

int read_line(char* out, int cap) {
    polls = 0;
    if (stop_due) {
        stop_due = false;
        std::strcpy(out, "stop");
        return 4;
    }
    int len = 0;
    while (position < input_size) {
        const char ch = static_cast<char>(input[position++]);
        if (ch == '\n') {
            if (len > 0 && out[len - 1] == '\r') len--;
            out[len] = 0;
            return len;
        }
        out[len++] = ch;
        if (len == cap - 1) {
            out[len] = 0;
            return len;
        }
    }
    // A search with an end of its own would run to it, however far that is,
    // when the input closes: the interface sends "stop" before it closes.
    if (searching && !search_waits_for_interface()) {
        std::strcpy(out, "stop");
        return 4;
    }
    return -1;
}

bool input_pending() {
    if (searching && node_count >= FuzzNodeCap) {
        stop_due = true;
        return true;
    }
    // Every line, and the end of input, comes after a few polls.
    return ++polls >= PollsPerLine;
}

uint32_t now_ms() { return clock_ms += ClockStep; }

void init_process() {}

void end_process(int) {
    stop_helpers();  // a search's helpers stop before the session is left
    std::longjmp(fuzz_exit_jump, 1);
}

void advise_large_pages(void*, size_t) {}

void* allocate_zeroed(size_t bytes) {
    void* block = std::aligned_alloc(LargePageSize, (bytes + LargePageSize - 1) & ~(LargePageSize - 1));
    if (block) std::memset(block, 0, bytes);
    return block;
}

void free_zeroed(void* block, size_t) { std::free(block); }

void rezero(void* block, size_t bytes) { std::memset(block, 0, bytes); }

bool start_thread(void (*fn)(void*), void* arg, ThreadHandle* handle) {
    *handle = reinterpret_cast<uintptr_t>(new std::thread(fn, arg));
    return true;
}

void join_thread(ThreadHandle handle) {
    std::thread* const thread = reinterpret_cast<std::thread*>(static_cast<uintptr_t>(handle));
    thread->join();
    delete thread;
}

// The real file system: a folder of tables named in the input is read.
bool is_folder(const char* path) {
    struct stat st;
    return stat(path, &st) == 0 && S_ISDIR(st.st_mode);
}
