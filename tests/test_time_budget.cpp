// The soft and hard time budgets that go computes from the clock of the side
// to move.
#include <gtest/gtest.h>

#include <cstdint>

#include "protocol/protocol.h"

namespace {

// Checks time_budget against tables of exact expected milliseconds. Each row holds a clock,
// increment, moves to go and ponder flag with the soft and hard limits they must give, and both
// tests hand their rows to one loop that calls the function and compares. The second table repeats
// the rules with clocks near the top of the int range.
struct BudgetCase {
    int time, inc, movestogo, ponder;
    int soft, hard;
    const char* what;
};

template <size_t N>
void expect_budgets(const BudgetCase (&cases)[N]) {
    for (const BudgetCase& c : cases) {
        // Names the row in a failure message; the checks below don't stop the loop, so later rows
        // still run.
        SCOPED_TRACE(c.what);
        const TimeBudget b = time_budget(c.time, c.inc, c.movestogo, c.ponder);
        EXPECT_EQ(b.soft_limit, c.soft);
        EXPECT_EQ(b.hard_limit, c.hard);
    }
}

}  // namespace

TEST(TimeBudget, Budgets_Follow_The_Clock_Increment_And_Moves_To_Go) {
    // The first row fits (60000 - 1000) / 38 = 1552 and 59000 / 3 = 19666, fractions dropped. The
    // soft limit may exceed the hard one, as 7500 against 3000 shows.
    const BudgetCase cases[] = {
        {60000, 0, 0, 0, 1552, 19666, "a second kept back, a third of the rest as the hard budget"},
        {60000, 1000, 0, 0, 2342, 19666, "thirty increments count towards the soft budget"},
        {10000, 0, 40, 0, 245, 3000, "moves to go above 30 count as 30"},
        {10000, 0, 30, 0, 245, 3000, "30 moves to go"},
        {10000, 0, 31, 0, 245, 3000, "31 moves to go count as 30"},
        {10000, 0, 60, 0, 245, 3000, "60 moves to go count as 30"},
        {10000, 0, 61, 0, 118, 3000, "61 moves to go are taken as they are"},
        {10000, 500, 1, 0, 7500, 3000, "one move to go: k = 1"},
        {10000, 500, 2, 0, 7500, 3000, "two moves to go: k = 1 as well"},
        {10000, 500, 3, 0, 3947, 3000, "three moves to go: k = 2"},
        {1500, 0, 0, 0, 19, 250, "half the clock kept back when it is under two seconds"},
        {60000, 0, 0, 1, 2134, 19666, "pondering stretches the soft budget by 22/16"},
        {0, 0, 0, 0, 0, 0, "no clock"},
        {0, 1000, 0, 0, 789, 0, "no clock but the increment share"},
        {1, 0, 0, 0, 0, 0, "one millisecond"},
        {-5000, 0, 0, 0, -65, -833, "a negative clock gives negative budgets"},
    };
    expect_budgets(cases);
}

TEST(TimeBudget, Huge_Clocks_Do_Not_Overflow) {
    // Each of these overflows a 32-bit product or sum on the way.
    const BudgetCase cases[] = {
        {2000000000, 100000000, 0, 0, 131578921, 666666333, "thirty increments beyond 32 bits"},
        {2000000000, 0, 0, 1, 72368384, 666666333, "the ponder stretch beyond 32 bits"},
        {100000000, 0, 10, 0, 8771842, 33333000, "thirty times the clock beyond 32 bits"},
        {INT32_MAX, 0, 1, 0, 1695381037, 715827549, "the largest clock with one move to go"},
        {INT32_MAX, INT32_MAX, 0, 0, 1751894527, 715827549, "the largest clock and increment"},
        {INT32_MAX, INT32_MAX, 0, 1, INT32_MAX, 715827549, "a soft budget beyond 32 bits is clamped"},
    };
    expect_budgets(cases);
}
