// The platform layer on Linux and other POSIX systems: read(2) and poll(2) on
// descriptor 0, the monotonic clock, and zeroed memory mapped with
// transparent huge pages (the threads: platform/pthreads.cpp).
#include <poll.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>

#include "platform/platform.h"
#include "platform/system.h"

void init_process() {
    std::signal(SIGPIPE, SIG_IGN);  // a closed pipe shows up as end of input
}

bool init_stdin() { return isatty(0) != 0; }

int read_stdin(char* buffer, int cap) {
    for (;;) {
        const ssize_t n = ::read(0, buffer, static_cast<size_t>(cap));
        if (n > 0) return static_cast<int>(n);
        if (n < 0 && errno == EINTR) continue;
        return 0;
    }
}

bool stdin_waiting() {
    pollfd pfd = {0, POLLIN, 0};
    const int r = ::poll(&pfd, 1, 0);
    if (r < 0) return errno != EINTR;
    return r > 0;  // readable, hung up or in error: the next read tells
}

uint32_t now_ms() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<uint32_t>(static_cast<uint64_t>(ts.tv_sec) * 1000u +
                                 static_cast<uint64_t>(ts.tv_nsec) / 1000000u);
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

bool is_folder(const char* path) {
    struct stat st;
    return stat(path, &st) == 0 && S_ISDIR(st.st_mode);
}
