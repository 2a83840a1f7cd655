// The capture generator: the moves of chosen targets and the queen
// promotions, in their order and with their ordering scores.
#include <gtest/gtest.h>

#include "movegen_helpers.h"

using namespace movegen_test;

namespace {

Bitboard enemy_pieces() {
    const int e = current_record->turn ^ 1;
    return Board.bb[e] & ~Board.bb[e | WhiteKing];
}

}  // namespace

TEST(Captures, Moves_Come_In_The_Designed_Order_With_The_Designed_Scores) {
    constexpr Bitboard AllEnemies = 0;
    const struct {
        const char* fen;
        Bitboard targets;
        const char* expected;
    } cases[] = {
        // Push first, then the capture towards the a-file, then the h-file.
        {"k4r1r/6P1/8/8/8/8/8/K7 w - - 0 1", AllEnemies, "g7g8q/11 g7f8q/50 g7h8q/50"},
        // Unattacked targets: only en passant and promotions (with captures
        // of any enemy piece) are written.
        {"r6k/1P6/8/3pP3/8/8/8/1K5n w - d6 0 1", bit(H1), "e5d6(ep)/17 b7b8q/11 b7a8q/50"},
        // Two en-passant captures: the pawn that moves towards the a-file first.
        {"4k3/8/8/2PpP3/8/8/8/4K3 w - d6 0 1", AllEnemies, "e5d6(ep)/17 c5d6(ep)/17"},
        {"4k3/8/8/8/2pPp3/8/8/4K3 b - d3 0 1", AllEnemies, "e4d3(ep)/17 c4d3(ep)/17"},
        // An en-passant capture that exposes the own king is written too.
        {"8/8/8/KPp4r/8/8/8/7k w - c6 0 1", AllEnemies, "b5c6(ep)/17"},
        // The king leaves the defended knight alone; the rook takes it.
        {"3rk3/8/8/8/8/8/R2np3/4K3 w - - 0 1", AllEnemies, "e1e2/14 a2d2/21"},
        // Pawns (a-file side first), knights, bishops, king, rooks, queens;
        // the same scores for both colours.
        {"4k3/p6p/4p3/2n1r3/3P4/1B3N1Q/8/R5K1 w - - 0 1", AllEnemies,
         "d4c5/25 d4e5/49 f3e5/48 b3e6/15 a1a7/13 h3e6/12 h3h7/12"},
        {"r5k1/8/1b3n1q/3p4/2N1R3/4P3/P6P/4K3 b - - 0 1", AllEnemies,
         "d5c4/25 d5e4/49 f6e4/48 b6e3/15 a8a2/13 h6h2/12 h6e3/12"},
        // No capture wraps from one edge file to the other.
        {"4k3/P6b/r7/8/1p5P/P6n/8/4K3 w - - 0 1", AllEnemies, "a3b4/17 a7a8q/11"},
        {"4k3/8/8/p7/RP5p/7N/B6p/4K3 b - - 0 1", AllEnemies, "a5b4/17 h2h1q/11"},
        // A quiet position: nothing but the terminator.
        {StartFen, AllEnemies, ""},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.fen);
        ASSERT_EQ(setup_position(row.fen), nullptr);
        compute_attacks();
        uint32_t list[MoveListSize];
        list[0] = 0xDEADBEEF;
        uint32_t* end = gen_captures(row.targets ? row.targets : enemy_pieces(), list);
        EXPECT_EQ(*end, 0u);
        EXPECT_EQ(listing(list, end), row.expected);
    }
}

TEST(Captures, A_Second_List_Can_Be_Appended_At_The_Terminator) {
    ASSERT_EQ(setup_position("k4r1r/6P1/8/8/8/8/8/K7 w - - 0 1"), nullptr);
    compute_attacks();
    uint32_t list[MoveListSize];
    uint32_t* end = gen_captures(enemy_pieces(), list);
    ASSERT_EQ(end - list, 3);
    end = gen_quiets(end, NoHistory);
    EXPECT_EQ(listing(list, end), "g7g8q/11 g7f8q/50 g7h8q/50 a1b1/0 a1a2/0 a1b2/0");
}
