// The exchange test: whether a move loses material by the exchange on its
// destination, on small positions.
#include <gtest/gtest.h>

#include "movegen_helpers.h"

TEST(See, Exchange_Outcomes_On_Small_Positions) {
    const struct {
        const char* fen;
        const char* move;
        int expected;
    } cases[] = {
        // The victim is worth at least the capturer, whatever defends it.
        {"4k3/4p3/3n4/2P5/8/8/8/4K3 w - - 0 1", "c5d6", 1},
        {"4k3/4p3/3q4/8/8/8/8/3QK3 w - - 0 1", "d1d6", 1},
        {"4k3/4p3/3q4/8/8/8/8/3RK3 w - - 0 1", "d1d6", 1},
        // En passant, even onto a square an enemy pawn guards.
        {"4k3/2p5/8/3pP3/8/8/8/4K3 w - d6 0 1", "e5d6", 1},
        // A pawn defended by a pawn.
        {"4k3/8/2p5/3p4/8/4N3/8/4K3 w - - 0 1", "e3d5", 0},
        {"4k3/8/4n3/8/3P4/4P3/8/4K3 b - - 0 1", "e6d4", 0},
        // A pawn defended by a knight: enough when an own pawn backs up.
        {"4k3/8/5n2/3p4/4P3/4N3/8/4K3 w - - 0 1", "e3d5", 1},
        {"4k3/8/5n2/3p4/8/4N3/8/4K3 w - - 0 1", "e3d5", 0},
        // A bishop behind the queen's origin defends the pawn.
        {"4k3/8/8/8/3p4/8/1Q6/b3K3 w - - 0 1", "b2d4", 0},
        {"4k3/8/8/8/3p4/8/1Q6/4K3 w - - 0 1", "b2d4", 1},
        // Rook takes a knight defended by a bishop: the second rook behind
        // the first makes it even.
        {"1b2k3/8/3n4/8/3R4/3R4/8/4K3 w - - 0 1", "d4d6", 1},
        {"1b2k3/8/3n4/8/3R4/8/8/4K3 w - - 0 1", "d4d6", 0},
        // Doubled enemy rooks: the one behind joins once the first has taken.
        {"3r3k/3r4/8/3p4/8/8/3R4/3R3K w - - 0 1", "d2d5", 0},
        {"7k/3r4/8/3p4/8/8/3R4/3R3K w - - 0 1", "d2d5", 1},
        // A quiet move onto a square an enemy rook attacks.
        {"2r1k3/8/8/8/8/8/8/1N2K3 w - - 0 1", "b1c3", 0},
        {"2r1k3/8/8/8/8/8/3P4/1N2K3 w - - 0 1", "b1c3", 1},
        // The enemy king may take only when nothing takes back.
        {"4k3/3p4/8/8/8/8/3R4/3R2K1 w - - 0 1", "d2d7", 1},
        {"4k3/3p4/8/8/8/8/3R4/6K1 w - - 0 1", "d2d7", 0},
        // King moves onto attacked squares: by a pawn, a knight, a bishop, a
        // rook; a defended piece; and a safe square.
        {"4k3/8/8/8/8/3p4/8/4K3 w - - 0 1", "e1e2", 0},
        {"4k3/8/8/8/8/2n5/8/4K3 w - - 0 1", "e1e2", 0},
        {"4k3/8/8/7b/8/8/8/4K3 w - - 0 1", "e1e2", 0},
        {"4k3/8/8/8/8/8/r7/4K3 w - - 0 1", "e1e2", 0},
        {"3rk3/8/8/8/8/8/3n4/4K3 w - - 0 1", "e1d2", 0},
        {"4k3/8/8/8/8/8/8/4K3 w - - 0 1", "e1e2", 1},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(std::string(row.fen) + " " + row.move);
        ASSERT_EQ(setup_position(row.fen), nullptr);
        const int move = move_from_text(row.move);
        EXPECT_EQ(see_not_losing(move), row.expected);
        // The score half of a list entry is ignored.
        EXPECT_EQ(see_not_losing(static_cast<int>(scored_move(move, 57))), row.expected);
    }
}
