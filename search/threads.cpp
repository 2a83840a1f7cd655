// The helper threads of a multi-threaded search: each searches the root of
// the main thread's search on its own board, sharing Hash and PVHash with
// all, so that the main thread finds more of its tree in the tables.  The
// main thread alone reads input, keeps the clock, reports and decides when
// the search ends; it starts the helpers once its root is set up, and stops
// them and waits for them before it reports.
#include "search/threads.h"

#include <atomic>
#include <condition_variable>
#include <cstring>
#include <mutex>

#include "board/board.h"
#include "eval/eval.h"
#include "platform/platform.h"
#include "search/control.h"
#include "search/history.h"
#include "search/report.h"
#include "search/search.h"

namespace {

struct Helper {
    ThreadHandle thread = 0;
    int index = 0;                       // 1 up; the main thread is 0
    uint64_t first_generation = 0;       // the searches started before it
    std::atomic<uint64_t> published{0};  // its node counter, as last published
    PawnEntry* pawns = nullptr;          // its pawn hash
    HistoryTable* history = nullptr;     // its quiet-move history, reached while it is idle
    std::atomic<int> iterations{0};      // the iterations it completed in this search
};

Helper* helpers[MaxThreads];
int helper_count;

std::mutex lock;
std::condition_variable wake;  // a new search or the end
std::condition_variable idle;  // a helper has finished its search
uint64_t generation;           // of the jobs started
int running;                   // helpers not yet done with the current job
bool ending;
// The current job: the search of the root below, or a part of some work
// shared among all threads (run_on_every_thread).
void (*job_part)(int index, int parts);
int job_parts;

std::atomic<int> stop_flag{0};
// The main thread's node counter, as last published (at its polls), for the
// helpers' test of the node limit.
std::atomic<uint64_t> main_published{0};
// The iterations the main thread completed in this search, and its node
// counter as the last report took it.
int main_iterations;
uint64_t main_reported;
// The node limit that the helpers keep to themselves (0: none): a helper
// that finds every thread's moves at the limit stops, so that the count does
// not run on while the main thread is slow to poll.
std::atomic<uint64_t> node_limit{0};

// The root of the main thread's search, as each helper copies it.
BoardState root_board;
PositionRecord root_record;
uint64_t root_keys[KeyHistorySize];
int32_t root_history;

THREAD_LOCAL Helper* this_helper;  // 0 in the main thread

// Each thread's last completed iteration, packed as depth, score and move.
std::atomic<uint64_t> completed[MaxThreads];

inline uint64_t pack_result(int depth, int score, int move) {
    return uint64_t(uint32_t(depth) & 0xFFFF) << 48 | uint64_t(uint16_t(int16_t(score))) << 32 | uint32_t(move);
}

inline ThreadResult unpack_result(uint64_t x) {
    return {int(x >> 48), int(int16_t(uint16_t(x >> 32))), int(uint32_t(x))};
}

// The threads searching an iteration of each depth (in half plies) now.
constexpr int DepthSlots = 256;
std::atomic<int> at_depth[DepthSlots];

inline std::atomic<int>& depth_slot(int depth) { return at_depth[depth < DepthSlots ? depth : DepthSlots - 1]; }

void no_depth(int) {}
void no_current_move(int, int) {}
void no_line(const SearchLine&) {}
void no_best_move(int, int, uint64_t) {}
void no_poll() {}
const SearchHooks HelperHooks = {no_depth, no_current_move, no_line, no_best_move, no_poll};

void helper_main(void* helper) {
    Helper* const h = static_cast<Helper*>(helper);
    uint64_t seen = h->first_generation;
    this_helper = h;
    pawn_table = h->pawns;
    pawn_entry = h->pawns;
    h->history = &QuietHistory;
    reset_history(QuietHistory);
    use_hooks(HelperHooks);
    {
        std::lock_guard<std::mutex> guard(lock);
        running--;  // ready
    }
    idle.notify_all();
    for (;;) {
        void (*part)(int, int);
        int parts;
        {
            std::unique_lock<std::mutex> guard(lock);
            wake.wait(guard, [&] { return ending || generation != seen; });
            if (ending) return;
            seen = generation;
            part = job_part;
            parts = job_parts;
        }
        if (part) {
            part(h->index, parts);
            {
                std::lock_guard<std::mutex> guard(lock);
                running--;
            }
            idle.notify_all();
            continue;
        }
        Board = root_board;
        PositionStack[0] = root_record;
        std::memcpy(KeyHistory, root_keys, sizeof(uint64_t) * static_cast<size_t>(root_history + 1));
        history_count = root_history;
        current_record = PositionStack;
        node_count = 0;
        poll_nodes = 0;
        helper_search(h->index);
        h->published.store(node_count, std::memory_order_relaxed);
        {
            std::lock_guard<std::mutex> guard(lock);
            running--;
        }
        idle.notify_all();
    }
}

void end_helpers() {
    stop_helpers();
    {
        std::lock_guard<std::mutex> guard(lock);
        ending = true;
    }
    wake.notify_all();
    for (int i = 0; i < helper_count; i++) {
        join_thread(helpers[i]->thread);
        free_zeroed(helpers[i]->pawns, sizeof(PawnEntry) * PawnHashSize);
        delete helpers[i];
        helpers[i] = nullptr;
    }
    helper_count = 0;
    ending = false;
}

}  // namespace

