// The evasion generator: every move out of check, in its order and with its
// ordering scores.
#include <gtest/gtest.h>

#include "movegen_helpers.h"

using namespace movegen_test;

TEST(Evasions, Moves_Come_In_The_Designed_Order_With_The_Designed_Scores) {
    const struct {
        const char* fen;
        const char* expected;
    } cases[] = {
        // Double check by a rook and a knight: king steps only, none along
        // the rook's file (e3 behind the king, e5 in front).
        {"k3r3/8/5n2/8/4K2B/8/8/8 w - - 0 1", "e4d3/2 e4f3/2 e4d4/2 e4f4/2 e4f5/2"},
        // Check along a file: king steps off the file, then knights and
        // sliders onto the line or the checker (dark bishop 2, queen 0, rook 1).
        {"k3r2R/8/6N1/1QN5/4K2B/8/8/8 w - - 0 1",
         "e4d3/2 e4f3/2 e4d4/2 e4f4/2 e4d5/2 e4f5/2 c5e6/4 g6e5/4 g6e7/4 h4e7/2 b5e8/44 h8e8/45"},
        // Check along a rank: single steps onto the line, then double steps.
        {"k7/8/8/8/r6K/3PP3/2P1P3/8 w - - 0 1", "h4g3/2 h4h3/2 h4g5/2 h4h5/2 d3d4/5 e3e4/5 c2c4/5"},
        // Check along the last rank: the capture of the checker and the
        // interpositions promote to a queen.
        {"r6K/1PP5/8/8/8/8/8/k7 w - - 0 1", "b7a8q/49 h8g7/2 h8h7/2 b7b8q/5 c7c8q/5"},
        // A pawn that has just stepped twice gives check: en passant first,
        // then the ordinary capture, then the king (which may take it).
        {"7k/8/8/3pP3/2P1K3/8/8/8 w - d6 0 1", "e5d6(ep)/17 c4d5/17 e4d3/2 e4e3/2 e4f3/2 e4d4/2 e4f4/2 e4d5/14 e4f5/2"},
        // Black to move: a pinned knight still takes the checker; a light
        // bishop interposes with 7, a dark one with 6.
        {"2b1kb2/8/2n5/4R3/B7/8/8/7K b - - 0 1", "e8d7/6 e8f7/6 e8d8/6 c6e5/48 c6e7/8 c8e6/7 f8e7/6"},
        // The checker is not the pawn that stepped twice: the en-passant
        // capture that would interpose on d6 is left out (and a3 behind the
        // king on the diagonal is no escape).
        {"5b1k/8/8/3pP3/1K6/8/8/8 w - d6 0 1", "b4b3/2 b4c3/2 b4a4/2 b4a5/2 b4b5/2"},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.fen);
        ASSERT_EQ(setup_position(row.fen), nullptr);
        compute_attacks();
        uint32_t list[MoveListSize];
        list[0] = 0xDEADBEEF;
        uint32_t* end = gen_evasions(list);
        EXPECT_EQ(*end, 0u);
        EXPECT_EQ(listing(list, end), row.expected);
    }
}
