// The time budgets stay exact, and free of overflow, for every clock value
// the go command can read (numbers saturate at the 32-bit range).
#include <gtest/gtest.h>

#include <cstdint>

#include "protocol/protocol.h"

namespace {

constexpr int Max = INT32_MAX;
constexpr int Min = INT32_MIN;

}  // namespace

// Found by the fuzz target: "movestogo -2147483648" overflowed in the
// moves-to-go share (movestogo - 1 in 32 bits), and huge clocks with many
// moves to go overflowed its product with 30 even in 64 bits.  The expected
// budgets are the formula's exact values, clamped to 32 bits.
TEST(ClockArithmetic, Extreme_Clock_Values_Give_The_Exact_Clamped_Budgets) {
    const struct {
        int time, inc, movestogo, ponder;
        int soft, hard;
    } rows[] = {
        {10000, 100, Min, 0, 7184, 3000},  // k = 1, as for any movestogo below 2
        {10000, 100, -7, 0, 7184, 3000},
        {10000, 100, 1, 0, 7184, 3000},
        {Min, Min, Max, 0, -1695381827, -357913941},
        {Min, Min, Max, 1, Min, -357913941},
        {Max, Max, 1000, 1, Max, 715827549},
        {Max, Max, Max, 0, 1695381827, 715827549},
        {Max, Min, 61, 0, -1667125476, 715827549},
        {5000, Max, 0, 1, Max, 1333},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(testing::Message() << "time " << row.time << " inc " << row.inc << " movestogo " << row.movestogo
                                        << " ponder " << row.ponder);
        const TimeBudget b = time_budget(row.time, row.inc, row.movestogo, row.ponder);
        EXPECT_EQ(b.soft_limit, row.soft);
        EXPECT_EQ(b.hard_limit, row.hard);
    }
}
