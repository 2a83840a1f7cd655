// Perft: the counts of the well-known positions, and the position left as it
// was.
#include <gtest/gtest.h>

#include <cstring>

#include "movegen_helpers.h"

namespace {

// The tables below fill these fields by position, so their order is part of every row. The node
// count has the 64-bit type that perft returns, so the comparison needs no conversion.
struct PerftCase {
    const char* fen;
    int depth;
    uint64_t nodes;
};

// Walks the half-open range from begin up to end. A refused FEN ends the walk, because ASSERT_EQ
// returns from this function and perft would otherwise count some other position. A wrong count is
// only an EXPECT, so the rows after it are still tried. ASSERT_EQ also requires the function to
// return void.
void expect_counts(const PerftCase* begin, const PerftCase* end) {
    for (const PerftCase* row = begin; row < end; row++) {
        SCOPED_TRACE(row->fen);
        ASSERT_EQ(setup_position(row->fen), nullptr);
        EXPECT_EQ(perft(row->depth), row->nodes) << "depth " << row->depth;
    }
}

constexpr const char* Kiwipete = "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1";
constexpr const char* EndgamePins = "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1";
constexpr const char* Promotions = "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1";
// The position above with the ranks flipped and the colours, castling rights and side to move
// swapped. Both must give the same count, such as 422333 at depth 4, so a difference between them
// points to code that treats White and Black differently.
constexpr const char* PromotionsMirrored = "r2q1rk1/pP1p2pp/Q4n2/bbp1p3/Np6/1B3NBn/pPPP1PPP/R3K2R b KQ - 0 1";
constexpr const char* Middlegame = "rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8";
constexpr const char* Symmetric = "r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10";
constexpr const char* PawnRaces = "n1n5/PPPk4/8/8/8/8/4Kppp/5N1N b - - 0 1";

}  // namespace

TEST(Perft, Counts_Of_The_Well_Known_Positions) {
    const PerftCase cases[] = {
        {StartFen, 4, 197281},
        {Kiwipete, 3, 97862},
        {EndgamePins, 5, 674624},
        {Promotions, 4, 422333},
        {PromotionsMirrored, 4, 422333},
        {Middlegame, 3, 62379},
        {Symmetric, 3, 89890},
        {PawnRaces, 4, 182838},
        // En passant that would expose the own king along a rank or diagonal.
        {"3k4/3p4/8/K1P4r/8/8/8/8 b - - 0 1", 5, 185429},
        {"8/8/4k3/8/2p5/8/B2P2K1/8 w - - 0 1", 5, 135655},
        // En passant that gives check.
        {"8/8/1k6/2b5/2pP4/8/5K2/8 b - d3 0 1", 5, 206379},
        // Castling that gives check; castling rights lost and kept.
        {"5k2/8/8/8/8/8/8/4K2R w K - 0 1", 5, 120330},
        {"3k4/8/8/8/8/8/8/R3K3 w Q - 0 1", 5, 141077},
        {"r3k2r/1b4bq/8/8/8/8/7B/R3K2R w KQkq - 0 1", 3, 27826},
        // Castling prevented by attacked squares.
        {"r3k2r/8/3Q4/8/8/5q2/8/R3K2R b KQkq - 0 1", 3, 50509},
        // Promotion out of check, to give check, under-promotion to give check.
        {"2K2r2/4P3/8/8/8/8/8/3k4 w - - 0 1", 5, 266199},
        {"4k3/1P6/8/8/8/8/K7/8 w - - 0 1", 5, 38983},
        {"8/P1k5/K7/8/8/8/8/8 w - - 0 1", 5, 18135},
        // Discovered check.
        {"8/8/1P2K3/8/2n5/1q6/8/5k2 b - - 0 1", 4, 31961},
        // Stalemate and checkmate.
        {"K1k5/8/P7/8/8/8/8/8 w - - 0 1", 6, 2217},
        {"8/k1P5/8/1K6/8/8/8/8 w - - 0 1", 6, 43261},
        {"8/8/2k5/5q2/5n2/8/5K2/8 b - - 0 1", 4, 23527},
        // In check from a bishop; en passant interposes on its diagonal.
        {"5b1k/8/8/3pP3/1K6/8/8/8 w - d6 0 1", 4, 4236},
    };
    expect_counts(std::begin(cases), std::end(cases));
}

