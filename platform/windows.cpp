// The platform layer on Windows: standard input from a pipe, a file or a
// console through its handle, the tick counter, the Hash table from
// VirtualAlloc, on large pages where the process may lock memory, and threads
// from _beginthreadex.
#include <fcntl.h>
#include <io.h>
#include <process.h>
#include <windows.h>

#include <atomic>
#include <cstdio>
#include <cstring>

#include "platform/platform.h"
#include "platform/system.h"

namespace {

constexpr DWORD RelayChunk = 1 << 12;
constexpr DWORD RelayPipeSize = 1 << 16;

HANDLE stdin_handle;
bool stdin_console;

// Some pipes cannot say how much they hold: those Wine gives a program that
// a Linux process starts.  Their bytes go through a pipe of our own, filled
// by a thread that counts what it has passed on, so that the test for
// pending input compares two counts instead of asking the system.
bool relaying;
HANDLE relay_source;                   // the standard input the thread reads
std::atomic<uint32_t> relayed{0};      // bytes put (or being put) into our pipe
std::atomic<bool> relay_ended{false};  // the input has ended: our pipe is closed
uint32_t taken;                        // bytes read from our pipe

DWORD WINAPI relay(void* write_end) {
    char chunk[RelayChunk];
    DWORD got = 0;
    while (ReadFile(relay_source, chunk, RelayChunk, &got, nullptr) && got > 0) {
        // Counted before they go in: the reader may take them the moment they
        // are there, and must never find that it has read more than the count
        // says, or its next test would call it pending input and block.
        relayed.fetch_add(got, std::memory_order_release);
        DWORD done = 0, put = 0;
        for (; done < got; done += put)
            if (!WriteFile(write_end, chunk + done, got - done, &put, nullptr)) break;
        if (done < got) break;  // nobody reads any more
    }
    // The reader meets the end of input as a broken pipe.
    CloseHandle(static_cast<HANDLE>(write_end));
    relay_ended.store(true, std::memory_order_release);
    return 0;
}

void relay_through_own_pipe() {
    HANDLE read_end, write_end;
    if (!CreatePipe(&read_end, &write_end, nullptr, RelayPipeSize)) return;
    relay_source = stdin_handle;
    const HANDLE thread = CreateThread(nullptr, 0, relay, write_end, 0, nullptr);
    if (!thread) {
        CloseHandle(read_end);
        CloseHandle(write_end);
        return;
    }
    CloseHandle(thread);
    stdin_handle = read_end;
    relaying = true;
}

void* large_block;  // the block on large pages, if any: it cannot be decommitted

// Large pages need the privilege to lock memory ("Lock pages in memory"),
// which an administrator grants to an account; a process that holds it must
// still enable it.  Without it, or where the system has no large pages, the
// table lives on ordinary pages.  Decided once, at the first allocation.
bool large_pages_usable() {
    static int usable = -1;
    if (usable >= 0) return usable != 0;
    usable = 0;
    if (GetLargePageMinimum() == 0) return false;
    HANDLE token;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES | TOKEN_QUERY, &token)) return false;
    TOKEN_PRIVILEGES privileges = {};
    privileges.PrivilegeCount = 1;
    privileges.Privileges[0].Attributes = SE_PRIVILEGE_ENABLED;
    // AdjustTokenPrivileges succeeds also when the privilege is not held; it
    // then says ERROR_NOT_ALL_ASSIGNED.
    if (LookupPrivilegeValueA(nullptr, "SeLockMemoryPrivilege", &privileges.Privileges[0].Luid) &&
        AdjustTokenPrivileges(token, FALSE, &privileges, 0, nullptr, nullptr) && GetLastError() == ERROR_SUCCESS)
        usable = 1;
    CloseHandle(token);
    return usable != 0;
}

}  // namespace

void init_process() {
    // Text mode would turn each LF into CR LF; the protocol's lines end with
    // LF, as on every other system.  A write to a closed pipe simply fails.
    _setmode(_fileno(stdout), _O_BINARY);
}

