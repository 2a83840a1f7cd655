// The legal move list against a slow generator written from the rules of
// chess alone, in standard chess and Chess960.
#include <gtest/gtest.h>

#include <set>

#include "movegen_helpers.h"

using namespace movegen_test;

namespace {

// The enemy pieces that attack the king of the side to move.
Bitboard reference_checkers() {
    const int c = current_record->turn;
    const int k = king_square(c);
    Bitboard found = 0;
    for (int sq = 0; sq < 64; sq++)
        if (Board.square[sq] && (Board.square[sq] & 1) != c && (reference_piece_attacks(sq) & bit(k))) found |= bit(sq);
    return found;
}

struct Coverage {
    int positions = 0, in_check = 0, en_passant = 0, promotions = 0, castles = 0, omitted = 0;
};

// In random positions from the FENs: gen_legal gives exactly the legal moves
// of the reference rules, in notation that reads back, the pin-test list and
// perft agree, and the
// search's generators hold every legal move but under-promotions and the
// en-passant capture that interposes.
Coverage check_generators(const std::vector<const char*>& fens, int games, int plies, uint32_t seed) {
    Coverage seen;
    for_random_positions(fens, games, plies, seed, [&] {
        const std::vector<int> reference = reference_legal_moves();
        const int c = current_record->turn;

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
        // The pin-test list is the same list in the same order, and perft
        // counts with it.
        Move by_pins[LegalListSize];
        const int pinned_count = gen_legal_by_pins(by_pins);
        ASSERT_EQ(std::vector<int>(by_pins, by_pins + pinned_count), std::vector<int>(legal, legal + n));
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
        uint32_t* end = check ? gen_evasions(list) : gen_quiets(gen_captures(Board.bb[c ^ 1], list), NoHistory);
        const std::vector<int> generated = moves_of(list, end);
        ASSERT_EQ(std::set<int>(generated.begin(), generated.end()).size(), generated.size())
            << "duplicate in " << listing(list, end);
        std::vector<int> generated_legal;
        for (int m : generated) {
            do_move(m);
            if (!reference_in_check(c)) generated_legal.push_back(m);
            undo_move(m);
        }
        const int ep = current_record->ep_square;
        const bool ep_omitted = check && reference_checkers() != (ep ? bit(ep ^ 8) : 0);
        std::vector<int> expected;
        for (int m : reference) {
            if (is_under_promotion(m)) continue;
            if (ep_omitted && is_en_passant(m)) {
                seen.omitted++;
                continue;
            }
            expected.push_back(m);
        }
        ASSERT_EQ(names(generated_legal), names(expected)) << (check ? "in check" : "not in check");

        seen.positions++;
        seen.in_check += check;
        for (int m : expected) {
            seen.en_passant += is_en_passant(m);
            seen.promotions += is_promotion(m);
            seen.castles += is_castle(m);
        }
    });
    return seen;
}

}  // namespace

TEST(LegalMoves, Generators_Cover_Every_Legal_Move_But_Under_Promotions_And_The_Interposing_En_Passant) {
    // Besides the usual mix: pawn walls for en passant, and en-passant
    // captures that pin, check, or interpose.
    std::vector<const char*> fens = varied_fens();
    for (const char* fen :
         {"4k3/1p1p1p1p/8/P1P1P1P1/1p1p1p1p/8/P1P1P1P1/4K3 w - - 0 1", "3k4/3p4/8/K1P4r/8/8/8/8 b - - 0 1",
          "8/8/1k6/2b5/2pP4/8/5K2/8 b - d3 0 1", "5b1k/8/8/3pP3/1K6/8/8/8 w - d6 0 1"})
        fens.push_back(fen);
    const Coverage seen = check_generators(fens, 5, 100, 2024);
    EXPECT_GT(seen.positions, 3000);
    EXPECT_GT(seen.in_check, 200);
    EXPECT_GT(seen.en_passant, 20);
    EXPECT_GT(seen.promotions, 100);
    EXPECT_GT(seen.castles, 100);
    EXPECT_GT(seen.omitted, 0);
}

