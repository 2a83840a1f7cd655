// The search's helper threads as POSIX threads, for the systems that have
// them: Linux and the other POSIX systems (platform/posix.cpp) and the web
// build with threads (platform/web.cpp).
#include <pthread.h>

#include <cstring>

#include "platform/platform.h"

// pthread_t as the handle's bits.
static_assert(sizeof(pthread_t) <= sizeof(ThreadHandle), "a thread handle holds a pthread_t");

namespace {

struct ThreadStart {
    void (*fn)(void*);
    void* arg;
};

void* run_thread(void* start) {
    const ThreadStart s = *static_cast<ThreadStart*>(start);
    delete static_cast<ThreadStart*>(start);
    s.fn(s.arg);
    return nullptr;
}

}  // namespace

bool start_thread(void (*fn)(void*), void* arg, ThreadHandle* handle) {
    pthread_attr_t attr;
    if (pthread_attr_init(&attr) != 0) return false;
    pthread_attr_setstacksize(&attr, ThreadStackBytes);
    ThreadStart* const start = new ThreadStart{fn, arg};
    pthread_t thread;
    const bool made = pthread_create(&thread, &attr, run_thread, start) == 0;
    pthread_attr_destroy(&attr);
    if (!made) {
        delete start;
        return false;
    }
    *handle = 0;
    std::memcpy(handle, &thread, sizeof thread);
    return true;
}

void join_thread(ThreadHandle handle) {
    pthread_t thread;
    std::memcpy(&thread, &handle, sizeof thread);
    pthread_join(thread, nullptr);
}
