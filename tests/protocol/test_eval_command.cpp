// The eval command: its output through the real binary, and that it leaves
// the position as evaluate would.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "board/board.h"
#include "engine_process.h"
#include "eval/eval.h"
#include "protocol/protocol.h"

namespace {

// Two tests walk this list: one compares the printed score with evaluate, the other checks the
// state that eval leaves behind. Both sides to move occur in it, so a score with the wrong sign
// shows up.
const char* const CommandFens[] = {
    "r1bqkb1r/pppp1ppp/2n2n2/4p3/2B1P3/5N2/PPPP1PPP/RNBQK2R w KQkq - 4 4",
    "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R b KQkq - 0 1",
    "4k3/8/8/4P3/8/8/8/4K3 b - - 0 1",
    "4k3/8/8/8/8/8/8/1N2K1N1 w - - 0 1",
    "4k3/pppp4/8/8/8/8/PPPN4/NNB1KB2 b - - 0 1",
    "5rk1/8/8/2b5/4n1n1/2N3p1/PP3P2/RNBR2K1 w - - 0 1",
};

// The score evaluate gives, from White's point of view.
int white_view_score(const char* fen) {
    EXPECT_EQ(setup_position(fen), nullptr) << fen;
    current_record->eval_key = 0;
    evaluate();
    // The record holds the score from the mover's side, so it is negated when Black is to move:
    // -106 for Black in the lone pawn position becomes 106 for White. It is copied before the
    // start position is set up in the same global state.
    const int score = current_record->turn == White ? current_record->score : -current_record->score;
    setup_position(StartFen);
    return score;
}

std::vector<std::string> eval_output(const std::string& position_line) {
    int status = -1;
    const std::string out = run_session(position_line + "\neval\nquit\n", &status);
    EXPECT_EQ(status, 0);
    return split_lines(out);
}

}  // namespace

TEST(EvalCommand, Start_Position_Prints_A_Level_Final_Line_Last) {
    int status = -1;
    const std::vector<std::string> lines = split_lines(run_session("eval\nquit\n", &status));
    EXPECT_EQ(status, 0);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), "Final evaluation: 0 (white side)");
}

// Black is to move, so a score printed from the mover's side would read -106 here.
TEST(EvalCommand, Lone_Pawn_Reads_106_For_White_With_Black_To_Move) {
    // Material 200 (phase 0), positional -22, scale 9 * 16 = 144:
    // 178 * 144 / 240 = 106.8, truncated.
    const std::vector<std::string> lines = eval_output("position fen 4k3/8/8/4P3/8/8/8/4K3 b - - 0 1");
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), "Final evaluation: 106 (white side)");
}

TEST(EvalCommand, Final_Line_Is_The_Scaled_Score_From_Whites_View) {
    for (const char* fen : CommandFens) {
        SCOPED_TRACE(fen);
        const std::vector<std::string> lines = eval_output(std::string("position fen ") + fen);
        ASSERT_FALSE(lines.empty());
        // The number is computed in this process and the line is printed by the engine's own, so
        // the two must agree on both the point of view and the rounding.
        const std::string expected = "Final evaluation: " + std::to_string(white_view_score(fen)) + " (white side)";
        EXPECT_EQ(lines.back(), expected);
    }
}

TEST(EvalCommand, Prints_The_Pawn_Entry_Of_The_Position) {
    const std::vector<std::string> lines = eval_output("position fen 4k3/8/8/4P3/8/8/8/4K3 w - - 0 1");
    // The flags live outside the loop because the checks inside it run just for a matching line:
    // without them, output that lacks both lines would pass.
    bool pawns = false, shelter = false;
    for (const std::string& line : lines) {
        if (line.rfind("Pawn structure", 0) == 0) {
            int mid = 0, end = 0;
            pawns = std::sscanf(line.c_str() + std::strlen("Pawn structure"), "%d %d", &mid, &end) == 2;
            EXPECT_EQ(mid, 15) << line;
            EXPECT_EQ(end, -20) << line;
        }
        if (line.rfind("King shelter weakness", 0) == 0) {
            shelter = true;
            EXPECT_NE(line.find("white 99, black 108"), std::string::npos) << line;
        }
    }
    EXPECT_TRUE(pawns);
    EXPECT_TRUE(shelter);
}

TEST(EvalCommand, Leaves_The_Position_As_Evaluate_Leaves_It) {
    static PositionRecord evaluated;
    static BoardState board;
    for (const char* fen : CommandFens) {
        SCOPED_TRACE(fen);
        ASSERT_EQ(setup_position(fen), nullptr);
        evaluate();
        std::memcpy(&evaluated, current_record, sizeof evaluated);
        std::memcpy(&board, &Board, sizeof board);
        PositionRecord* const record = current_record;
        // The slot is looked up after evaluate and its entry copied, so the check at the end
        // compares the slot's contents before and after the command.
        const PawnEntry entry = *pawn_slot(current_record->pawn_key);

        testing::internal::CaptureStdout();
        eval_command();
        const std::string out = testing::internal::GetCapturedStdout();

        // Shows that the command ran: one that did nothing would pass the comparisons below.
        EXPECT_NE(out.find("Final evaluation: "), std::string::npos);
        // The pointer itself must come back to the same record, which the byte comparison alone
        // would not show.
        EXPECT_EQ(current_record, record);
        EXPECT_EQ(std::memcmp(&evaluated, current_record, sizeof evaluated), 0);
        EXPECT_EQ(std::memcmp(&board, &Board, sizeof board), 0);
        EXPECT_EQ(std::memcmp(&entry, pawn_slot(current_record->pawn_key), sizeof entry), 0);
    }
    setup_position(StartFen);
}
