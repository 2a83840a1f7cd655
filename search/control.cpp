// Control of a running search: the polls from the tree and from the driver,
// which execute the waiting commands and apply the node limit and the time
// budgets, and the abandoning jump back to the driver; every time test of a
// search: in the polls, at ponderhit, and at the root for the answer the
// previous search may already have given.
#include "search/control.h"

#include <csetjmp>

#include "platform/platform.h"
#include "search/report.h"
#include "search/root.h"
#include "search/skill.h"
#include "search/threads.h"

namespace {

// The limits of no search: between searches, nothing is limited.
const SearchLimits NoLimits = {};

}  // namespace

SearchControl control = {&NoLimits, 0, false, true, false, PollInterval, 0};
THREAD_LOCAL uint64_t poll_nodes;

namespace {

THREAD_LOCAL bool by_limit;  // the last abandoned search ended by a limit, not by a command

[[noreturn]] void abandon_search(bool limit = true) {
    by_limit = limit;
    if (!is_helper_thread()) control.stop = true;
    std::longjmp(root.jump, 1);
}

// The fractions of the soft budget after which the flags let the search end:
// the whole of it, and 12, 9 and 4 sixteenths when the best move has not
// changed, has stayed first throughout the iteration, or looked easy.
bool soft_budget_spent(int64_t elapsed, int64_t soft) {
    return elapsed > soft || (root.best_changed == 0 && 16 * elapsed > 12 * soft) ||
           (root.best_stable == 1 && 16 * elapsed > 9 * soft) || (root.easy_move == 1 && 16 * elapsed > 4 * soft);
}

// The budgets between iterations: half the hard one, then the soft one
// unless the score has just dropped.
bool iteration_budget_spent(int64_t elapsed) {
    if (2 * elapsed > control.limits->hard_limit) return true;
    if (root.score_dropped) return false;
    return soft_budget_spent(elapsed, control.limits->soft_limit);
}

}  // namespace

void start_control(const SearchLimits& limits, bool ponder) {
    control.limits = &limits;
    control.start_time = limits.start_time;
    control.stop = false;
    control.pondering = ponder;
    control.untimed = ponder || untimed_by_limits(limits);
    control.poll_interval = limits.nodes || limits.strength.nodes ? NodeLimitPollInterval : PollInterval;
    control.multipv_request = 0;
}

void end_control() { control.limits = &NoLimits; }

void request_stop() { control.stop = true; }

bool stop_requested() { return control.stop; }

int search_elapsed_ms() { return static_cast<int32_t>(now_ms() - control.start_time); }

bool stopped_by_limit() { return by_limit; }

void request_multipv(int lines) { control.multipv_request = lines; }

void poll_search(int in_search) {
    // A helper only makes its count known and looks whether it must stop.
    if (is_helper_thread()) {
        publish_nodes();
        if (helpers_must_stop()) abandon_search(false);
        // The tree has just set poll_nodes to its count: the next poll comes
        // after HelperPollInterval moves instead of the poll interval.
        if (control.poll_interval > HelperPollInterval) poll_nodes -= control.poll_interval - HelperPollInterval;
        return;
    }
    if (control.stop) abandon_search(false);
    publish_nodes();
    report_poll();
    if (control.stop) abandon_search(false);
    // While pondering a bestmove would be out of turn: the node limit applies
    // from ponderhit on.
    const SearchLimits& limits = *control.limits;
    if (limits.nodes != 0 && total_nodes() >= limits.nodes && !control.pondering) abandon_search();
    // A weakened level's budget applies while pondering too: the search then
    // waits for ponderhit with its move.
    if (strength_nodes_spent()) abandon_search();

    // The time: the hard budget always, the others between iterations (a
    // fixed move time is used in full).
    if (control.untimed) return;
    const int64_t elapsed = search_elapsed_ms();
    if (elapsed > limits.hard_limit) abandon_search();
    if (in_search || limits.fixed_time) return;
    if (iteration_budget_spent(elapsed)) abandon_search();
}

bool ponderhit_ends_search() {
    if (control.limits->fixed_time) return false;  // a fixed move time is used in full from here on
    return soft_budget_spent(root.iteration_time, control.limits->soft_limit);
}

void ponderhit() {
    const SearchLimits& limits = *control.limits;
    control.pondering = false;
    helpers_keep_node_limit();
    control.untimed = untimed_by_limits(limits);
    if (!control.untimed && ponderhit_ends_search()) control.stop = true;
    // A pondering search that has reached a limit of its own ends now.
    if (limits.nodes != 0 && node_count >= limits.nodes) control.stop = true;
}

void forget_previous_search() {
    root.iteration_time = 0;
    root.last_depth = NoLastDepth;
}

bool previous_search_may_answer() {
    // A weakened level always searches for its own choice.
    return root.last_depth < NoLastDepth && !control.limits->fixed_time && control.limits->searchmove_count == 0 &&
           control.limits->strength.elo == 0;
}

// The previous search reached root.last_depth in root.iteration_time.  Its exact score
// of this position at the stored depth, at most four plies less, answers
// when the move's budget (a third of it for an easy move), doubled for each
// ply from the stored depth up to last_depth and taken 7/5 for a half ply
// left over, is less than that time.
bool previous_search_answers(int stored_depth) {
    const int last_depth = root.last_depth;
    if (stored_depth < last_depth - PreviousAnswerDepthLag) return false;
    const int soft_limit = control.limits->soft_limit;
    int64_t budget = root.easy_move ? int64_t(soft_limit) * 4 / 12 : soft_limit;
    int depth = stored_depth;
    while (depth < last_depth - 1) {
        depth += OnePly;
        budget *= 2;
    }
    if (depth < last_depth) budget = budget * 7 / 5;
    return budget < root.iteration_time;
}
