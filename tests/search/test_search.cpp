// The searchers on positions any chess player can check: mates at their
// exact distance, mate and stalemate at the root, draws by repetition and by
// the fifty-move rule, a capture sequence resolved below the horizon, the
// in-check quiescence's fail low; and what every search must leave behind:
// the position as it found it, no move made from the last record of the
// stack, the same node count from the same state.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "search_test_util.h"

namespace {

constexpr int full_width(int plies) { return QuiescenceDepth + OnePly * plies; }

int search_root_position(int depth) { return pv_search(-MateValue, MateValue, depth); }

class Search : public testing::Test {
  protected:
    void TearDown() override { setup_position(StartFen); }
};

}  // namespace

namespace {

// Mates any chess player can check; the depth of each search is the plies of
// the mating line, the mating move included.
struct MateRow {
    const char* fen;
    int mate_in;
    const char* first_move;
};
const MateRow MateRows[] = {
    {"6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1", 1, "a1a8"},                                  // back rank
    {"4r1k1/5ppp/8/8/8/8/1Q3PPP/4R1K1 w - - 0 1", 1, "e1e8"},                          // rook takes rook, mate
    {"6rk/5Qpp/8/8/8/8/6PP/4R1K1 w - - 0 1", 2, "e1e8"},                               // Re8 Rxe8 Qxe8
    {"r2qkb1r/pp2nppp/3p4/2pNN1B1/2BnP3/3P4/PPP2PPP/R2bK2R w KQkq - 1 1", 2, "d5f6"},  // Nf6+ gxf6 Bxf7
    {"6k1/pp4p1/2p5/2bp4/8/P5Pb/1P3rrP/2BRRN1K b - - 0 1", 2, "g2g1"},                 // Rg1+ Kxg1 Rf1
    {"r1bq2r1/b4pk1/p1pp1p2/1p2pP2/1P2P1PB/3P4/1PPQ2P1/R3K2R w KQ - 0 1", 2, "d2h6"},  // Qh6+ Kxh6 Bxf6
    {"r5rk/5p1p/5R2/4B3/8/8/7P/7K w - - 0 1", 3, "f6a6"},                              // Ra6, f6 Bxf6+ and Rxa8
};

}  // namespace

TEST_F(Search, Finds_Mates_At_Their_Exact_Distance) {
    for (const MateRow& row : MateRows) {
        SCOPED_TRACE(row.fen);
        ASSERT_TRUE(prepare_search(row.fen));
        const int plies = 2 * row.mate_in - 1;
        EXPECT_EQ(search_root_position(full_width(plies)), MateValue - plies);
        EXPECT_EQ(move_text(PositionStack[0].move), row.first_move);
    }
}

TEST_F(Search, Moves_Another_Thread_Is_Searching_Are_Searched_After_The_Others) {
    // While helpers search, a node leaves till last the moves that another
    // thread is searching.  Here every root move is marked as another thread
    // would mark it, so that all but the first wait: the node with a window
    // and the zero-window node must still find each mate at its distance,
    // and take back the marks they made.
    for (const MateRow& row : MateRows) {
        if (row.mate_in < 2) continue;  // too shallow for any move to wait
        SCOPED_TRACE(row.fen);
        const int plies = 2 * row.mate_in - 1;
        // The zero-window node, which prunes, is given the mates in two only,
        // two plies deeper.
        for (bool window : {true, false}) {
            if (!window && row.mate_in != 2) continue;
            ASSERT_TRUE(prepare_search(row.fen));
            for (std::atomic<uint32_t>& slot : busy_moves) slot.store(0);
            const uint64_t key = PositionStack[0].key;
            Move legal[LegalListSize];
            const int n = gen_legal(legal);
            search_shared = true;
            for (int i = 0; i < n; i++) mark_move_busy(key, legal[i]);
            const int mate = MateValue - plies;
            if (window) {
                EXPECT_EQ(search_root_position(full_width(plies)), mate);
                EXPECT_EQ(move_text(PositionStack[0].move), row.first_move);
            } else {
                EXPECT_EQ(scout(mate, full_width(plies + 2), ChildFlags), mate);
                EXPECT_EQ(move_text(PositionStack[0].move), row.first_move);
            }
            for (int i = 0; i < n; i++) mark_move_done(key, legal[i]);
            search_shared = false;
            // Once the other thread's marks are gone, none is left: the search
            // took back every mark of its own.
            int left = 0;
            for (const std::atomic<uint32_t>& slot : busy_moves) left += slot.load() != 0 ? 1 : 0;
            EXPECT_EQ(left, 0);
        }
    }
}