// Counts multiply with each ply: the start position goes from 197281 at depth 4 to 119060324 at
// depth 6. This test therefore runs far longer than the one above, though it takes its positions
// from the same set.
TEST(Perft, Long_Counts_Of_The_Well_Known_Positions) {
    const PerftCase cases[] = {
        {StartFen, 6, 119060324},
        {Kiwipete, 5, 193690690},
        {EndgamePins, 7, 178633661},
        {Promotions, 6, 706045033},
        {PromotionsMirrored, 5, 15833292},
        {Middlegame, 5, 89941194},
        {Symmetric, 5, 164075551},
        {PawnRaces, 6, 71179139},
        {"3k4/3p4/8/K1P4r/8/8/8/8 b - - 0 1", 6, 1134888},
        {"8/8/4k3/8/2p5/8/B2P2K1/8 w - - 0 1", 6, 1015133},
        {"8/8/1k6/2b5/2pP4/8/5K2/8 b - d3 0 1", 6, 1440467},
        {"5k2/8/8/8/8/8/8/4K2R w K - 0 1", 6, 661072},
        {"3k4/8/8/8/8/8/8/R3K3 w Q - 0 1", 6, 803711},
        {"r3k2r/1b4bq/8/8/8/8/7B/R3K2R w KQkq - 0 1", 4, 1274206},
        {"r3k2r/8/3Q4/8/8/5q2/8/R3K2R b KQkq - 0 1", 4, 1720476},
        {"2K2r2/4P3/8/8/8/8/8/3k4 w - - 0 1", 6, 3821001},
        {"8/8/1P2K3/8/2n5/1q6/8/5k2 b - - 0 1", 5, 1004658},
        {"4k3/1P6/8/8/8/8/K7/8 w - - 0 1", 6, 217342},
        {"8/P1k5/K7/8/8/8/8/8 w - - 0 1", 6, 92683},
        {"8/k1P5/8/1K6/8/8/8/8 w - - 0 1", 7, 567584},
        {"5b1k/8/8/3pP3/1K6/8/8/8 w - d6 0 1", 6, 333154},
    };
    expect_counts(std::begin(cases), std::end(cases));
}

TEST(Perft, Leaves_The_Position_As_It_Was) {
    ASSERT_EQ(setup_position(Kiwipete), nullptr);
    BoardState board_before;
    // A byte copy also carries any padding over, so the memcmp below can compare the whole object
    // without false differences.
    std::memcpy(&board_before, &Board, sizeof Board);
    // The key is saved by value, since the record it lies in is the one checked afterwards.
    // Comparing through the pointer alone would compare the record with itself.
    const uint64_t key = current_record->key;
    const PositionRecord* const record = current_record;
    const int count = history_count;
    // The known count shows that the whole tree was walked, so the checks below do not pass merely
    // because nothing was played.
    EXPECT_EQ(perft(3), 97862u);
    EXPECT_EQ(std::memcmp(&board_before, &Board, sizeof Board), 0);
    EXPECT_EQ(current_record, record);
    EXPECT_EQ(current_record->key, key);
    EXPECT_EQ(history_count, count);
}

// A depth of zero or less counts as one leaf. At depth 1 the start position has 16 pawn moves and
// 4 knight moves, which makes 20.
TEST(Perft, Depth_Zero_Counts_The_Position_Itself) {
    ASSERT_EQ(setup_position(StartFen), nullptr);
    EXPECT_EQ(perft(0), 1u);
    EXPECT_EQ(perft(-3), 1u);
    EXPECT_EQ(perft(1), 20u);
}

TEST(Perft, Makes_No_Move_From_The_Last_Stack_Record) {
    ASSERT_EQ(setup_position(StartFen), nullptr);
    // Only the record moves up the stack. Board still holds the start position, so the two agree,
    // and exactly two records remain above this one. The copy must be in place before
    // current_record points to it.
    PositionStack[LastStackIndex - 2] = PositionStack[0];
    current_record = &PositionStack[LastStackIndex - 2];
    EXPECT_EQ(perft(2), 400u);  // its last moves are tested in the last record
    const uint64_t made = node_count;
    // The result is 0 rather than a partial count, and the unchanged node_count shows that the
    // shortage is noticed before a move is counted.
    EXPECT_EQ(perft(3), 0u);  // would need a record beyond the stack
    EXPECT_EQ(node_count, made);
    // No record is left here in which to test a move for legality, so the list comes back empty
    // whatever the position is.
    current_record = &PositionStack[LastStackIndex];
    Move list[LegalListSize];
    EXPECT_EQ(gen_legal(list), 0);
    EXPECT_EQ(node_count, made);
    // Takes current_record back from the end of the stack, so that later tests have room to make
    // moves. The checks above are EXPECTs, so a failure in one of them still reaches this line.
    ASSERT_EQ(setup_position(StartFen), nullptr);
}
