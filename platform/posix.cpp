// The platform layer on Linux and other POSIX systems: line input from
// standard input without losing sight of what is still unread, a non-blocking
// test for pending input, a millisecond monotonic clock, aligned memory with
// transparent huge pages, and the end of the process.
//
// Lines are read with read(2) into a buffer of our own; a complete line already
// in that buffer counts as pending input, so a poll of the descriptor alone
// never misses a command the engine has taken in but not yet executed.
#include <poll.h>
#include <sys/mman.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/platform.h"

int stdin_is_console;

namespace {

constexpr int BufferSize = 1 << 16;

char buffer[BufferSize];
int start;      // first unread byte
int end;        // one past the last byte read
bool at_eof;    // read(2) returned 0 or failed

bool buffered_line() { return std::memchr(buffer + start, '\n', end - start) != nullptr; }

// Reads more bytes into the buffer, blocking; false at end of input.
bool fill() {
    if (at_eof) return false;
    if (start > 0) {
        std::memmove(buffer, buffer + start, end - start);
        end -= start;
        start = 0;
    }
    for (;;) {
        const ssize_t n = ::read(0, buffer + end, BufferSize - end);
        if (n > 0) {
            end += static_cast<int>(n);
            return true;
        }
        if (n < 0 && errno == EINTR) continue;
        at_eof = true;
        return false;
    }
}

}  // namespace

void init_input() { stdin_is_console = isatty(0) ? 1 : 0; }

int read_line(char* out, int cap) {
    int len = 0;
    for (;;) {
        while (start < end) {
            const char ch = buffer[start++];
            if (ch == '\n') {
                if (len > 0 && out[len - 1] == '\r') len--;  // lines ended by CR LF
                out[len] = 0;
                return len;
            }
            out[len++] = ch;
            if (len == cap - 1) {  // an over-long line is executed in pieces
                out[len] = 0;
                return len;
            }
        }
        if (!fill()) return -1;  // a last line without LF is not executed
    }
}

bool input_pending() {
    if (buffered_line()) return true;
    if (at_eof) return true;
    pollfd pfd = {0, POLLIN, 0};
    const int r = ::poll(&pfd, 1, 0);
    if (r < 0) return errno != EINTR;
    return r > 0;  // readable, hung up or in error: the next read tells
}

uint32_t now_ms() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<uint32_t>(static_cast<uint64_t>(ts.tv_sec) * 1000u + static_cast<uint64_t>(ts.tv_nsec) / 1000000u);
}

void advise_large_pages(void* block, size_t bytes) {
    // Only whole large pages inside the block can be backed by them.
    const uintptr_t start = (reinterpret_cast<uintptr_t>(block) + LargePageSize - 1) & ~(LargePageSize - 1);
    const uintptr_t end = (reinterpret_cast<uintptr_t>(block) + bytes) & ~(LargePageSize - 1);
    if (end > start) madvise(reinterpret_cast<void*>(start), end - start, MADV_HUGEPAGE);
}

void* allocate_aligned(size_t bytes) {
    void* block = nullptr;
    return posix_memalign(&block, LargePageSize, bytes) == 0 ? block : nullptr;
}

void free_aligned(void* block) { std::free(block); }

void end_process(int status) {
    std::fflush(stdout);
    std::exit(status);
}
