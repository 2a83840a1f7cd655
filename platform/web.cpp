// The platform layer in a web page or under node: WebAssembly built by
// emscripten.  Standard input is a queue that the JavaScript around the
// engine fills (through platform/web.js: lines from the page's worker, or node's
// standard input), the clock is the host's performance clock, the tables come
// from the heap and are cleared by hand, and the threads are emscripten's
// pthreads (platform/pthreads.cpp), in the build with threads only.
//
// Two builds use this file.  The one without threads runs where a page is
// not cross-origin isolated, without shared memory: the engine owns the
// JavaScript thread it runs on, and hands it back to the host (through
// emscripten's Asyncify) while it waits for input, and every few milliseconds
// while it searches, so that stop and isready arrive during a search.  The
// build with threads (-pthread, where the page is cross-origin isolated)
// runs the engine on a thread of its own: the host's thread stays free and
// fills the queue, which the engine waits on with a condition variable.
#include <emscripten.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#ifdef __EMSCRIPTEN_PTHREADS__
#include <condition_variable>
#include <mutex>
#endif

#include "platform/platform.h"
#include "platform/system.h"

namespace {

// The input queue: a ring of bytes, filled by the host's thread (web_input)
// and emptied by the engine's (read_stdin).  The two counts only grow (and
// wrap); their difference is what waits.  The host keeps what does not fit
// and offers it again.
constexpr uint32_t QueueBytes = uint32_t(1) << 20;
char queue[QueueBytes];
std::atomic<uint32_t> queued{0};  // bytes put in
std::atomic<uint32_t> taken{0};   // bytes read out
std::atomic<bool> input_ended{false};

// The host writes the bytes of a call of web_input here first.
constexpr int StagingBytes = 1 << 16;
char staging[StagingBytes];

// WebAssembly memory comes in pages of 64 KB; the tables are aligned to them.
constexpr size_t TableAlignment = size_t(64) << 10;

uint32_t waiting_bytes() { return queued.load(std::memory_order_acquire) - taken.load(std::memory_order_relaxed); }

// Copies at most cap waiting bytes out of the ring.
int take_bytes(char* buffer, int cap) {
    const uint32_t from = taken.load(std::memory_order_relaxed);
    uint32_t n = waiting_bytes();
    if (n > static_cast<uint32_t>(cap)) n = static_cast<uint32_t>(cap);
    for (uint32_t i = 0; i < n; i++) buffer[i] = queue[(from + i) % QueueBytes];
    taken.store(from + n, std::memory_order_release);
    return static_cast<int>(n);
}

#ifdef __EMSCRIPTEN_PTHREADS__

std::mutex input_lock;
std::condition_variable input_came;

void wake_reader() {
    std::lock_guard<std::mutex> guard(input_lock);
    input_came.notify_one();
}

#else

// How often a search hands the thread back to the host at most, for the
// commands sent meanwhile to come in.
constexpr uint32_t YieldIntervalMs = 10;
uint32_t last_yield;

// Sleeps until the host has put input into the queue (or ended it); the host
// calls the waker it finds after each call of web_input or web_input_end.
EM_ASYNC_JS(void, wait_for_host_input, (), { await new Promise(function(resolve) { Module.wakeEngine = resolve; }); });

// Hands the thread back to the host for one turn of its event loop: under
// node through setImmediate, in a browser through a message to ourselves
// (timers would wait at least a few milliseconds).
EM_ASYNC_JS(void, yield_to_host, (), {
    await new Promise(function(resolve) {
        if (typeof setImmediate == 'function') {
            setImmediate(resolve);
            return;
        }
        if (!Module.yieldChannel) Module.yieldChannel = new MessageChannel();
        Module.yieldChannel.port1.onmessage = function() { resolve(); };
        Module.yieldChannel.port2.postMessage(0);
    });
});

void wake_reader() {}

#endif

}  // namespace

// The host's side of the queue, called from JavaScript.
extern "C" {

// Where the host writes the bytes of the next call of web_input, and how many fit.
EMSCRIPTEN_KEEPALIVE char* web_input_buffer() { return staging; }
EMSCRIPTEN_KEEPALIVE int web_input_buffer_size() { return StagingBytes; }

// Puts the first length bytes of the buffer into the queue; returns how many
// went in (fewer when the queue is full).
EMSCRIPTEN_KEEPALIVE int web_input(int length) {
    if (length < 0) length = 0;
    if (length > StagingBytes) length = StagingBytes;
    const uint32_t at = queued.load(std::memory_order_relaxed);
    const uint32_t room = QueueBytes - (at - taken.load(std::memory_order_acquire));
    const uint32_t n = static_cast<uint32_t>(length) < room ? static_cast<uint32_t>(length) : room;
    for (uint32_t i = 0; i < n; i++) queue[(at + i) % QueueBytes] = staging[i];
    queued.store(at + n, std::memory_order_release);
    wake_reader();
    return static_cast<int>(n);
}

// The end of input: once the queue is empty, the engine meets it.
EMSCRIPTEN_KEEPALIVE void web_input_end() {
    input_ended.store(true, std::memory_order_release);
    wake_reader();
}

}  // extern "C"

void init_process() {}

bool init_stdin() { return false; }

int read_stdin(char* buffer, int cap) {
#ifdef __EMSCRIPTEN_PTHREADS__
    std::unique_lock<std::mutex> guard(input_lock);
    input_came.wait(guard, [] { return waiting_bytes() > 0 || input_ended.load(std::memory_order_acquire); });
#else
    while (waiting_bytes() == 0 && !input_ended.load(std::memory_order_acquire)) wait_for_host_input();
    last_yield = now_ms();
#endif
    return take_bytes(buffer, cap);  // 0 at the end of input
}

bool stdin_waiting() {
#ifndef __EMSCRIPTEN_PTHREADS__
    const uint32_t now = now_ms();
    if (now - last_yield >= YieldIntervalMs) {
        yield_to_host();
        last_yield = now_ms();
    }
#endif
    return waiting_bytes() > 0 || input_ended.load(std::memory_order_acquire);
}

uint32_t now_ms() { return static_cast<uint32_t>(static_cast<uint64_t>(emscripten_get_now())); }

void advise_large_pages(void*, size_t) {}

void* allocate_zeroed(size_t bytes) {
    // The heap hands back memory that earlier tables used: zeroed here.
    const size_t rounded = (bytes + TableAlignment - 1) / TableAlignment * TableAlignment;
    void* const block = std::aligned_alloc(TableAlignment, rounded);
    if (block) std::memset(block, 0, rounded);
    return block;
}

void free_zeroed(void* block, size_t) { std::free(block); }

void rezero(void* block, size_t bytes) { std::memset(block, 0, bytes); }

// The web builds read no files: no path names a folder (and no tablebases
// are read).
bool is_folder(const char*) { return false; }

#ifndef __EMSCRIPTEN_PTHREADS__

// Without shared memory there is one thread, and the search runs on it alone
// (the build with threads has platform/pthreads.cpp).
bool start_thread(void (*)(void*), void*, ThreadHandle*) { return false; }
void join_thread(ThreadHandle) {}

#endif
