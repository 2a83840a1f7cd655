// The platform layer on Linux and other POSIX systems: line input from
// standard input without losing sight of what is still unread, a non-blocking
// test for pending input, a millisecond monotonic clock, zeroed memory mapped
// with transparent huge pages, and the end of the process.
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

void* allocate_zeroed(size_t bytes) {
    // Mapped with room to spare, then trimmed to an aligned block.
    const size_t span = bytes + LargePageSize;
    void* mapped = mmap(nullptr, span, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED) return nullptr;
    const uintptr_t start = reinterpret_cast<uintptr_t>(mapped);
    const uintptr_t aligned = (start + LargePageSize - 1) & ~(LargePageSize - 1);
    if (aligned > start) munmap(mapped, aligned - start);
    const uintptr_t end = start + span, used = aligned + bytes;
    if (end > used) munmap(reinterpret_cast<void*>(used), end - used);
    void* block = reinterpret_cast<void*>(aligned);
    advise_large_pages(block, bytes);
    return block;
}

void free_zeroed(void* block, size_t bytes) {
    if (block) munmap(block, bytes);
}

void rezero(void* block, size_t bytes) {
    // A private anonymous mapping reads as zeros once its pages are dropped;
    // the part of the last page beyond a whole page is cleared by hand.
    const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    const size_t whole = bytes / page * page;
    if (whole == 0 || madvise(block, whole, MADV_DONTNEED) != 0) {
        std::memset(block, 0, bytes);
        return;
    }
    std::memset(static_cast<char*>(block) + whole, 0, bytes - whole);
}

void end_process(int status) {
    std::fflush(stdout);
    std::exit(status);
}
