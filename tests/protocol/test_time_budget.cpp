// The soft and hard time budgets that go computes from the clock of the side
// to move.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "board/board.h"
#include "protocol/protocol.h"

namespace {

// Checks the soft and hard limits in two ways: as plain arithmetic in time_budget, and as what
// read_go leaves in SearchLimits for a whole go command. The arithmetic tests send their tables
// through expect_budgets, which calls time_budget once a row and compares both limits. The go
// tests set up a position first, because the side to move picks the clock. One of them also
// changes the globals ponder_option and move_overhead and puts them back at its end.
struct BudgetCase {
    int time, inc, movestogo, ponder;
    int soft, hard;
    const char* what;
};

// N is deduced from the array passed by reference, so a table can grow without a count to keep in
// step.
template <size_t N>
void expect_budgets(const BudgetCase (&cases)[N]) {
    for (const BudgetCase& c : cases) {
        SCOPED_TRACE(c.what);
        const TimeBudget b = time_budget(c.time, c.inc, c.movestogo, c.ponder);
        EXPECT_EQ(b.soft_limit, c.soft);
        EXPECT_EQ(b.hard_limit, c.hard);
    }
}

}  // namespace

TEST(TimeBudget, Budgets_Follow_The_Clock_Increment_And_Moves_To_Go) {
    // With rest for the clock less the part kept back, the soft figures fit (30 * rest / k + 30 *
    // inc) / 38 and the hard ones rest / 3, cut towards zero. Three moves to go on 10000 with
    // increment 500: rest 9000, k = 2, (135000 + 15000) / 38 = 3947, and 9000 / 3 = 3000. The soft
    // limit may thus exceed the hard one.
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

// In the last row (2147482647 + 30 * 2147483647) / 38 = 1751894527, and 22/16 of that is
// 2408854974, more than an int holds, so INT32_MAX itself is expected.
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

// The budgets as the go command hands them on: the clock of the side to
// move, its increment, the moves to go, the Ponder option and Move Overhead
// all change what the search gets, whatever the order of the parameters.
TEST(GoLimits, The_Budget_Comes_From_The_Clock_Of_The_Side_To_Move) {
    const char* const WhiteToMove = "4k3/8/8/8/8/8/8/4K3 w - - 0 1";
    const char* const BlackToMove = "4k3/8/8/8/8/8/8/4K3 b - - 0 1";
    struct Case {
        const char* fen;
        const char* go;
        int ponder_option, overhead;
        int soft, hard;
        const char* what;
    };
    // The nine tenths row in numbers: 1000 less 900 leaves 100, half of that kept back leaves 50,
    // and 50 / 38 = 1, 50 / 3 = 16.
    const Case cases[] = {
        {WhiteToMove, "wtime 60000 btime 10000 winc 1000 binc 0", 0, 0, 2342, 19666, "White's clock and increment"},
        {BlackToMove, "wtime 60000 btime 10000 winc 1000 binc 0", 0, 0, 236, 3000, "Black's clock, not White's"},
        {BlackToMove, "wtime 10000 btime 60000 winc 0 binc 1000", 0, 0, 2342, 19666, "Black's increment"},
        {BlackToMove, "binc 1000 winc 0 btime 60000 wtime 10000", 0, 0, 2342, 19666, "in any order"},
        {WhiteToMove, "wtime 10000 btime 10000 movestogo 40", 0, 0, 245, 3000, "moves to go"},
        {WhiteToMove, "movestogo 2 wtime 10000 winc 500", 0, 0, 7500, 3000, "one move to go"},
        {WhiteToMove, "wtime 60000 btime 60000", 1, 0, 2134, 19666, "the Ponder option stretches the soft budget"},
        {WhiteToMove, "wtime 61000 btime 61000", 0, 1000, 1552, 19666, "Move Overhead comes off the clock"},
        {WhiteToMove, "wtime 1000 btime 1000", 0, 5000, 1, 16, "but never more than nine tenths of it"},
        {WhiteToMove, "wtime 60000 btime 60000 depth 30", 0, 0, 1552, 19666, "a depth does not turn the clock off"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.what) + ": go " + c.go);
        ASSERT_EQ(setup_position(c.fen), nullptr);
        ponder_option = c.ponder_option;
        move_overhead = c.overhead;
        SearchLimits limits;
        // Preset to the wrong answer, so that the check below shows read_go writing it.
        bool ponder = true;
        read_go(c.go, limits, ponder);
        EXPECT_TRUE(limits.clock);
        EXPECT_FALSE(ponder);
        EXPECT_EQ(limits.soft_limit, c.soft);
        EXPECT_EQ(limits.hard_limit, c.hard);
    }
    // The options and the position are globals of the test process, so they go back to their
    // defaults for the tests that follow.
    ponder_option = 0;
    move_overhead = 0;
    setup_position(StartFen);
}

TEST(GoLimits, Every_Limit_Given_Applies) {
    ASSERT_EQ(setup_position(StartFen), nullptr);
    SearchLimits l;
    bool ponder;
    read_go("depth 7 nodes 5000 movetime 300 mate 3 wtime 9000", l, ponder);
    EXPECT_EQ(l.depth, 7);
    EXPECT_EQ(l.nodes, 5000u);
    EXPECT_EQ(l.mate, 3);
    EXPECT_TRUE(l.fixed_time) << "a move time replaces the clock budgets";
    // The move time itself, not the 2666 that a third of 8000 would give for wtime 9000.
    EXPECT_EQ(l.hard_limit, 300);
    EXPECT_FALSE(l.infinite);

    read_go("ponder infinite searchmoves e2e4 g1f3 depth 2", l, ponder);
    EXPECT_TRUE(ponder);
    EXPECT_TRUE(l.infinite);
    EXPECT_EQ(l.depth, 2);
    // An assertion, because the two elements are read next.
    ASSERT_EQ(l.searchmove_count, 2);
    EXPECT_EQ(l.searchmoves[0], move_from_text("e2e4"));
    EXPECT_EQ(l.searchmoves[1], move_from_text("g1f3"));

    // The same struct again, still holding depth 2 and infinite from the line before: an empty go
    // has to clear them.
    read_go("", l, ponder);
    EXPECT_FALSE(l.depth || l.clock || l.fixed_time || l.nodes || l.mate || l.infinite || ponder);
    EXPECT_EQ(l.depth, 0);
}
