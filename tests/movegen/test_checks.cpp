// The generator of checking moves: direct and discovered checks, in their
// order and with their scores, checked against the rules of chess.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "movegen_helpers.h"

using namespace movegen_test;

namespace {

Bitboard enemy_pieces() {
    const int e = current_record->turn ^ 1;
    return Board.bb[e] & ~Board.bb[e | WhiteKing];
}

bool makes_check(int move) {
    const int opponent = current_record->turn ^ 1;
    do_move(move);
    const bool check = king_attacked(opponent);
    undo_move(move);
    return check;
}

// Whether the moved piece itself attacks the enemy king after the move.
bool gives_direct_check(int move) {
    const int g = king_square(current_record->turn ^ 1);
    do_move(move);
    const bool check = (reference_piece_attacks(move_to(move)) & bit(g)) != 0;
    undo_move(move);
    return check;
}

// Own pieces whose removal uncovers a check of the kinds the generator
// looks for: rooks on diagonals, bishops on ranks and files, knights and
// pawns (not on the seventh rank) on both.
Bitboard reference_discoverers() {
    const int c = current_record->turn;
    const int g = king_square(c ^ 1);
    const Bitboard occ = reference_occupancy();
    const Bitboard diag = Board.bb[c | WhiteLightBishop] | Board.bb[c | WhiteDarkBishop] | Board.bb[c | WhiteQueen];
    const Bitboard line = Board.bb[c | WhiteRook] | Board.bb[c | WhiteQueen];
    Bitboard found = 0;
    for (int o = 0; o < 64; o++) {
        const int piece = Board.square[o];
        if (!piece || (piece & 1) != c) continue;
        const bool uncovers_diag = (bishop_attacks_slow(g, occ & ~bit(o)) & diag) != 0;
        const bool uncovers_line = (rook_attacks_slow(g, occ & ~bit(o)) & line) != 0;
        const int kind = piece >> 1;
        if (kind == 1 && (SeventhRank[c] & bit(o))) continue;
        if (((kind == 1 || kind == 2) && (uncovers_diag || uncovers_line)) || (kind == 5 && uncovers_diag) ||
            ((kind == 3 || kind == 4) && uncovers_line))
            found |= bit(o);
    }
    return found;
}

}  // namespace

TEST(Checks, Moves_Come_In_The_Designed_Order_With_The_Designed_Scores) {
    const struct {
        const char* fen;
        const char* expected;
        Bitboard discoverers;
    } cases[] = {
        // A knight in front of its rook on the king's file: every move,
        // and no direct check by it again (b6 would be one).
        {"k7/8/8/2n5/N7/8/8/R6K w - - 0 1", "a4b2/104 a4c3/104 a4c5/124 a4b6/104", bit(A4)},
        {"r6k/8/8/n7/2N5/8/8/K7 b - - 0 1", "a5b3/108 a5c4/124 a5c6/108 a5b7/108", bit(A5)},
        // A pawn on the king's file: its step stays on the line, its
        // captures uncover the rook.
        {"4k3/8/3n1n2/4P3/8/8/8/K3R3 w - - 0 1", "e5d6/125 e5f6/125", bit(E5)},
        // A pawn on the king's rank: the step uncovers too.
        {"8/8/8/R3P2k/8/8/8/K7 w - - 0 1", "e5e6/110", bit(E5)},
        // A pawn on the king's diagonal: the step and the capture that
        // leaves the diagonal.
        {"7k/8/3n4/4P3/8/8/1B6/K7 w - - 0 1", "e5e6/110 e5d6/125", bit(E5)},
        // A rook on the king's diagonal: all its moves.
        {"7k/8/8/4R3/8/8/1B6/K7 w - - 0 1",
         "e5e1/101 e5e2/101 e5e3/101 e5e4/101 e5a5/101 e5b5/101 e5c5/101 e5d5/101 e5f5/101 e5g5/101 e5h5/101 "
         "e5e6/101 e5e7/101 e5e8/101",
         bit(E5)},
        // Direct checks: knight, pawn, then diagonal sliders (queens and the
        // bishops of the king's square colour by square), then ranks and files.
        {"r3k3/8/3P4/8/6N1/1B6/6K1/Q6R w - - 0 1",
         "g4f6/4 d6d7/10 a1a4/0 b3a4/3 b3f7/3 a1e1/0 a1e5/0 a1a8/44 a1h8/0 h1e1/1 h1h8/1", 0},
        {"q6r/6k1/1b6/6n1/8/3p4/8/R3K3 b - - 0 1",
         "g5f3/9 d3d2/10 b6f2/6 b6a5/6 a8a5/4 a8a1/44 a8h1/4 a8e4/4 a8e8/4 h8h1/5 h8e8/5", 0},
        // Knights do not check from squares an enemy pawn guards.
        {"4k3/4p3/8/1N6/6N1/8/8/K7 w - - 0 1", "b5c7/4", 0},
        // Pawn captures onto checking squares.
        {"4k3/3n1b2/4P3/8/8/8/8/K7 w - - 0 1", "e6d7/25 e6f7/33", 0},
        {"k7/8/8/8/8/4p3/3N1B2/4K3 b - - 0 1", "e3d2/26 e3f2/42", 0},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.fen);
        ASSERT_EQ(setup_position(row.fen), nullptr);
        compute_attacks();
        current_record->discoverers = 0xFFFF;
        uint32_t list[MoveListSize];
        list[0] = 0xDEADBEEF;
        uint32_t* end = gen_checks(enemy_pieces(), list);
        EXPECT_EQ(*end, 0u);
        EXPECT_EQ(listing(list, end), row.expected);
        EXPECT_EQ(current_record->discoverers, row.discoverers);
    }
}

