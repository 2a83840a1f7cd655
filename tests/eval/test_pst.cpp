// Piece-square tables and the packed middlegame/endgame score.
#include <gtest/gtest.h>

#include "board/board.h"
#include "eval/eval.h"

// The endgame half is held in units of 65536 and the middlegame half is added to it, so a negative
// half borrows or carries across bit 16: -2 * 65536 + 5 = -131067.
TEST(PackedScore, Packs_End_Above_Mid) {
    EXPECT_EQ(pack(5, -2), -131067);
    EXPECT_EQ(static_cast<uint32_t>(pack(5, -2)), 0xFFFE0005u);
    EXPECT_EQ(pack(10, 5), 327690);
}

// A negative middlegame half leaves the upper 16 bits one too low. For pack(-7, 3) = 196601 they
// read 2, so end_of has to add the borrow back to give 3.
TEST(PackedScore, Unpacking_Undoes_The_Borrow_Of_A_Negative_Mid) {
    const struct {
        PackedScore value;
        int mid, end;
    } cases[] = {
        {-131067, 5, -2},
        {327690, 10, 5},
        {-1, -1, 0},
        {pack(-7, 3), -7, 3},
        {pack(-32768, -5), -32768, -5},
        {pack(32767, 200), 32767, 200},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(mid_of(c.value), c.mid);
        EXPECT_EQ(end_of(c.value), c.end);
        // Once the middlegame half is subtracted, the rest is an exact multiple of 65536, so the
        // division has nothing to round, even for negative values.
        EXPECT_EQ(end_of(c.value), (c.value - mid_of(c.value)) / 65536);
    }
}

// Sums and multiples can be taken on the packed value without unpacking, as long as each
// middlegame result stays within a signed 16-bit range.
TEST(PackedScore, Addition_And_Multiples_Act_On_Both_Halves) {
    const PackedScore sum = pack(3, -4) + pack(-5, 2);
    EXPECT_EQ(mid_of(sum), -2);
    EXPECT_EQ(end_of(sum), -2);
    const PackedScore triple = 3 * pack(-5, 2);
    EXPECT_EQ(mid_of(triple), -15);
    EXPECT_EQ(end_of(triple), 6);
    // A plain integer changes the middlegame half only.
    const PackedScore plus = pack(4, 9) - 10;
    // 9 * 65536 + 4 - 10 leaves 8 in the upper bits, yet the endgame half must still read 9.
    EXPECT_EQ(mid_of(plus), -6);
    EXPECT_EQ(end_of(plus), 9);
}

// Values are from White's side, so Black's good squares are negative. The knight on a1 and a8
// differs (-72 against -145), which would expose a table laid out upside down.
TEST(PieceSquareTables, Check_Values) {
    const struct {
        const char* name;
        int code, square, mid, end;
    } cases[] = {
        {"white knight e4", WhiteKnight, E4, 27, 4},
        {"white knight a1", WhiteKnight, A1, -72, -12},
        {"white knight a8", WhiteKnight, A8, -145, -12},
        {"white knight h8", WhiteKnight, H8, -145, -12},
        {"white pawn d4", WhitePawn, D4, 8, -2},
        {"white pawn a2", WhitePawn, A2, -15, 6},
        {"white pawn e5", WhitePawn, E5, 10, -2},
        {"white light bishop d4", WhiteLightBishop, D4, 16, 12},
        {"white dark bishop d4", WhiteDarkBishop, D4, 16, 12},
        {"white dark bishop b2", WhiteDarkBishop, B2, 0, 4},
        {"white light bishop b7", WhiteLightBishop, B7, 0, 4},
        {"white rook d1", WhiteRook, D1, 3, 0},
        {"white queen d4", WhiteQueen, D4, 6, 6},
        {"white king g1", WhiteKing, G1, 45, -48},
        {"white king e4", WhiteKing, E4, 0, 24},
        {"black knight e5", BlackKnight, E5, -27, -4},
        {"black pawn d5", BlackPawn, D5, -8, 2},
        {"black king g8", BlackKing, G8, -45, 48},
        {"empty code", 0, E4, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(mid_of(PST[c.code][c.square]), c.mid);
        EXPECT_EQ(end_of(PST[c.code][c.square]), c.end);
    }
}

TEST(PieceSquareTables, Black_Rows_Mirror_White_Rows_Across_The_Middle_Rank) {
    for (int code = WhitePawn; code <= WhiteKing; code += 2)
        for (int sq = 0; sq < 64; sq++) {
            SCOPED_TRACE(testing::Message() << "code " << code << " square " << sq);
            // XOR with 56 turns the rank over and keeps the file, so e4 (28) becomes e5 (36).
            // Negating a packed score negates both halves, so one comparison covers both.
            EXPECT_EQ(PST[code + 1][sq ^ 56], -PST[code][sq]);
        }
}

TEST(PieceSquareTables, Start_Position_Sums_To_Zero) {
    ASSERT_EQ(setup_position(StartFen), nullptr);
    // The packed sum is 0 only if both halves cancel.
    EXPECT_EQ(current_record->pst, 0);
}
