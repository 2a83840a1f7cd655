// The helper threads of a multi-threaded search, as the search itself uses
// them (the protocol sets their number through search/search.h).
#pragma once

#include <atomic>
#include <cstdint>

// The helpers search the root the main thread has just set up, and stop
// when told; stop_helpers returns once every one has stopped.
void start_helpers();
void stop_helpers();
void helper_search(int index);  // a helper's root search (search/deepen.cpp)
bool is_helper_thread();
// A helper stops when told, or when all threads together have reached the
// node limit (not while pondering: from ponderhit on).
bool helpers_must_stop();
void helpers_keep_node_limit();  // at ponderhit
// The threads at each depth: a thread enters a depth as it starts an
// iteration and leaves it when done.  A helper about to start an iteration
// moves on past the depths that half the threads are searching already, by
// at most HelperDepthSkip plies, so that the threads share out two depths
// at a time.
constexpr int HelperDepthSkip = 8;
void enter_depth(int depth);
void leave_depth(int depth);
int free_depth(int depth, int depth_limit);
// Each thread makes its node counter known at its polls; total_nodes adds
// this thread's own count to every other's as last made known.
void publish_nodes();
uint64_t total_nodes();
// The helpers' history (and pawn hashes) as a new game (Clear Hash) has them.
void clear_helper_tables(bool pawn_hashes);
// A search starts: no thread has made a move or completed an iteration yet
// (the shortcuts that answer without the helpers report no count of the
// previous search's).
void clear_thread_counts();
// True while helpers search with the main thread (from start_helpers to
// stop_helpers): the nodes with a window then also take what another thread
// has settled (pv_search's step 2).
extern bool search_shared;
// Each thread's last completed single-line iteration of this search: its
// depth in plies, its exact score and its best move (move 0: none yet).
struct ThreadResult {
    int depth;
    int score;
    int move;
};
void note_iteration(int depth, int score, int move);
// The deepest iteration a helper completed beyond the main thread's last
// one (move 0: none).
ThreadResult deeper_helper_iteration();
// Runs part(index, parts) on every thread while no search runs: the main
// thread (index 0) in the caller, each helper with its own index, parts the
// number of threads; returns when every part is done.
void run_on_every_thread(void (*part)(int index, int parts));
// The report takes the main thread's count (search/report.cpp), for
// thread_figures.
void keep_reported_nodes();

// The moves being searched now, by node and move, while helpers search: a
// thread that comes to a late move another thread is searching at a node
// leaves it until its other moves are done, so that the threads spread over
// the moves of the nodes they share instead of searching one after another.
// A slot holds the check of the node and move searched last through it;
// start_helpers empties the table.
constexpr int BusyMoveBits = 15;
constexpr int BusyMoveSlots = 1 << BusyMoveBits;
extern std::atomic<uint32_t> busy_moves[BusyMoveSlots];

inline uint64_t busy_move_hash(uint64_t key, int move) {
    return key ^ (static_cast<uint64_t>(move) * 0x9E3779B97F4A7C15u);
}
inline std::atomic<uint32_t>& busy_move_slot(uint64_t hash) { return busy_moves[hash >> (64 - BusyMoveBits)]; }
inline uint32_t busy_move_check(uint64_t hash) { return static_cast<uint32_t>(hash) | 1; }

inline bool move_busy(uint64_t key, int move) {
    const uint64_t h = busy_move_hash(key, move);
    return busy_move_slot(h).load(std::memory_order_relaxed) == busy_move_check(h);
}
inline void mark_move_busy(uint64_t key, int move) {
    const uint64_t h = busy_move_hash(key, move);
    busy_move_slot(h).store(busy_move_check(h), std::memory_order_relaxed);
}
inline void mark_move_done(uint64_t key, int move) {
    const uint64_t h = busy_move_hash(key, move);
    std::atomic<uint32_t>& slot = busy_move_slot(h);
    if (slot.load(std::memory_order_relaxed) == busy_move_check(h)) slot.store(0, std::memory_order_relaxed);
}
