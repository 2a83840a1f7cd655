// The perft command through the real binary: its lines, promotions by their
// letter, and the depths it refuses.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine_process.h"

namespace {

// The output of one session without the banner (its name line and the empty
// line after it).
std::vector<std::string> session(const std::string& input) {
    int status = 0;
    std::vector<std::string> lines = split_lines(run_session(input, &status));
    EXPECT_EQ(status, 0);
    // The two lines are dropped only when both look like the banner. Any other output stays whole,
    // so an unexpected first line still shows up in the comparison.
    if (lines.size() >= 2 && lines[0].rfind("Brisel", 0) == 0 && lines[1].empty())
        lines.erase(lines.begin(), lines.begin() + 2);
    return lines;
}

}  // namespace

// The comparison is exact, so it also fixes the order of the root moves, with each double pawn
// step before the single one. Each of the 20 moves leaves 20 replies, which makes 400.
TEST(PerftCommand, Prints_Each_Root_Move_With_Its_Count_Then_The_Total) {
    std::vector<std::string> expected;
    for (const char* move : {"a2a4", "a2a3", "b2b4", "b2b3", "c2c4", "c2c3", "d2d4", "d2d3", "e2e4", "e2e3",
                             "f2f4", "f2f3", "g2g4", "g2g3", "h2h4", "h2h3", "b1a3", "b1c3", "g1f3", "g1h3"})
        expected.push_back(std::string(move) + ": 20");
    expected.push_back("");
    expected.push_back("Nodes searched: 400");
    EXPECT_EQ(session("perft 2\nquit\n"), expected);
}

// Four promotions and three king moves make 7. At depth 1 each root move counts as one node.
TEST(PerftCommand, Names_Promotions_With_Their_Piece_Letter) {
    const std::vector<std::string> lines = session("position fen k7/4P3/8/8/8/8/8/K7 w - - 0 1\nperft 1\nquit\n");
    const std::vector<std::string> expected = {"e7e8q: 1", "e7e8n: 1", "e7e8r: 1", "e7e8b: 1",         "a1b1: 1",
                                               "a1a2: 1",  "a1b2: 1",  "",         "Nodes searched: 7"};
    EXPECT_EQ(lines, expected);
}

// Depth zero prints no root moves, only the empty line and a total of 1. A number with trailing
// letters, 2x, is refused and not read as 2, while -4 gives the same output as depth zero.
TEST(PerftCommand, Depth_Zero_Counts_Only_The_Position_And_A_Missing_Depth_Is_Refused) {
    const std::string refusal = "info string perft needs a depth: perft <depth>, at most 16";
    const std::vector<std::string> expected = {"", "Nodes searched: 1", refusal, refusal, refusal,
                                               "", "Nodes searched: 1"};
    EXPECT_EQ(session("perft 0\nperft\nperft abc\nperft 2x\nperft -4\nquit\n"), expected);
}

TEST(PerftCommand, Refuses_Depths_The_Position_Stack_Cannot_Hold) {
    const std::vector<std::string> lines = session("perft 17\nperft 1\nquit\n");
    // One refusal, 20 root moves, an empty line and the total make 23 lines. The assertion also
    // guards the fixed indices below, and the second command shows that a refusal does not end the
    // session.
    ASSERT_EQ(lines.size(), 23u);
    EXPECT_EQ(lines[0], "info string perft depth must be at most 16");
    EXPECT_EQ(lines[21], "");
    EXPECT_EQ(lines[22], "Nodes searched: 20");
}