void stop_helpers() {
    if (helper_count == 0) return;
    stop_flag.store(1, std::memory_order_relaxed);
    std::unique_lock<std::mutex> guard(lock);
    idle.wait(guard, [] { return running == 0; });
    search_shared = false;
}

bool set_search_threads(int threads) {
    if (threads < 1) threads = 1;
    if (threads > MaxThreads) threads = MaxThreads;
    if (threads - 1 == helper_count) return true;
    end_helpers();
    bool made = true;
    for (int i = 0; i < threads - 1; i++) {
        void* pawns = allocate_zeroed(sizeof(PawnEntry) * PawnHashSize);
        if (!pawns) {
            made = false;  // as many as the memory allows
            break;
        }
        Helper* h = new Helper;
        h->index = i + 1;
        h->pawns = static_cast<PawnEntry*>(pawns);
        std::lock_guard<std::mutex> guard(lock);
        h->first_generation = generation;
        running++;
        if (!start_thread(helper_main, h, &h->thread)) {
            running--;
            free_zeroed(pawns, sizeof(PawnEntry) * PawnHashSize);
            delete h;
            made = false;
            break;
        }
        helpers[i] = h;
        helper_count = i + 1;
    }
    // Every helper has set itself up before any search or reset reaches it.
    std::unique_lock<std::mutex> guard(lock);
    idle.wait(guard, [] { return running == 0; });
    return made;
}

int search_threads() { return helper_count + 1; }

void end_search_threads() { end_helpers(); }

bool is_helper_thread() { return this_helper != nullptr; }

bool helpers_must_stop() {
    if (stop_flag.load(std::memory_order_relaxed)) return true;
    const uint64_t limit = node_limit.load(std::memory_order_relaxed);
    return limit != 0 && total_nodes() >= limit;
}

void helpers_keep_node_limit() { node_limit.store(control.limits->nodes, std::memory_order_relaxed); }

void publish_nodes() {
    if (helper_count == 0) return;
    (this_helper ? this_helper->published : main_published).store(node_count, std::memory_order_relaxed);
}

void start_helpers() {
    if (helper_count == 0) return;
    root_board = Board;
    root_record = PositionStack[0];
    root_history = history_count;
    std::memcpy(root_keys, KeyHistory, sizeof(uint64_t) * static_cast<size_t>(history_count + 1));
    stop_flag.store(0, std::memory_order_relaxed);
    for (std::atomic<int>& n : at_depth) n.store(0, std::memory_order_relaxed);
    for (std::atomic<uint32_t>& b : busy_moves) b.store(0, std::memory_order_relaxed);
    node_limit.store(control.pondering ? 0 : control.limits->nodes, std::memory_order_relaxed);
    for (int i = 0; i < helper_count; i++) helpers[i]->published.store(0, std::memory_order_relaxed);
    main_published.store(0, std::memory_order_relaxed);
    {
        std::lock_guard<std::mutex> guard(lock);
        job_part = nullptr;
        running = helper_count;
        generation++;
        search_shared = true;
    }
    wake.notify_all();
}

