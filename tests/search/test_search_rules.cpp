// The rules the searchers decide by: the extensions of the PV search, the
// check and threat tests that exempt moves from pruning, and the static
// margins of the zero-window search.
#include <gtest/gtest.h>

#include <string>

#include "search_test_util.h"

namespace {

class SearchRules : public testing::Test {
  protected:
    void SetUp() override { reset_search_tables(); }
    void TearDown() override { setup_position(StartFen); }
};

void load(const char* fen) {
    ASSERT_EQ(setup_position(fen), nullptr) << fen;
    evaluate();  // passed pawns and attack sets
}

}  // namespace

TEST_F(SearchRules, Pv_Extension_By_Passed_Pawns_Captures_And_King_Moves) {
    const struct {
        const char* fen;
        const char* move;
        int units;
    } rows[] = {
        {"4k3/8/8/3np3/4P3/8/8/4K3 w - - 0 1", "e4d5", 1},  // pawn takes knight
        {"4k3/8/8/3q4/8/8/8/3RK3 w - - 0 1", "d1d5", 0},    // rook takes queen
        {"4k3/8/8/3r4/8/4N3/8/4K3 w - - 0 1", "e3d5", 1},   // knight takes rook
        {"4k3/8/8/3b4/8/4N3/8/4K3 w - - 0 1", "e3d5", 0},   // knight takes bishop
        {"4k3/5r2/8/8/2B5/8/8/4K3 w - - 0 1", "c4f7", 1},   // bishop takes rook
        {"4k3/5b2/8/8/2B5/8/8/4K3 w - - 0 1", "c4f7", 0},   // bishop takes bishop
        {"4k3/8/8/3n4/8/8/8/3QK3 w - - 0 1", "d1d5", 1},    // queen takes knight
        {"4k3/8/8/3p4/2P5/8/8/3QK3 w - - 0 1", "d1d5", 0},  // queen takes pawn
        {"4k3/8/8/8/8/8/8/4K3 w - - 0 1", "e1d2", 1},       // any king move
        {"4k3/8/4P3/8/8/8/8/4K3 w - - 0 1", "e6e7", 2},     // passed pawn from the sixth rank
        {"4k3/8/8/4P3/8/8/8/4K3 w - - 0 1", "e5e6", 1},     // from the fifth
        {"4k3/8/8/8/8/3p4/8/4K3 b - - 0 1", "d3d2", 2},     // Black's from its sixth rank
        {"4k3/8/8/8/3p4/8/8/4K3 b - - 0 1", "d4d3", 1},
        {"4k3/8/8/4p3/4P3/8/8/R3K3 w - - 0 1", "a1a2", 0},  // quiet, no passed pawn
        {"4k3/8/8/8/8/p7/8/R3K3 w - - 0 1", "a1a3", 1},     // rook takes a passed pawn
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(row.fen) + " " + row.move);
        load(row.fen);
        EXPECT_EQ(pv_extension(move_of(row.move)), row.units);
    }
}

TEST_F(SearchRules, Gives_Check_Sees_Direct_And_Discovered_Checks) {
    const struct {
        const char* fen;
        const char* move;
        int check;
    } rows[] = {
        {"8/5k2/8/4P3/8/8/8/4K3 w - - 0 1", "e5e6", 1},  // pawn
        {"4k3/8/8/3N4/8/8/8/4K3 w - - 0 1", "d5f6", 1},  // knight
        {"4k3/8/8/3N4/8/8/8/4K3 w - - 0 1", "d5b4", 0},
        {"4k3/8/8/8/8/8/8/3BK3 w - - 0 1", "d1a4", 1},    // bishop, open line
        {"4k3/8/2p5/8/8/8/8/3BK3 w - - 0 1", "d1a4", 0},  // bishop, line blocked
        {"4k3/8/8/8/8/8/8/R3K3 w - - 0 1", "a1a8", 1},    // rook
        {"4k3/8/8/8/8/8/8/3QK3 w - - 0 1", "d1a4", 1},    // queen
        {"4k3/8/8/8/4N3/8/8/4RK2 w - - 0 1", "e4c3", 1},  // discovered by the rook
        {"4k3/4N3/8/8/8/8/8/4RK2 w - - 0 1", "e7c6", 0},  // next to the king: not counted
        {"4k3/8/8/8/4P3/8/8/4RK2 w - - 0 1", "e4e5", 1},  // along the line: still counted
        {"4k3/8/8/8/4K3/8/8/4R3 w - - 0 1", "e4d4", 1},   // a king move can discover
        {"5k2/8/8/8/8/8/8/4K2R w K - 0 1", "e1g1", 0},    // castling is judged as a king move
        {"k7/4P3/8/8/8/8/8/4K3 w - - 0 1", "e7e8q", 0},   // a promotion as a pawn move
        {"4k3/8/8/8/8/8/3n4/4K3 b - - 0 1", "d2f3", 1},   // Black's knight
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(row.fen) + " " + row.move);
        load(row.fen);
        EXPECT_EQ(gives_check(move_of(row.move)), row.check);
    }
}