TEST_F(Search, Mated_And_Stalemated_Roots_Score_Minus_Mate_And_Zero) {
    const struct {
        const char* fen;
        int score;
    } rows[] = {
        {"rnb1kbnr/pppp1ppp/8/4p3/6Pq/5P2/PPPPP2P/RNBQKBNR w KQkq - 1 3", -MateValue},  // fool's mate
        {"R5k1/5ppp/8/8/8/8/8/6K1 b - - 0 1", -MateValue},                              // back rank
        {"7k/5Q2/6K1/8/8/8/8/8 b - - 0 1", 0},                                          // queen and king
        {"k7/P7/1K6/8/8/8/8/8 b - - 0 1", 0},                                           // pawn and king
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.fen);
        for (int plies : {1, 3}) {
            ASSERT_TRUE(prepare_search(row.fen));
            EXPECT_EQ(search_root_position(full_width(plies)), row.score);
            EXPECT_EQ(PositionStack[0].move, 0);
        }
    }
}

TEST_F(Search, Stalemate_In_The_Zero_Window_Search_Fails_High_Only_For_Beta_At_Most_Zero) {
    // Deep enough for no static pruning and no futility mode.
    const struct {
        int beta;
        int result;
    } rows[] = {{-50, -50}, {0, 0}, {1, 0}, {50, 49}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.beta);
        ASSERT_TRUE(prepare_search("k7/P7/1K6/8/8/8/8/8 b - - 0 1"));
        EXPECT_EQ(scout(row.beta, 30, ChildFlags), row.result);
    }
}

TEST_F(Search, Repetitions_Through_The_Position_Command_Score_Zero) {
    // White is a queen up; king moves to and fro repeat the position.
    const char* const base = "position fen 4k3/8/8/8/8/8/4P3/3QK3 w - - 0 1";
    const struct {
        const char* moves;
        bool draw;
        const char* best;  // nullptr: the root itself is the repetition
    } rows[] = {
        {"", false, nullptr},
        {" moves e1f1 e8f8", false, nullptr},
        {" moves e1f1 e8f8 f1e1 f8e8", true, nullptr},  // the root repeats the setup
        {" moves e1f1 e8f8 f1e1 f8e8 e1f1 e8f8 f1e1 f8e8", true, nullptr},
        {" moves e1f1 e8f8 f1f2 f8f7 f2e1 f7e8", true, nullptr},  // 6 plies back
        {" moves e1f1 e8f8 f1e1", true, "f8e8"},                  // Black, lost, repeats at once
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.moves);
        reset_search_tables();
        run_position_command(std::string(base) + row.moves);
        const int v = search_root_position(full_width(2));
        if (row.draw) {
            EXPECT_EQ(v, 0);
        } else {
            EXPECT_GT(v, 500) << "the queen is worth more than that";
        }
        if (row.best) {
            EXPECT_EQ(move_text(PositionStack[0].move), row.best);
        }
    }
}

TEST_F(Search, Fifty_Move_Counter_Of_100_Searches_On_And_101_Scores_Zero) {
    // With 100 the pawn can still move and keep the win; with 101 the root
    // is a draw before any move is made.
    const struct {
        int fifty;
        bool draw;
    } rows[] = {{99, false}, {100, false}, {101, true}, {130, true}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.fifty);
        ASSERT_TRUE(prepare_search("4k3/8/8/8/8/8/4P3/3QK3 w - - 0 1"));
        current_record->fifty = static_cast<uint8_t>(row.fifty);
        const int v = search_root_position(full_width(2));
        if (row.draw) {
            EXPECT_EQ(v, 0);
            EXPECT_EQ(node_count, 0u);
        } else {
            EXPECT_GT(v, 500);
            EXPECT_GT(node_count, 0u);
        }
    }
}

TEST_F(Search, Fifty_Move_Counter_Reached_Through_The_Move_List_Ends_The_Search) {
    // Rook and king to and fro without a capture or a pawn move, then moves
    // to new squares so that the root repeats no earlier position.
    const struct {
        int cycles;
        const char* tail;
        int fifty;
        bool draw;
    } rows[] = {
        {24, " a1a3 e8d8 a3a4 d8e8", 100, false},
        {25, " a1a3", 101, true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.fifty);
        std::string command = "position fen 4k3/8/8/8/8/8/4P3/R3K3 w - - 0 1 moves";
        for (int i = 0; i < row.cycles; i++) command += " a1a2 e8d8 a2a1 d8e8";
        command += row.tail;
        reset_search_tables();
        run_position_command(command);
        ASSERT_EQ(current_record->fifty, row.fifty);
        const int v = search_root_position(full_width(2));
        if (row.draw) {
            EXPECT_EQ(v, 0);
        } else {
            EXPECT_NE(v, 0) << "the pawn can move and keep the game going";
        }
    }
}

