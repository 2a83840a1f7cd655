// Control of a running search: the polls from the tree and from the driver,
// which execute the waiting commands and apply the node limit and the time
// budgets, and the abandoning jump back to the driver.
#include <csetjmp>

#include "platform/platform.h"
#include "search/search.h"

SearchLimits search_limits;
int search_stop;
int search_untimed = 1;
int search_pondering;

uint64_t poll_interval = PollInterval;

namespace {

bool by_limit;  // the last abandoned search ended by a limit, not by a command

[[noreturn]] void abandon_search(bool limit = true) {
    by_limit = limit;
    search_stop = 1;
    std::longjmp(search_jump, 1);
}

// The fractions of the soft budget after which the flags let the search end:
// the whole of it, and 12, 9 and 4 sixteenths when the best move has not
// changed, has stayed first throughout the iteration, or looked easy.
bool soft_budget_spent(int64_t elapsed, int64_t soft) {
    return elapsed > soft || (best_changed == 0 && 16 * elapsed > 12 * soft) ||
           (best_stable == 1 && 16 * elapsed > 9 * soft) || (easy_move == 1 && 16 * elapsed > 4 * soft);
}

}  // namespace

bool stopped_by_limit() { return by_limit; }

void poll_search(int in_search) {
    if (search_stop) abandon_search(false);
    report_poll();
    if (search_stop) abandon_search(false);
    // While pondering a bestmove would be out of turn: the node limit applies
    // from ponderhit on.
    if (search_limits.nodes != 0 && nodes >= search_limits.nodes && !search_pondering) abandon_search();

    if (search_untimed) return;
    const int64_t elapsed = static_cast<int32_t>(now_ms() - search_limits.start_time);
    if (elapsed > search_limits.hard_limit) abandon_search();
    if (in_search) return;
    if (search_limits.fixed_time) return;  // a fixed move time is used in full

    // Between iterations: half the hard budget, then the soft one unless the
    // score has just dropped.
    if (2 * elapsed > search_limits.hard_limit) abandon_search();
    if (score_dropped) return;
    if (soft_budget_spent(elapsed, search_limits.soft_limit)) abandon_search();
}

bool ponderhit_ends_search() {
    if (search_limits.fixed_time) return false;  // a fixed move time is used in full from here on
    return soft_budget_spent(iteration_time, search_limits.soft_limit);
}
