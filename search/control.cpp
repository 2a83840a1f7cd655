// Control of a running search: the polls from the tree and from the driver,
// which execute the waiting commands and apply the node limit and the time
// budgets, and the abandoning jump back to the driver; every time test of a
// search: in the polls, at ponderhit, and at the root for the answer the
// previous search may already have given.
#include <csetjmp>

#include "platform/platform.h"
#include "search/search.h"

SearchLimits search_limits;
int search_stop;
int search_untimed = 1;
int search_pondering;

int multipv_request;

uint64_t poll_interval = PollInterval;
THREAD_LOCAL uint64_t poll_nodes;

namespace {

THREAD_LOCAL bool by_limit;  // the last abandoned search ended by a limit, not by a command

[[noreturn]] void abandon_search(bool limit = true) {
    by_limit = limit;
    if (!is_helper_thread()) search_stop = 1;
    std::longjmp(search_jump, 1);
}

// The fractions of the soft budget after which the flags let the search end:
// the whole of it, and 12, 9 and 4 sixteenths when the best move has not
// changed, has stayed first throughout the iteration, or looked easy.
bool soft_budget_spent(int64_t elapsed, int64_t soft) {
    return elapsed > soft || (best_changed == 0 && 16 * elapsed > 12 * soft) ||
           (best_stable == 1 && 16 * elapsed > 9 * soft) || (easy_move == 1 && 16 * elapsed > 4 * soft);
}

// The budgets between iterations: half the hard one, then the soft one
// unless the score has just dropped.
bool iteration_budget_spent(int64_t elapsed) {
    if (2 * elapsed > search_limits.hard_limit) return true;
    if (score_dropped) return false;
    return soft_budget_spent(elapsed, search_limits.soft_limit);
}

}  // namespace

int search_elapsed_ms() { return static_cast<int32_t>(now_ms() - search_limits.start_time); }

bool stopped_by_limit() { return by_limit; }

void request_multipv(int lines) { multipv_request = lines; }

void poll_search(int in_search) {
    // A helper only makes its count known and looks whether it must stop.
    if (is_helper_thread()) {
        publish_nodes();
        if (helpers_must_stop()) abandon_search(false);
        return;
    }
    if (search_stop) abandon_search(false);
    publish_nodes();
    report_poll();
    if (search_stop) abandon_search(false);
    // While pondering a bestmove would be out of turn: the node limit applies
    // from ponderhit on.
    if (search_limits.nodes != 0 && total_nodes() >= search_limits.nodes && !search_pondering) abandon_search();

    // The time: the hard budget always, the others between iterations (a
    // fixed move time is used in full).
    if (search_untimed) return;
    const int64_t elapsed = search_elapsed_ms();
    if (elapsed > search_limits.hard_limit) abandon_search();
    if (in_search || search_limits.fixed_time) return;
    if (iteration_budget_spent(elapsed)) abandon_search();
}

bool ponderhit_ends_search() {
    if (search_limits.fixed_time) return false;  // a fixed move time is used in full from here on
    return soft_budget_spent(iteration_time, search_limits.soft_limit);
}

void forget_previous_search() {
    iteration_time = 0;
    last_depth = NoLastDepth;
}

bool previous_search_may_answer() {
    return last_depth < NoLastDepth && !search_limits.fixed_time && search_limits.searchmove_count == 0;
}

// The previous search reached last_depth in iteration_time.  Its exact score
// of this position at the stored depth, at most four plies less, answers
// when the move's budget (a third of it for an easy move), doubled for each
// ply from the stored depth up to last_depth and taken 7/5 for a half ply
// left over, is less than that time.
bool previous_search_answers(int stored_depth) {
    if (stored_depth < last_depth - PreviousAnswerDepthLag) return false;
    const int soft_limit = search_limits.soft_limit;
    int64_t budget = easy_move ? int64_t(soft_limit) * 4 / 12 : soft_limit;
    int depth = stored_depth;
    while (depth < last_depth - 1) {
        depth += OnePly;
        budget *= 2;
    }
    if (depth < last_depth) budget = budget * 7 / 5;
    return budget < iteration_time;
}