TEST_F(SearchRules, Answers_Threat_Knows_Moves_That_Guard_Or_Save_The_Threatened_Piece) {
    // The threatened piece is the knight on d4 unless the row says none.
    const char* const Open = "2k5/8/8/8/3N4/7R/2P1P2B/R3K3 w - - 0 1";
    const struct {
        const char* fen;
        const char* move;
        bool threat;
        int answer;
    } rows[] = {
        {Open, "a1a2", false, 0},  // no threat
        {Open, "d4b5", true, 1},   // the piece itself moves
        {Open, "e1d2", true, 0},   // the king never counts
        {Open, "c2c3", true, 1},   // pawn guards it
        {Open, "e2e4", true, 0},   // pawn passes it by
        {Open, "a1a4", true, 1},   // rook along the rank
        {Open, "h3h4", true, 1},
        {Open, "a1a3", true, 0},  // not aligned
        {Open, "h2g1", true, 1},  // bishop onto the diagonal
        {Open, "h2g3", true, 0},
        {"1k6/8/8/8/3N1P2/8/8/4K2R w - - 0 1", "h1h4", true, 0},  // the way is blocked
        {"1k6/3R4/8/8/3N4/8/8/4K3 w - - 0 1", "d7d6", true, 0},   // it guarded the knight before
        {"1k6/4R3/8/8/3N4/8/8/4K3 w - - 0 1", "e7e4", true, 0},   // lands next to it
        {"1k6/8/8/8/3N4/8/8/4K2Q w - - 0 1", "h1h8", true, 1},    // queen onto the diagonal
        {"1k6/8/8/8/3N4/8/8/1N2K3 w - - 0 1", "b1c3", true, 0},   // knight not guarding d4
        {"1k6/8/8/8/3N4/8/8/2N1K3 w - - 0 1", "c1b3", true, 1},   // knight guarding d4
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(row.fen) + " " + row.move);
        load(row.fen);
        EXPECT_EQ(answers_threat(move_of(row.move), row.threat ? bit(D4) : 0), row.answer);
    }
}

TEST_F(SearchRules, Static_Pruning_Returns_Beta_Within_The_Depth_Margins_Only) {
    // With the static score s, depth d and margin 16 * (d - 16) + 50: up to
    // depth 18 s >= beta + margin returns beta at once, at 19 to 22
    // s >= beta + 2 * margin does; at 23 nothing is pruned this way.  A node
    // that goes on tries the null move at least, so it makes a move.
    const char* const fen = "r1bqkb1r/pppp1ppp/2n2n2/4p3/2B1P3/5N2/PPPP1PPP/RNBQK2R w KQkq - 4 4";
    const struct {
        int depth;
        int below;  // beta = s - below
        bool pruned;
    } rows[] = {
        {17, 66, true},   {17, 65, false}, {18, 82, true},   {18, 81, false},   {19, 196, true},
        {19, 195, false}, {22, 292, true}, {22, 291, false}, {23, 1000, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE("depth " + std::to_string(row.depth) + ", beta = s - " + std::to_string(row.below));
        ASSERT_TRUE(prepare_search(fen));
        evaluate();
        const int beta = current_record->score - row.below;
        ASSERT_GE(beta, -MateBound);
        const int v = scout(beta, row.depth, ChildFlags);
        if (row.pruned) {
            EXPECT_EQ(v, beta);
            EXPECT_EQ(node_count, 0u);
        } else {
            EXPECT_GT(node_count, 0u);
        }
    }
}

TEST_F(SearchRules, Razoring_Hands_A_Shallow_Node_Far_Below_Beta_To_Quiescence_At_Depth_18) {
    // s + margin < beta at depth 17 or 18: the node is the quiescence search
    // at depth 18, node for node.
    const char* const fen = "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1";
    for (int depth : {17, 18}) {
        for (int above : {90, 300}) {
            SCOPED_TRACE("depth " + std::to_string(depth) + ", beta = s + " + std::to_string(above));
            ASSERT_TRUE(prepare_search(fen));
            evaluate();
            const int beta = current_record->score + above;
            const int expected = q_search(beta, 18, ProbeHash);
            const uint64_t expected_nodes = node_count;
            ASSERT_TRUE(prepare_search(fen));
            EXPECT_EQ(scout(beta, depth, ChildFlags), expected);
            EXPECT_EQ(node_count, expected_nodes);
        }
    }
}
