/*
 * Checks the move generators against the slow reference rules over seeded random games. Each
 * position visited compares gen_legal with the reference, perft with counts taken from gen_legal's
 * list, and the legal part of the search generators' list with the reference less the kinds they
 * leave out. Two fixed positions then pin down the interposing en passant and the promotion
 * pieces. The tests share the global board, so moves made are undone before the next check.
 */
#include <gtest/gtest.h>

#include <set>

#include "movegen_helpers.h"

using namespace movegen_test;

namespace {

// The enemy pieces that attack the king of the side to move.
Bitboard reference_checkers() {
    const int c = current->turn;
    const int k = king_square(c);
    // A set, since a double check gives two bits and then cannot equal the single pawn's bit it is
    // compared with below.
    Bitboard found = 0;
    for (int sq = 0; sq < 64; sq++)
        if (Board.square[sq] && (Board.square[sq] & 1) != c && (reference_piece_attacks(sq) & bit(k))) found |= bit(sq);
    return found;
}

}  // namespace

TEST(LegalMoves, Generators_Cover_Every_Legal_Move_But_Under_Promotions_And_The_Interposing_En_Passant) {
    // Besides the usual mix: pawn walls for en passant, and en-passant
    // captures that pin, check, or interpose.
    std::vector<const char*> fens = varied_fens();
    // In the second, after d7d5 the capture c5d6 would take both pawns off the fifth rank and open
    // it from the rook on h5 to the king on a5.
    for (const char* fen : {"4k3/1p1p1p1p/8/P1P1P1P1/1p1p1p1p/8/P1P1P1P1/4K3 w - - 0 1", "3k4/3p4/8/K1P4r/8/8/8/8 b - - 0 1",
                            "8/8/1k6/2b5/2pP4/8/5K2/8 b - d3 0 1", "5b1k/8/8/3pP3/1K6/8/8/8 w - d6 0 1"})
        fens.push_back(fen);
    int positions = 0, in_check = 0, en_passant = 0, promotions = 0, castles = 0, omitted = 0;
    // A failed ASSERT returns from this lambda only and the walk goes on; none stands between
    // do_move and undo_move, so the board stays in step.
    for_random_positions(fens, 5, 100, 2024, [&] {
        const std::vector<int> reference = reference_legal_moves();
        const int c = current->turn;

        // gen_legal: exactly the legal moves, each in the notation the
        // position command reads back.
        Move legal[LegalListSize];
        const int n = gen_legal(legal);
        ASSERT_EQ(names(std::vector<int>(legal, legal + n)), names(reference));
        for (int i = 0; i < n; i++) {
            char text[8];
            move_to_text(legal[i], text);
            ASSERT_EQ(move_from_text(text), legal[i]) << text;
        }
        // perft counts its own way (by pins, without making every move).
        ASSERT_EQ(perft(1), static_cast<uint64_t>(n));
        uint64_t two = 0;
        for (int i = 0; i < n; i++) {
            do_move(legal[i]);
            two += perft(1);
            undo_move(legal[i]);
        }
        ASSERT_EQ(perft(2), two);

        // The search's generators: the legal ones among their moves.
        compute_attacks();
        const bool check = reference_in_check(c);
        uint32_t list[MoveListSize];
        // gen_captures returns the end of what it wrote and gen_quiets appends there, giving one
        // contiguous list.
        uint32_t* end = check ? gen_evasions(list) : gen_quiets(gen_captures(Board.bb[c ^ 1], list));
        const std::vector<int> generated = moves_of(list, end);
        ASSERT_EQ(std::set<int>(generated.begin(), generated.end()).size(), generated.size())
            << "duplicate in " << listing(list, end);
        std::vector<int> generated_legal;
        for (int m : generated) {
            do_move(m);
            if (!reference_in_check(c)) generated_legal.push_back(m);
            undo_move(m);
        }
        const int ep = current->ep_square;
        // ep ^ 8 is the square of the pawn that just moved two: d6 is 43, and 43 ^ 8 = 35 is d5.
        // The evasions are expected to hold the capture only when that pawn is the sole checker.
        const bool ep_omitted = check && reference_checkers() != (ep ? bit(ep ^ 8) : 0);
        std::vector<int> expected;
        for (int m : reference) {
            if (is_under_promotion(m)) continue;
            if (ep_omitted && is_en_passant(m)) {
                omitted++;
                continue;
            }
            expected.push_back(m);
        }
        ASSERT_EQ(names(generated_legal), names(expected)) << (check ? "in check" : "not in check");

        positions++;
        in_check += check;
        for (int m : expected) {
            en_passant += is_en_passant(m);
            promotions += is_promotion(m);
            castles += is_castle(m);
        }
    });
    // Floors against an empty pass: the walk stops silently at a refused FEN. The 11 FENs allow at
    // most 11 * 5 * 101 = 5555 positions.
    EXPECT_GT(positions, 3000);
    EXPECT_GT(in_check, 200);
    EXPECT_GT(en_passant, 20);
    EXPECT_GT(promotions, 100);
    EXPECT_GT(castles, 100);
    EXPECT_GT(omitted, 0);
}

TEST(LegalMoves, Legal_List_Adds_The_En_Passant_Capture_The_Evasions_Leave_Out) {
    // The bishop's diagonal covers a3 and c5 and the d5 pawn covers c4, so five king moves remain
    // beside the block on d6.
    ASSERT_EQ(setup_position("5b1k/8/8/3pP3/1K6/8/8/8 w - d6 0 1"), nullptr);
    Move legal[LegalListSize];
    const int n = gen_legal(legal);
    EXPECT_EQ(names(std::vector<int>(legal, legal + n)), "b4b3 b4c3 b4a4 b4a5 b4b5 e5d6(ep)");
}

TEST(LegalMoves, Every_Promotion_Comes_With_All_Four_Pieces_And_The_Bishop_Flag_Of_Its_Square) {
    // Each pawn can push or take the knight on b8, and d8 is empty: four ways to promote, 16
    // moves.
    ASSERT_EQ(setup_position("1n2k3/P1P5/8/8/8/8/8/4K3 w - - 0 1"), nullptr);
    Move legal[LegalListSize];
    const int n = gen_legal(legal);
    std::vector<int> promotions;
    for (int i = 0; i < n; i++)
        if (is_promotion(legal[i])) promotions.push_back(legal[i]);
    // a8 and c8 are light, b8 is dark.
    const std::vector<int> expected = {
        make_move(A7, A8, MovePromoQueen), make_move(A7, A8, MovePromoKnight), make_move(A7, A8, MovePromoRook),
        make_move(A7, A8, MovePromoLightBishop), make_move(A7, B8, MovePromoQueen), make_move(A7, B8, MovePromoKnight),
        make_move(A7, B8, MovePromoRook), make_move(A7, B8, MovePromoDarkBishop), make_move(C7, C8, MovePromoQueen),
        make_move(C7, C8, MovePromoKnight), make_move(C7, C8, MovePromoRook), make_move(C7, C8, MovePromoLightBishop),
        make_move(C7, B8, MovePromoQueen), make_move(C7, B8, MovePromoKnight), make_move(C7, B8, MovePromoRook),
        make_move(C7, B8, MovePromoDarkBishop),
    };
    EXPECT_EQ(names(promotions), names(expected));
}