TEST(Checks, A_Discovering_Piece_Without_Moves_Is_Still_Recorded) {
    // The knight on a4 has its rook behind it but every square it could go
    // to holds a white piece.
    ASSERT_EQ(setup_position("k7/8/1P6/2P5/N7/2P5/1P6/R6K w - - 0 1"), nullptr);
    compute_attacks();
    uint32_t list[MoveListSize];
    uint32_t* end = gen_checks(enemy_pieces(), list);
    EXPECT_EQ(current_record->discoverers, bit(A4));
    for (const uint32_t* p = list; p < end; p++) {
        EXPECT_NE(move_from(static_cast<int>(*p)), A4);
    }
}

TEST(Checks, Every_Move_Gives_Check_And_Every_Designed_Check_Is_Written) {
    int positions = 0, checks = 0, discovered = 0;
    for_random_positions(varied_fens(), 4, 80, 23, [&] {
        compute_attacks();
        const int c = current_record->turn;
        if (king_attacked(c)) return;
        const Bitboard targets = enemy_pieces();
        uint32_t list[MoveListSize];
        uint32_t* end = gen_checks(targets, list);
        const std::vector<int> written = moves_of(list, end);
        const std::set<int> unique(written.begin(), written.end());
        ASSERT_EQ(unique.size(), written.size()) << "duplicate in " << listing(list, end);
        for (int m : written) ASSERT_TRUE(makes_check(m)) << move_name(m) << " in " << listing(list, end);

        const Bitboard d = reference_discoverers();
        ASSERT_EQ(current_record->discoverers, d) << listing(list, end);

        // Every check of the kinds the generator writes is among them.
        uint32_t all[MoveListSize];
        uint32_t* all_end = gen_quiets(gen_captures(targets, all), NoHistory);
        const Bitboard reach = ~occupancy() | targets;
        for (int m : moves_of(all, all_end)) {
            const int from = move_from(m), to = move_to(m), piece = Board.square[from];
            if (piece >= WhiteKing || (m & 0xF000) || !(reach & bit(to))) continue;
            if (piece < WhiteKnight && ((SeventhRank[c] & bit(from)) || (from ^ to) == 16)) continue;
            const bool expected = (d & bit(from)) ? makes_check(m)
                                                  : gives_direct_check(m) && (piece < WhiteKnight ||
                                                                              !(current_record->patt[c ^ 1] & bit(to)));
            if (expected) {
                ASSERT_TRUE(unique.count(m)) << move_name(m) << " missing from " << listing(list, end);
            }
        }
        positions++;
        checks += static_cast<int>(written.size());
        discovered += popcount(d);
    });
    EXPECT_GT(positions, 1000);
    EXPECT_GT(checks, 1000);
    EXPECT_GT(discovered, 20);
}