bool init_stdin() {
    stdin_handle = GetStdHandle(STD_INPUT_HANDLE);
    DWORD mode = 0;
    stdin_console = GetConsoleMode(stdin_handle, &mode) != 0;
    if (stdin_console) {
        // No window or mouse events: only keys count as pending input.
        SetConsoleMode(stdin_handle, mode & ~static_cast<DWORD>(ENABLE_WINDOW_INPUT | ENABLE_MOUSE_INPUT));
        FlushConsoleInputBuffer(stdin_handle);
    } else if (GetFileType(stdin_handle) == FILE_TYPE_PIPE) {
        DWORD count = 0;
        if (!PeekNamedPipe(stdin_handle, nullptr, 0, nullptr, &count, nullptr) && GetLastError() != ERROR_BROKEN_PIPE)
            relay_through_own_pipe();
    }
    return stdin_console;
}

int read_stdin(char* buffer, int cap) {
    DWORD got = 0;
    // A pipe whose writer has gone fails with ERROR_BROKEN_PIPE: the end of input.
    if (!ReadFile(stdin_handle, buffer, static_cast<DWORD>(cap), &got, nullptr)) return 0;
    taken += got;
    return static_cast<int>(got);
}

bool stdin_waiting() {
    if (relaying)
        return relayed.load(std::memory_order_acquire) != taken || relay_ended.load(std::memory_order_acquire);
    DWORD count = 0;
    if (stdin_console) {
        // A key makes two events, its press and its release; a lone event
        // is not yet input.
        if (!GetNumberOfConsoleInputEvents(stdin_handle, &count)) return true;
        return count > 1;
    }
    // A failed query (a closed pipe, or a file, which is never empty until
    // read to its end) counts as pending: the next read tells.
    if (!PeekNamedPipe(stdin_handle, nullptr, 0, nullptr, &count, nullptr)) return true;
    return count > 0;
}

uint32_t now_ms() { return GetTickCount(); }

// No hint for a block that is already there: large pages come only with
// their allocation.
void advise_large_pages(void*, size_t) {}

void* allocate_zeroed(size_t bytes) {
    // VirtualAlloc hands out zeroed pages, a block aligned to the allocation
    // granularity (64 KB) and a block of large pages to their size.
    if (large_pages_usable()) {
        const size_t page = GetLargePageMinimum();
        const size_t rounded = (bytes + page - 1) / page * page;
        void* const block = VirtualAlloc(nullptr, rounded, MEM_RESERVE | MEM_COMMIT | MEM_LARGE_PAGES, PAGE_READWRITE);
        if (block) {
            large_block = block;
            return block;
        }
    }
    return VirtualAlloc(nullptr, bytes, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
}

void free_zeroed(void* block, size_t) {
    if (!block) return;
    if (block == large_block) large_block = nullptr;
    VirtualFree(block, 0, MEM_RELEASE);
}

void rezero(void* block, size_t bytes) {
    // Pages decommitted and committed anew read as zeros; large pages cannot
    // be decommitted and are cleared in place.
    if (block != large_block && VirtualFree(block, bytes, MEM_DECOMMIT)) {
        if (VirtualAlloc(block, bytes, MEM_COMMIT, PAGE_READWRITE) == block) return;
        // The memory went to another process meanwhile: no table to search with.
        std::fprintf(stderr, "no memory for the transposition table\n");
        end_process(1);
    }
    std::memset(block, 0, bytes);
}

namespace {

struct ThreadStart {
    void (*fn)(void*);
    void* arg;
};

unsigned __stdcall run_thread(void* start) {
    const ThreadStart s = *static_cast<ThreadStart*>(start);
    delete static_cast<ThreadStart*>(start);
    s.fn(s.arg);
    return 0;
}

}  // namespace

bool start_thread(void (*fn)(void*), void* arg, ThreadHandle* handle) {
    ThreadStart* const start = new ThreadStart{fn, arg};
    const uintptr_t thread = _beginthreadex(nullptr, static_cast<unsigned>(ThreadStackBytes), run_thread, start,
                                            STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr);
    if (thread == 0) {
        delete start;
        return false;
    }
    *handle = thread;
    return true;
}

void join_thread(ThreadHandle handle) {
    const HANDLE thread = reinterpret_cast<HANDLE>(static_cast<uintptr_t>(handle));
    WaitForSingleObject(thread, INFINITE);
    CloseHandle(thread);
}

bool is_folder(const char* path) {
    const DWORD attributes = GetFileAttributesA(path);
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}