TEST_F(Search, Capture_Sequence_Below_The_Horizon_Decides_The_Move) {
    // Black is a knight up; only Rxd5, with the exchanges on d5 that follow
    // in quiescence, wins it back.  One full-width ply is all the search has.
    ASSERT_TRUE(prepare_search("3r2kq/3r1ppp/8/3n4/8/3R3P/3R1PP1/3Q2K1 w - - 0 1"));
    evaluate();
    const int static_score = current_record->score;
    EXPECT_LT(static_score, -250);
    const int v = search_root_position(full_width(1));
    EXPECT_EQ(move_text(PositionStack[0].move), "d3d5");
    EXPECT_GT(v, static_score + 250);
    EXPECT_GT(v, -100);
}

TEST_F(Search, Checkmated_Side_In_Quiescence_Fails_Low_Without_A_Mate_Score) {
    const int betas[] = {-29000, -1, 0, 300, 30000};
    for (const char* fen :
         {"rnb1kbnr/pppp1ppp/8/4p3/6Pq/5P2/PPPPP2P/RNBQKBNR w KQkq - 1 3", "R5k1/5ppp/8/8/8/8/8/6K1 b - - 0 1"}) {
        for (int beta : betas) {
            SCOPED_TRACE(std::string(fen) + " beta " + std::to_string(beta));
            ASSERT_TRUE(prepare_search(fen));
            EXPECT_EQ(q_evasion(beta, QuiescenceDepth, ChildFlags), beta - 1);
            ASSERT_TRUE(prepare_search(fen));
            EXPECT_EQ(q_search(beta, QuiescenceDepth, ChildFlags), beta - 1) << "through q_search";
        }
    }
}

TEST_F(Search, Searchers_Leave_Board_Stack_And_Key_History_As_They_Found_Them) {
    const char* const commands[] = {
        "position startpos moves e2e4 e7e5 g1f3 b8c6 f1b5 a7a6",
        "position fen r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
        "position fen rnbqkbnr/ppp1pppp/8/3p4/4P3/8/PPPP1PPP/RNBQKBNR w KQkq d6 0 2 moves e4e5 f7f5",  // en passant
        "position fen 4k3/8/8/8/1b6/8/2N5/R3K3 w Q - 0 1",                                             // in check
        "position fen 8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
        "position fen 4k3/8/8/8/8/8/4P3/3QK3 w - - 0 1 moves e1f1 e8f8 f1e1",
    };
    for (const char* command : commands) {
        SCOPED_TRACE(command);
        reset_search_tables();
        run_position_command(command);
        const SearchStateSnapshot before = take_snapshot();
        evaluate();
        const bool in_check = side_in_check();

        search_root_position(full_width(3));
        expect_unchanged(before);
        scout(0, full_width(3), ChildFlags);
        expect_unchanged(before);
        scout(-40, full_width(5), ProbeHash | Evaluate);  // pruning and reductions at work
        expect_unchanged(before);
        q_search(0, QuiescenceDepth, ChildFlags);
        expect_unchanged(before);
        pv_q_search(-100, 100, QuiescenceDepth);
        expect_unchanged(before);
        if (in_check) {
            q_evasion(0, QuiescenceDepth, ChildFlags);
            expect_unchanged(before);
        }
    }
}

