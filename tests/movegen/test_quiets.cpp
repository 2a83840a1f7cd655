// The quiet-move generator: castling, pawn steps, piece moves, their order
// and their history scores.
#include <gtest/gtest.h>

#include <string>

#include "movegen_helpers.h"

using namespace movegen_test;

namespace {

// The history the generator orders by: every entry one try, no cutoff, as a
// new game has it, unless a test sets it.
HistoryTable history;

// The table is shared by the tests in this file and one of them writes to it, so each test calls
// this first and does not depend on the order they run in. The value 1 has a high byte of 0
// cutoffs and a low byte of 1 try, which scores 0.
void reset_test_history() {
    for (auto& row : history)
        for (uint16_t& entry : row) entry = 1;
}

std::string quiets_of(const char* fen) {
    // Failures come back as text because ASSERT_EQ cannot be used in a function that returns a
    // string. The text matches no listing, so a comparison with a listing fails and prints the
    // reason.
    if (setup_position(fen) != nullptr) return "FEN refused";
    compute_attacks();
    uint32_t list[MoveListSize];
    // The list is uninitialised and could hold a zero by chance. With a nonzero first entry, a
    // generator that finds no moves must still write its own terminator.
    list[0] = 0xDEADBEEF;
    uint32_t* end = gen_quiets(list, history);
    if (*end != 0) return "no terminator";
    return listing(list, end);
}

// The castling entries at the head of the list.
std::string castles_of(const char* fen) {
    const std::string all = quiets_of(fen);
    std::string castles;
    size_t at = 0;
    while (at < all.size()) {
        size_t space = all.find(' ', at);
        if (space == std::string::npos) space = all.size();
        const std::string entry = all.substr(at, space - at);
        // Stopping at the first other move makes this a test of order too: a castling listed later
        // is not returned, and the comparison fails.
        if (entry.find("(c)") == std::string::npos) break;
        castles += (castles.empty() ? "" : " ") + entry;
        // After the last entry this is one past the end of the string, which ends the loop.
        at = space + 1;
    }
    return castles;
}

}  // namespace

TEST(Quiets, Start_Position_Has_Twenty_Moves_Double_Steps_First_All_Scored_Zero) {
    reset_test_history();
    EXPECT_EQ(quiets_of(StartFen),
              "a2a4/0 a2a3/0 b2b4/0 b2b3/0 c2c4/0 c2c3/0 d2d4/0 d2d3/0 e2e4/0 e2e3/0 f2f4/0 f2f3/0 g2g4/0 g2g3/0 "
              "h2h4/0 h2h3/0 b1a3/0 b1c3/0 g1f3/0 g1h3/0");
}

// The rook on h2 attacks the second rank, which leaves the king only d1 and f1. Castling stays
// possible because b1, c1 and d1 are empty and unattacked.
TEST(Quiets, Castling_Then_Pawns_Knights_Sliders_By_Square_And_The_King_Off_Attacked_Squares) {
    reset_test_history();
    EXPECT_EQ(quiets_of("4k3/8/8/8/8/8/1B5r/R3K1N1 w Q - 0 1"),
              "e1c1(c)/0 g1e2/0 g1f3/0 g1h3/0 a1b1/0 a1c1/0 a1d1/0 a1a2/0 a1a3/0 a1a4/0 a1a5/0 a1a6/0 a1a7/0 "
              "a1a8/0 b2c1/0 b2a3/0 b2c3/0 b2d4/0 b2e5/0 b2f6/0 b2g7/0 b2h8/0 e1d1/0 e1f1/0");
}