TEST(LegalMoves, Chess960_Generators_Cover_Every_Legal_Move_With_Castling_From_Any_Start) {
    // Open first ranks, so that castling comes up often: kings and rooks on
    // every kind of file, rooks next to the king or on its destination, a
    // rook on b1 that shields the king's destination from the corner.
    static const std::vector<const char*> fens = {
        "rk5r/pppppppp/8/8/8/8/PPPPPPPP/RK5R w HAha - 0 1",
        "r5kr/pppppppp/8/8/8/8/PPPPPPPP/R5KR w HAha - 0 1",
        "4rkr1/pppppppp/8/8/8/8/PPPPPPPP/4RKR1 w GEge - 0 1",
        "2rk2r1/pppppppp/8/8/8/8/PPPPPPPP/2RK2R1 w GCgc - 0 1",
        "3rkr2/pppppppp/8/8/8/8/PPPPPPPP/3RKR2 w FDfd - 0 1",
        "1r4kr/8/8/8/8/8/8/1R4KR w HBhb - 0 1",
        "rk4r1/8/8/8/8/8/8/RK4R1 w GAga - 0 1",
        "2r1kr2/8/8/8/8/8/8/2R1KR2 b FCfc - 0 1",
        "1rk3r1/8/8/8/8/8/8/1RK3R1 b GBgb - 0 1",
        "q3k2r/8/8/8/8/8/8/rR1K3R w HBh - 0 1",
        "r3kr1r/1pp1pp2/8/8/8/8/1PP1PP2/R3KR1R w FAfa - 0 1",
        "bqnb1rkr/pp3ppp/3ppn2/2p5/5P2/P2P4/NPP1P1PP/BQ1BNRKR w HFhf - 2 9",
    };
    set_chess960(true);
    const Coverage seen = check_generators(fens, 6, 60, 960);
    set_chess960(false);
    ASSERT_EQ(setup_position(StartFen), nullptr);
    EXPECT_GT(seen.positions, 3000);
    EXPECT_GT(seen.in_check, 100);
    EXPECT_GT(seen.castles, 500);
}

TEST(LegalMoves, Legal_List_Adds_The_En_Passant_Capture_The_Evasions_Leave_Out) {
    ASSERT_EQ(setup_position("5b1k/8/8/3pP3/1K6/8/8/8 w - d6 0 1"), nullptr);
    Move legal[LegalListSize];
    const int n = gen_legal(legal);
    EXPECT_EQ(names(std::vector<int>(legal, legal + n)), "b4b3 b4c3 b4a4 b4a5 b4b5 e5d6(ep)");
}

TEST(LegalMoves, Every_Promotion_Comes_With_All_Four_Pieces_And_The_Bishop_Flag_Of_Its_Square) {
    ASSERT_EQ(setup_position("1n2k3/P1P5/8/8/8/8/8/4K3 w - - 0 1"), nullptr);
    Move legal[LegalListSize];
    const int n = gen_legal(legal);
    std::vector<int> promotions;
    for (int i = 0; i < n; i++)
        if (is_promotion(legal[i])) promotions.push_back(legal[i]);
    // a8 and c8 are light, b8 is dark.
    const std::vector<int> expected = {
        make_move(A7, A8, MovePromoQueen), make_move(A7, A8, MovePromoKnight),
        make_move(A7, A8, MovePromoRook),  make_move(A7, A8, MovePromoLightBishop),
        make_move(A7, B8, MovePromoQueen), make_move(A7, B8, MovePromoKnight),
        make_move(A7, B8, MovePromoRook),  make_move(A7, B8, MovePromoDarkBishop),
        make_move(C7, C8, MovePromoQueen), make_move(C7, C8, MovePromoKnight),
        make_move(C7, C8, MovePromoRook),  make_move(C7, C8, MovePromoLightBishop),
        make_move(C7, B8, MovePromoQueen), make_move(C7, B8, MovePromoKnight),
        make_move(C7, B8, MovePromoRook),  make_move(C7, B8, MovePromoDarkBishop),
    };
    EXPECT_EQ(names(promotions), names(expected));
}