TEST_F(Search, No_Move_Is_Made_From_The_Last_Record_Of_The_Stack) {
    // The root is copied high up the stack so that the lines reach its last
    // record.  A move made there would push the key history one entry
    // further than the last record allows; the entries past it carry a mark
    // that must survive.
    constexpr uint64_t Mark = 0x5EA4C4ED5EA4C4EDULL;
    const struct {
        const char* fen;
        int start;  // stack index of the root
        int depth;
    } rows[] = {
        {"r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1", 124, full_width(4)},
        {"r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1", 125, full_width(2)},
        {"r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1", 126, full_width(1)},
        // Checks and captures all the way: quiescence and the in-check
        // searches meet the last record.
        {"r1bq2r1/b4pk1/p1pp1p2/1p2pP2/1P2P1PB/3P4/1PPQ2P1/R3K2R w KQ - 0 1", 122, full_width(2)},
        {"6k1/pp4p1/2p5/2bp4/8/P5Pb/1P3rrP/2BRRN1K b - - 0 1", 123, full_width(1)},
        {"4k3/8/8/8/1b6/8/2N5/R3K3 w Q - 0 1", 125, full_width(3)},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(row.fen) + " from record " + std::to_string(row.start));
        ASSERT_TRUE(prepare_search(row.fen));
        const int top = LastStackIndex - row.start;  // key history index of the last record
        PositionStack[row.start] = PositionStack[0];
        current_record = PositionStack + row.start;
        for (int i = 1; i <= top + 4; i++) KeyHistory[i] = Mark;
        for (int i = row.start + 1; i < StackSize; i++) PositionStack[i].key = Mark;
        const SearchStateSnapshot before = take_snapshot();

        const int v = search_root_position(row.depth);
        EXPECT_GT(v, -MateValue);
        EXPECT_LT(v, MateValue);
        expect_unchanged(before);
        EXPECT_NE(PositionStack[LastStackIndex].key, Mark) << "the lines did not reach the last record";
        EXPECT_NE(KeyHistory[top], Mark);
        EXPECT_EQ(KeyHistory[top + 1], Mark) << "a move was made from the last record";
    }
}

TEST_F(Search, Same_Search_From_The_Same_State_Visits_The_Same_Nodes) {
    // Between the two runs another search leaves its traces in every table
    // (Hash, PVHash, PawnHash, QuietHistory, killers); the reset wipes them all.
    const char* const fens[] = {
        "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
        "2b1rrk1/2q1n1bp/3p2p1/1pnPpp2/p1p1P2N/P1P1BN1P/1PB1QPP1/3RR1K1 w - f6 0 21",
        "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
    };
    for (const char* fen : fens) {
        SCOPED_TRACE(fen);
        ASSERT_TRUE(prepare_search(fen));
        const int v1 = search_root_position(full_width(4));
        const uint64_t n1 = node_count;
        const int m1 = PositionStack[0].move;

        ASSERT_TRUE(prepare_search("r1bq2r1/b4pk1/p1pp1p2/1p2pP2/1P2P1PB/3P4/1PPQ2P1/R3K2R w KQ - 0 1"));
        search_root_position(full_width(4));

        ASSERT_TRUE(prepare_search(fen));
        const int v2 = search_root_position(full_width(4));
        EXPECT_EQ(node_count, n1);
        EXPECT_EQ(v2, v1);
        EXPECT_EQ(PositionStack[0].move, m1);
        EXPECT_GT(n1, 1000u) << "too small a search to tell anything";
    }
}

namespace {

// The lines a search shows: depth, score and first move (the line's moves
// live in a buffer of the search's own).
struct ShownLine {
    int depth, score, first_move;
};
std::vector<ShownLine> shown_lines;
void keep_line(const SearchLine& line) { shown_lines.push_back({line.depth, line.score, line.pv[0]}); }
void ignore_depth(int) {}
void ignore_current_move(int, int) {}
void ignore_best_move(int, int, uint64_t) {}
void ignore_poll() {}

}  // namespace

// The answer the previous search already gave (an exact score of the root in
// PVHash, deep enough for the time this move has) is shown at the depth of
// its entry, but at one ply at least: an entry stored by a node less than a
// ply above quiescence made a line of depth 0.
TEST_F(Search, The_Previous_Searchs_Answer_Is_Shown_At_One_Ply_At_Least) {
    reset_search_tables();
    setup_position("4k3/8/8/8/8/8/4P3/4K3 w - - 0 1");
    const int move = make_move(E2, E4);
    store_pv(move, 37, full_width(0) + 1);
    root.last_depth = full_width(4);  // the previous search's last iteration
    root.iteration_time = 1000000;    // took longer than any budget here
    SearchLimits limits = {};
    limits.start_time = now_ms();
    limits.clock = true;
    limits.soft_limit = 10;
    limits.hard_limit = 100000;
    limits.multipv = 1;
    shown_lines.clear();
    const SearchHooks hooks = {ignore_depth, ignore_current_move, keep_line, ignore_best_move, ignore_poll};
    start_search(limits, false, hooks);
    forget_previous_search();
    ASSERT_EQ(shown_lines.size(), 1u);
    EXPECT_EQ(shown_lines[0].depth, 1);
    EXPECT_EQ(shown_lines[0].score, 37);
    EXPECT_EQ(shown_lines[0].first_move, move);
}