bool search_shared;
std::atomic<uint32_t> busy_moves[BusyMoveSlots];

void note_iteration(int depth, int score, int move) {
    if (helper_count == 0) return;
    const int index = this_helper ? this_helper->index : 0;
    completed[index].store(pack_result(depth, score, move), std::memory_order_relaxed);
}

ThreadResult deeper_helper_iteration() {
    ThreadResult best = unpack_result(completed[0].load(std::memory_order_relaxed));
    best.move = 0;
    for (int i = 1; i <= helper_count; i++) {
        const ThreadResult r = unpack_result(completed[i].load(std::memory_order_relaxed));
        if (r.move != 0 && r.depth > best.depth) best = r;
    }
    return best;
}

void run_on_every_thread(void (*part)(int index, int parts)) {
    if (helper_count == 0) {
        part(0, 1);
        return;
    }
    {
        std::lock_guard<std::mutex> guard(lock);
        job_part = part;
        job_parts = helper_count + 1;
        running = helper_count;
        generation++;
    }
    wake.notify_all();
    part(0, helper_count + 1);
    std::unique_lock<std::mutex> guard(lock);
    idle.wait(guard, [] { return running == 0; });
}

void clear_thread_counts() {
    for (int i = 0; i <= helper_count; i++) completed[i].store(0, std::memory_order_relaxed);
    main_published.store(0, std::memory_order_relaxed);
    main_iterations = 0;
    for (int i = 0; i < helper_count; i++) {
        helpers[i]->published.store(0, std::memory_order_relaxed);
        helpers[i]->iterations.store(0, std::memory_order_relaxed);
    }
}

void keep_reported_nodes() { main_reported = node_count; }

ThreadFigures thread_figures(int thread) {
    // Each thread's own record, read apart from total_nodes.
    if (thread == 0) return {main_iterations, main_reported};
    const Helper* const h = helpers[thread - 1];
    return {h->iterations.load(std::memory_order_relaxed), h->published.load(std::memory_order_relaxed)};
}

uint64_t total_nodes() {
    // This thread's own count as it stands, every other's as last published.
    uint64_t total = this_helper ? main_published.load(std::memory_order_relaxed) : node_count;
    for (int i = 0; i < helper_count; i++)
        total += helpers[i] == this_helper ? node_count : helpers[i]->published.load(std::memory_order_relaxed);
    return total;
}

void clear_helper_tables(bool pawn_hashes) {
    for (int i = 0; i < helper_count; i++) {
        reset_history(*helpers[i]->history);
        if (pawn_hashes) rezero(helpers[i]->pawns, sizeof(PawnEntry) * PawnHashSize);
    }
}

void enter_depth(int depth) {
    if (helper_count) depth_slot(depth).fetch_add(1, std::memory_order_relaxed);
}

void leave_depth(int depth) {
    if (this_helper)
        this_helper->iterations.store(this_helper->iterations.load(std::memory_order_relaxed) + 1,
                                      std::memory_order_relaxed);
    else
        main_iterations++;
    if (helper_count) depth_slot(depth).fetch_sub(1, std::memory_order_relaxed);
}

int free_depth(int depth, int depth_limit) {
    const int crowd = (helper_count + 2) / 2;  // half the threads, rounded up
    for (int skipped = 0; skipped < HelperDepthSkip && depth + OnePly < depth_limit; skipped++) {
        if (depth_slot(depth).load(std::memory_order_relaxed) < crowd) break;
        depth += OnePly;
    }
    return depth;
}
