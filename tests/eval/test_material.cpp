// The material table: index of a position, balance, phase and the scale
// nibbles that damp drawish material.
#include <gtest/gtest.h>

#include "board/board.h"
#include "eval/eval.h"

namespace {

struct MaterialCase {
    const char* name;
    const char* fen;
    int score, phase, white_scale, black_scale;
};

const MaterialCase MaterialCases[] = {
    {"start position", "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", 0, 24, 15, 15},
    {"bare kings", "4k3/8/8/8/8/8/8/4K3 w - - 0 1", 0, 0, 0, 0},
    {"two knights against a bare king", "4k3/8/8/8/8/8/8/1N2K1N1 w - - 0 1", 650, 2, 0, 0},
    {"bishop and knight against a bare king", "4k3/8/8/8/8/8/8/2B1K1N1 w - - 0 1", 650, 2, 7, 0},
    {"rook against bishop, no pawns", "2b1k3/8/8/8/8/8/8/4K2R w - - 0 1", 175, 3, 1, 0},
    // Material edge 3, but the bishop pair against a lone knight keeps 7.
    {"two bishops against knight", "4k1n1/8/8/8/8/8/8/2B1KB2 w - - 0 1", 345, 3, 7, 0},
    {"opposite-coloured bishops", "2b1k3/pppp4/8/8/8/8/PPPP4/2B1K3 w - - 0 1", 0, 2, 7, 7},
    {"same-coloured bishops", "4kb2/pppp4/8/8/8/8/PPPP4/2B1K3 w - - 0 1", 0, 2, 15, 15},
    // Pawn ending: 100 for the pawn at phase 0 and 100 more for the side
    // without pieces being short of pawns.
    {"three pawns against two", "4k3/pp6/8/8/8/8/PPP5/4K3 w - - 0 1", 200, 0, 15, 15},
    {"white two knights against a pawn", "4k3/8/8/8/8/8/p7/1N2K1N1 w - - 0 1", 551, 2, 0, 9},
    // The rule for Black's two knights is not the mirror of White's.
    {"black two knights against a pawn", "1n2k1n1/8/8/8/8/8/P7/4K3 w - - 0 1", -551, 2, 9, 4},
    {"black two knights against a bare king", "1n2k1n1/8/8/8/8/8/8/4K3 w - - 0 1", -650, 2, 0, 0},
    {"black two knights against a bishop and pawn", "1n2k1n1/8/8/8/8/8/P7/2B1K3 w - - 0 1", -325 + 98, 3, 9, 0},
    {"bishop pair with eight pawns", "1n2k1n1/pppppppp/8/8/8/8/PPPPPPPP/2B1KB2 w - - 0 1", 20, 4, 15, 15},
    {"bishop pair with four pawns", "1n2k1n1/pppp4/8/8/8/8/PPPP4/2B1KB2 w - - 0 1", 60, 4, 15, 15},
    {"black bishop pair with four pawns", "2b1kb2/pppp4/8/8/8/8/PPPP4/1N2K1N1 w - - 0 1", -60, 4, 15, 15},
};

}  // namespace

TEST(MaterialTable, Start_Position_Index_Is_944779) {
    ASSERT_EQ(setup_position(StartFen), nullptr);
    EXPECT_EQ(current_record->material, 944779);
}

TEST(MaterialTable, Entries_Follow_The_Balance_Phase_And_Scale_Rules) {
    for (const MaterialCase& c : MaterialCases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(setup_position(c.fen), nullptr);
        ASSERT_EQ(current_record->material & UnusualMaterial, 0);
        const uint32_t e = MaterialTable[current_record->material & MaterialIndexMask];
        EXPECT_EQ(material_score(e), c.score);
        EXPECT_EQ(material_phase(e), c.phase);
        EXPECT_EQ(material_white_scale(e), c.white_scale);
        EXPECT_EQ(material_black_scale(e), c.black_scale);
    }
    setup_position(StartFen);
}

TEST(MaterialTable, Bare_Kings_Are_Index_Zero) {
    ASSERT_EQ(setup_position("4k3/8/8/8/8/8/8/4K3 w - - 0 1"), nullptr);
    EXPECT_EQ(current_record->material, 0);
    EXPECT_EQ(MaterialTable[0], 0u);
    setup_position(StartFen);
}

TEST(MaterialTable, Largest_Index_Is_A_Filled_Entry) {
    // Two queens, two rooks, both bishops, two knights and eight pawns each.
    int index = 0;
    const int counts[16] = {0, 0, 8, 8, 2, 2, 1, 1, 1, 1, 2, 2, 2, 2, 0, 0};
    for (int code = 0; code < 16; code++) index += counts[code] * MaterialWeight[code];
    EXPECT_EQ(index, 944783);
    EXPECT_EQ(MaterialTableSize, 944784);
    const uint32_t e = MaterialTable[944783];
    EXPECT_EQ(material_score(e), 0);
    EXPECT_EQ(material_phase(e), 24);  // 32 capped
    EXPECT_EQ(material_white_scale(e), 15);
    EXPECT_EQ(material_black_scale(e), 15);
}

TEST(MaterialTable, Pawn_Credit_Truncates_Toward_Zero) {
    // One pawn down at phase 2: 10 * 238 * -1 / 24 = -99.17, truncated to -99.
    ASSERT_EQ(setup_position("4k3/pp6/8/8/8/8/P7/4K1N1 w - - 0 1"), nullptr);
    const uint32_t e = MaterialTable[current_record->material & MaterialIndexMask];
    EXPECT_EQ(material_phase(e), 1);
    EXPECT_EQ(material_score(e), 226);  // flooring would give 225
    setup_position(StartFen);
}
