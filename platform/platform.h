// The platform layer: what the engine needs from the operating system.  Line
// input from standard input without losing sight of what is still unread, a
// non-blocking test for pending input, a millisecond monotonic clock, aligned
// memory with a hint for large pages, threads, folders, and the end of the process.  One source
// file per platform provides it, chosen by the build (platform/posix.cpp,
// platform/windows.cpp, platform/web.cpp for WebAssembly), under the line
// input that every platform shares (platform/input.cpp); every other layer
// may call it.
#pragma once

#include <cstddef>
#include <cstdint>

// Process-wide settings, made first at start-up before any output: a write
// to a closed pipe fails instead of ending the process, and standard output
// writes each LF as it is.
void init_process();

// Nonzero when standard input is an interactive console or terminal.
extern int stdin_is_console;

// Classifies standard input; called once before the first read.
void init_input();
// Reads one line of at most cap - 1 characters into buffer, without the LF
// (and without a CR before it).  Returns the length, or -1 at end of input (a
// last line without LF included).  A longer line comes in pieces.
int read_line(char* buffer, int cap);
// True when a complete line is buffered or the input has unread bytes (or is
// closed, so that the next read meets the end of input).
bool input_pending();

// Milliseconds of a monotonic clock, wrapping at 32 bits.
uint32_t now_ms();

// Large (2 MB) pages behind the big tables spare their lookups most
// address-translation misses.
constexpr size_t LargePageSize = size_t(2) << 20;
// Asks for large pages behind a block; a hint only.
void advise_large_pages(void* block, size_t bytes);
// A zero-filled block of bytes aligned to LargePageSize, with large pages
// asked for, or nullptr when the memory is not there; the system hands it
// out zeroed, so that even a big table costs nothing until it is used.
// Freed with free_zeroed and the same size.  On Windows the block is aligned
// to 64 KB only unless it lives on large pages, which it does where the
// process may lock pages in memory; in WebAssembly to 64 KB, on the heap.
void* allocate_zeroed(size_t bytes);
void free_zeroed(void* block, size_t bytes);
// Fills a block from allocate_zeroed with zeros again by handing its pages
// back to the system: quick for a big block, which is then touched anew.
void rezero(void* block, size_t bytes);

// The helper threads of the search: start_thread runs fn(arg) on a new thread
// with a stack of ThreadStackBytes and gives its handle (false when the system
// refuses one); join_thread waits for its end, once.
constexpr size_t ThreadStackBytes = size_t(8) << 20;
// False where the build has a single thread, which the search then runs on
// alone: WebAssembly without shared memory, for a web page that is not
// cross-origin isolated.  start_thread always refuses there.
#if defined(__EMSCRIPTEN__) && !defined(__EMSCRIPTEN_PTHREADS__)
constexpr bool ThreadsAvailable = false;
#else
constexpr bool ThreadsAvailable = true;
#endif
using ThreadHandle = uint64_t;
bool start_thread(void (*fn)(void*), void* arg, ThreadHandle* handle);
void join_thread(ThreadHandle handle);

// True when the path names an existing folder (directory).
bool is_folder(const char* path);

// Flushes standard output and ends the process with the status; the handlers
// registered with std::atexit run.
[[noreturn]] void end_process(int status);
