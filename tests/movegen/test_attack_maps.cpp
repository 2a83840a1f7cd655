// The attack maps of a record (every square attacked by each side and by its
// pawns) against a recomputation from the board, and kept with an evaluation.
#include <gtest/gtest.h>

#include "movegen_helpers.h"

using namespace movegen_test;

namespace {

// Bit 0 is a1 and each rank takes eight bits, so shifting rank 3 by 24 moves it up three ranks to
// rank 6.
constexpr Bitboard Rank1 = 0xFFULL, Rank2 = 0xFF00ULL, Rank3 = 0xFF0000ULL;
constexpr Bitboard Rank6 = Rank3 << 24, Rank7 = Rank2 << 40, Rank8 = Rank1 << 56;

}  // namespace

TEST(AttackMaps, Start_Position_Maps_Cover_The_First_Three_Ranks_Without_The_Corners) {
    ASSERT_EQ(setup_position(StartFen), nullptr);
    // A value other than the record's key means the maps are stale, so compute_attacks must build
    // them and leave eval_key at 0.
    current_record->eval_key = 0x1234;  // whatever a previous use of the slot left
    compute_attacks();
    // Squares held by own men count when defended. Only the rooks' corners have no defender, while
    // the pawns cover the whole third rank.
    EXPECT_EQ(current_record->att[White], (Rank1 | Rank2 | Rank3) & ~bit(A1) & ~bit(H1));
    EXPECT_EQ(current_record->patt[White], Rank3);
    EXPECT_EQ(current_record->att[Black], (Rank6 | Rank7 | Rank8) & ~bit(A8) & ~bit(H8));
    EXPECT_EQ(current_record->patt[Black], Rank6);
    EXPECT_EQ(current_record->eval_key, 0u);
}

TEST(AttackMaps, A_Record_Holding_An_Evaluation_Keeps_Its_Maps) {
    ASSERT_EQ(setup_position(StartFen), nullptr);
    current_record->eval_key = current_record->key;
    // No real position gives these patterns for both sides, so a recomputation would show at once.
    current_record->att[White] = current_record->att[Black] = 0x55;
    current_record->patt[White] = current_record->patt[Black] = 0xAA;
    compute_attacks();
    EXPECT_EQ(current_record->eval_key, current_record->key);
    EXPECT_EQ(current_record->att[White], 0x55u);
    EXPECT_EQ(current_record->att[Black], 0x55u);
    EXPECT_EQ(current_record->patt[White], 0xAAu);
    EXPECT_EQ(current_record->patt[Black], 0xAAu);
    // The maps are made up, so the record must stop claiming an evaluation, or a later call with
    // the same key would keep them.
    current_record->eval_key = 0;
}

TEST(AttackMaps, Maps_Equal_A_Recomputation_From_The_Board_After_Random_Play) {
    int positions = 0;
    for_random_positions(varied_fens(), 3, 80, 11, [&] {
        compute_attacks();
        Bitboard pawn_att[2] = {0, 0};
        for (int sq = 0; sq < 64; sq++)
            if (Board.square[sq] == WhitePawn || Board.square[sq] == BlackPawn)
                pawn_att[Board.square[sq] & 1] |= reference_piece_attacks(sq);
        for (int c = White; c <= Black; c++) {
            // A failed ASSERT returns from the lambda only, before the position is counted.
            ASSERT_EQ(current_record->att[c], reference_attacks(c)) << "colour " << c << " at ply " << stack_index();
            ASSERT_EQ(current_record->patt[c], pawn_att[c]) << "colour " << c << " at ply " << stack_index();
        }
        // A second call recomputes the same maps.
        const Bitboard before = current_record->att[White];
        compute_attacks();
        ASSERT_EQ(current_record->att[White], before);
        positions++;
    });
    // Guards against a pass in which the walk hardly visited any positions.
    EXPECT_GT(positions, 1000);
}
