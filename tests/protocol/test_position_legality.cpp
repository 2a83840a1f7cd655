// The position command through the real binary: the move list stops at an
// illegal move, and FENs the engine cannot search are refused.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine_process.h"

namespace {

std::vector<std::string> session(const std::string& input) {
    int status = 0;
    std::vector<std::string> lines = split_lines(run_session(input, &status));
    EXPECT_EQ(status, 0);
    return lines;
}

// The lines that report something: info strings and perft totals.
std::vector<std::string> reports(const std::string& input) {
    std::vector<std::string> kept;
    for (const std::string& line : session(input))
        if (line.rfind("info string", 0) == 0 || line.rfind("Nodes searched", 0) == 0) kept.push_back(line);
    return kept;
}

}  // namespace

TEST(PositionLegality, An_Illegal_Move_Stops_The_List_After_The_Last_Legal_Move) {
    const struct {
        const char* command;
        const char* message;
        const char* total;
    } cases[] = {
        // Not a move of the position at all: the game stays after 1.e4 e5.
        {"position startpos moves e2e4 e7e5 e1e3 g1f3",
         "info string illegal move e1e3, position after the previous move", "Nodes searched: 29"},
        // Pseudo-legal but leaves the king in check: the knight is pinned.
        {"position fen 4k3/4r3/8/8/8/8/4N3/4K3 w - - 0 1 moves e2c3",
         "info string illegal move e2c3, position after the previous move", "Nodes searched: 4"},
        // Castling out of check.
        {"position fen 4k3/4r3/8/8/8/8/8/4K2R w K - 0 1 moves e1g1",
         "info string illegal move e1g1, position after the previous move", "Nodes searched: 4"},
        // A promotion without its piece letter.
        {"position fen k7/4P3/8/8/8/8/8/K7 w - - 0 1 moves e7e8",
         "info string illegal move e7e8, position after the previous move", "Nodes searched: 7"},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.command);
        const std::vector<std::string> expected = {row.message, row.total};
        EXPECT_EQ(reports(std::string(row.command) + "\nperft 1\nquit\n"), expected);
    }
}

TEST(PositionLegality, Every_Legal_Move_Kind_Is_Accepted) {
    const struct {
        const char* command;
        const char* total;
    } cases[] = {
        // Under-promotion: a knight on e8 leaves the black king three moves.
        {"position fen k7/4P3/8/8/8/8/8/K7 w - - 0 1 moves e7e8n", "Nodes searched: 3"},
        // En passant, then castling on both sides.
        {"position startpos moves e2e4 a7a6 e4e5 d7d5 e5d6 a6a5", "Nodes searched: 32"},
        {"position fen r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1 moves e1g1 e8c8", "Nodes searched: 24"},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.command);
        const std::vector<std::string> expected = {row.total};
        EXPECT_EQ(reports(std::string(row.command) + "\nperft 1\nquit\n"), expected);
    }
}

TEST(PositionLegality, Unsearchable_Fens_Are_Refused_And_The_Old_Position_Kept) {
    const char* const kept = "position fen 4k3/8/8/8/8/8/8/4K2R w K - 0 1";
    const struct {
        const char* fen;
        const char* reason;
    } cases[] = {
        {"4k3/8/8/8/8/8/8/7R w - - 0 1", "White must have exactly one king"},
        {"4k2k/8/8/8/8/8/8/4K3 w - - 0 1", "Black must have exactly one king"},
        {"4k3/8/8/8/8/8/8/4R1K1 w - - 0 1", "the side not to move is in check"},
        {"4k2P/8/8/8/8/8/8/4K3 w - - 0 1", "a pawn stands on the first or last rank"},
        {"4k3/8/8/8/8/8/8/p3K3 w - - 0 1", "a pawn stands on the first or last rank"},
        {"4k3/pppppppp/p7/8/8/8/8/4K3 w - - 0 1", "Black has more than 8 pawns"},
        {"4k3/8/8/8/NNNN4/PPPPPPPP/NNNN4/3K4 w - - 0 1", "White has more than 16 pieces"},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.fen);
        const std::vector<std::string> expected = {"Nodes searched: 15",
                                                   std::string("info string FEN refused, position kept: ") + row.reason,
                                                   "Nodes searched: 15"};
        EXPECT_EQ(reports(std::string(kept) + "\nperft 1\nposition fen " + row.fen + "\nperft 1\nquit\n"), expected);
    }
}

TEST(PositionLegality, Castling_Rights_Without_King_Or_Rook_At_Home_Are_Dropped) {
    const struct {
        const char* fen;
        const char* total;
    } cases[] = {
        {"4k3/8/8/8/8/8/8/4K2R w KQ - 0 1", "Nodes searched: 15"},   // no rook on a1: only e1g1
        {"4k3/8/8/8/8/8/8/R3K3 w KQ - 0 1", "Nodes searched: 16"},   // no rook on h1: only e1c1
        {"4k3/8/8/8/8/8/8/R2K3R w KQ - 0 1", "Nodes searched: 24"},  // the king is not on e1
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.fen);
        const std::vector<std::string> expected = {row.total};
        EXPECT_EQ(reports(std::string("position fen ") + row.fen + "\nperft 1\nquit\n"), expected);
    }
}