// A blocker two squares ahead stops only the double step: with a pawn on f4, f2f3 remains but f2f4
// does not.
TEST(Quiets, Pawn_Steps_Stop_At_Blockers_And_Leave_The_Seventh_Rank_To_Promotions) {
    reset_test_history();
    const struct {
        const char* fen;
        const char* expected;
    } cases[] = {
        {"4k3/4P3/8/8/5p2/8/3P1P2/K7 w - - 0 1", "d2d4/0 d2d3/0 f2f3/0 a1b1/0 a1a2/0 a1b2/0"},
        {"k7/3p1p2/8/5P2/8/8/4p3/4K3 b - - 0 1", "d7d5/0 d7d6/0 f7f6/0 a8a7/0 a8b7/0 a8b8/0"},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.fen);
        EXPECT_EQ(quiets_of(row.fen), row.expected);
    }
}

// On the queen side b1 must be empty for the rook to pass, but may be attacked, since the king
// never crosses it. The king's destination must be unattacked here, whereas is_pseudo_legal
// accepts e1g1 with a knight on h3.
TEST(Quiets, Castling_Needs_The_Right_Empty_Squares_And_Unattacked_Crossing_Squares) {
    reset_test_history();
    const struct {
        const char* fen;
        const char* expected;
    } cases[] = {
        {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "e1g1(c)/0 e1c1(c)/0"},
        {"r3k2r/8/b7/8/8/8/8/R3K2R w KQkq - 0 1", "e1c1(c)/0"},            // f1 attacked
        {"r3k2r/8/8/8/8/7n/8/R3K2R w KQkq - 0 1", "e1c1(c)/0"},            // g1 attacked
        {"r3k2r/8/8/8/8/8/8/RN2K2R w KQkq - 0 1", "e1g1(c)/0"},            // b1 occupied
        {"r3k2r/8/8/8/8/n7/8/R3K2R w KQkq - 0 1", "e1g1(c)/0 e1c1(c)/0"},  // only b1 attacked
        {"r3k2r/8/8/8/8/1n6/8/R3K2R w KQkq - 0 1", "e1g1(c)/0"},           // c1 attacked
        {"r2rk2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "e1g1(c)/0"},            // d1 attacked
        {"r3k2r/8/8/8/8/8/8/R3K2R w Kkq - 0 1", "e1g1(c)/0"},
        {"r3k2r/8/8/8/8/8/8/R3K2R w kq - 0 1", ""},
        {"r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1", "e8g8(c)/0 e8c8(c)/0"},
        {"r3k2r/8/8/8/8/B7/8/R3K2R b KQkq - 0 1", "e8c8(c)/0"},            // f8 attacked
        {"r3k2r/8/N7/8/8/8/8/R3K2R b KQkq - 0 1", "e8g8(c)/0 e8c8(c)/0"},  // only b8 attacked
        {"r3k2r/8/8/8/8/8/8/R3K2R b KQq - 0 1", "e8c8(c)/0"},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.fen);
        EXPECT_EQ(castles_of(row.fen), row.expected);
    }
}

TEST(Quiets, Scores_Are_256_Cutoffs_Per_Try_Of_Piece_And_Destination) {
    reset_test_history();
    // The high byte holds cutoffs and the low byte tries: 0x0102 gives 256 * 1 / 2 = 128, and
    // 0x0304 gives 256 * 3 / 4 = 192.
    history[WhiteKnight][A3] = 0x0001;
    history[WhiteKnight][C3] = 0x0102;
    history[WhiteKnight][F3] = 0x0101;
    history[WhitePawn][E4] = 0x0304;
    history[WhiteKing][G1] = 0x0102;
    const std::string start = quiets_of(StartFen);
    // The history set above still applies, as quiets_of does not reset it. Castling takes its
    // score from the entry for the king on g1, not from one for the rook.
    const std::string castle = castles_of("4k3/8/8/8/8/8/8/4K2R w K - 0 1");
    // The neighbouring move is part of the search text, so e2e3 is shown to keep 0 although the
    // same pawn scores 192 on e4.
    EXPECT_NE(start.find("e2e4/192 e2e3/0"), std::string::npos) << start;
    EXPECT_NE(start.find("b1a3/0 b1c3/128 g1f3/256 g1h3/0"), std::string::npos) << start;
    EXPECT_EQ(castle, "e1g1(c)/128");
}
