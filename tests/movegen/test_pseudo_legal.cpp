// The test of stored moves (from the hash tables and the killers): a move
// is accepted exactly when the generators would have written it here.
#include <gtest/gtest.h>

#include <set>

#include "movegen_helpers.h"

using namespace movegen_test;

TEST(PseudoLegal, Stored_Moves_Are_Judged_Against_The_Position) {
    constexpr int FromText = -1;  // take the move (and its flags) from the text
    const struct {
        const char* fen;
        const char* text;
        int raw;
        int expected;
    } cases[] = {
        {StartFen, "e2e4", FromText, 1},
        {StartFen, "e2e3", FromText, 1},
        {StartFen, "g1f3", FromText, 1},
        {StartFen, "e7e5", FromText, 0},  // the opponent's pawn
        {StartFen, "d1d2", FromText, 0},  // onto an own piece
        {StartFen, "g1g3", FromText, 0},  // not a knight's move
        {StartFen, "f1c4", FromText, 0},  // the bishop is blocked
        {StartFen, "e2d3", FromText, 0},  // a pawn capture onto an empty square
        {StartFen, "e1g1", FromText, 0},  // castling over occupied squares
        {StartFen, "", 0, 0},
        {StartFen, "", make_move(G1, F3, MovePromoQueen), 0},
        {StartFen, "", make_move(G1, F3, MoveCastle), 0},
        {"4k3/8/8/8/8/4n3/4P3/4K3 w - - 0 1", "e2e4", FromText, 0},
        {"4k3/8/8/8/4n3/8/4P3/4K3 w - - 0 1", "e2e4", FromText, 0},
        {"4k3/8/8/8/4n3/8/4P3/4K3 w - - 0 1", "e2e3", FromText, 1},
        {"k7/4P3/8/8/8/8/8/K7 w - - 0 1", "e7e8", FromText, 0},  // promotion without a flag
        {"k7/4P3/8/8/8/8/8/K7 w - - 0 1", "e7e8q", FromText, 1},
        {"k7/4P3/8/8/8/8/8/K7 w - - 0 1", "e7e8n", FromText, 1},
        {"4k3/4p3/8/8/8/8/8/4K3 b - - 0 1", "e7e5", FromText, 1},
        {"4k3/4p3/8/8/8/8/8/4K3 b - - 0 1", "e7e6", FromText, 1},
        {"4k3/4p3/8/8/8/8/8/4K3 b - - 0 1", "e7e4", FromText, 0},
        {"4k3/8/8/8/8/8/4p3/K7 b - - 0 1", "e2e1", FromText, 0},
        {"4k3/8/8/8/8/8/4p3/K7 b - - 0 1", "e2e1q", FromText, 1},
        {"4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1", "e5d6", FromText, 1},  // en passant (flag from the text)
        {"4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1", "", make_move(E5, D6), 0},
        {"4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1", "", make_move(E5, E6, MoveEnPassant), 0},
        {"4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1", "", make_move(E1, D6, MoveEnPassant), 0},
        {"4k3/8/8/8/8/8/3r4/4K3 w - - 0 1", "e1e2", FromText, 0},  // attacked by the rook
        {"4k3/8/8/8/8/8/3r4/4K3 w - - 0 1", "e1d2", FromText, 1},  // the rook is not defended
        {"4k3/8/8/8/8/8/3r4/4K3 w - - 0 1", "e1f1", FromText, 1},
        {"4k3/8/8/8/8/8/3r4/4K3 w - - 0 1", "e1e3", FromText, 0},
        {"4k3/4r3/8/8/8/8/4N3/4K3 w - - 0 1", "e2c3", FromText, 1},  // pinned, still pseudo-legal
        {"4k3/8/8/8/8/8/8/R3K3 w - - 0 1", "a1a8", FromText, 1},
        {"4k3/8/8/8/8/8/8/R3K3 w - - 0 1", "a1b2", FromText, 0},
        // Castling: only the square the king passes over must be unattacked.
        {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "e1g1", FromText, 1},
        {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "e1c1", FromText, 1},
        {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "", make_move(E1, F1, MoveCastle), 0},
        {"r3k2r/8/8/8/8/8/8/R3K2R w Qkq - 0 1", "e1g1", FromText, 0},
        {"r3k2r/8/b7/8/8/8/8/R3K2R w KQkq - 0 1", "e1g1", FromText, 0},   // f1 attacked
        {"r3k2r/8/8/8/8/7n/8/R3K2R w KQkq - 0 1", "e1g1", FromText, 1},   // g1 attacked
        {"r3k2r/8/8/8/8/8/8/R3KB1R w KQkq - 0 1", "e1g1", FromText, 0},   // f1 occupied
        {"r2rk2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "e1c1", FromText, 0},   // d1 attacked
        {"r3k2r/8/8/8/8/1n6/8/R3K2R w KQkq - 0 1", "e1c1", FromText, 1},  // c1 attacked
        {"r3k2r/8/8/8/8/n7/8/R3K2R w KQkq - 0 1", "e1c1", FromText, 1},   // b1 attacked
        {"r3k2r/8/8/8/8/8/8/RN2K2R w KQkq - 0 1", "e1c1", FromText, 0},   // b1 occupied
        {"r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1", "e8g8", FromText, 1},
        {"r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1", "e1g1", FromText, 0},   // White's castling
        {"r3k2r/8/8/8/8/B7/8/R3K2R b KQkq - 0 1", "e8g8", FromText, 0},  // f8 attacked
        {"r3k2r/8/8/8/8/8/8/R2RK2R b KQkq - 0 1", "e8c8", FromText, 0},  // d8 attacked
        {"r3k2r/8/8/8/8/8/8/R3K2R b KQk - 0 1", "e8c8", FromText, 0},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(std::string(row.fen) + " " + row.text);
        ASSERT_EQ(setup_position(row.fen), nullptr);
        compute_attacks();
        const int move = row.raw == FromText ? move_from_text(row.text) : row.raw;
        EXPECT_EQ(is_pseudo_legal(move), row.expected);
    }
}

TEST(PseudoLegal, Accepts_Exactly_The_Generated_Moves_After_Random_Play) {
    int positions = 0;
    for_random_positions(varied_fens(), 3, 80, 5, [&] {
        compute_attacks();
        const int c = current_record->turn;
        uint32_t list[MoveListSize];
        uint32_t* end =
            king_attacked(c) ? gen_evasions(list) : gen_quiets(gen_captures(Board.bb[c ^ 1], list), NoHistory);
        const std::vector<int> generated = moves_of(list, end);
        for (int m : generated) ASSERT_EQ(is_pseudo_legal(m), 1) << move_name(m);
        if (king_attacked(c)) return;

        // Without flags, a move is accepted exactly when the generators write
        // it: the other side's pieces, captures of own pieces and unreachable
        // squares are all refused.
        const std::set<int> plain(generated.begin(), generated.end());
        for (int from = 0; from < 64; from++) {
            for (int to = 0; to < 64; to++) {
                const int m = make_move(from, to);
                ASSERT_EQ(is_pseudo_legal(m), static_cast<int>(plain.count(m)))
                    << move_name(m) << " piece " << int(Board.square[from]);
            }
        }
        positions++;
    });
    EXPECT_GT(positions, 1000);
}

// In Chess960 the king may land on its own rook or stay where it is, so the
// stored-move test must take castling before it looks at the destination: every
// generated castling is accepted, and one whose right is gone is refused.
TEST(PseudoLegal, Chess960_Castling_Is_Accepted_When_Generated_And_Refused_Without_Its_Right) {
    static const std::vector<const char*> fens = {
        "4rkr1/pppppppp/8/8/8/8/PPPPPPPP/4RKR1 w GEge - 0 1",    // the king lands on g1's rook
        "r5kr/pppppppp/8/8/8/8/PPPPPPPP/R5KR w HAha - 0 1",      // the king stays on g1
        "2rk2r1/pppppppp/8/8/8/8/PPPPPPPP/2RK2R1 w GCgc - 0 1",  // a rook on the king's c1
        "rk4r1/8/8/8/8/8/8/RK4R1 w GAga - 0 1",
        "bbqnnrkr/pppppppp/8/8/8/8/PPPPPPPP/BBQNNRKR w HFhf - 0 1",
    };
    set_chess960(true);
    int accepted = 0, refused = 0;
    for_random_positions(fens, 6, 40, 960, [&] {
        compute_attacks();
        const PositionRecord* const r = current_record;
        const int c = r->turn;
        if (king_attacked(c)) return;
        uint32_t list[MoveListSize];
        const std::vector<int> generated = moves_of(list, gen_quiets(gen_captures(Board.bb[c ^ 1], list), NoHistory));
        const std::set<int> moves(generated.begin(), generated.end());
        for (const int i : {c, c | 2}) {
            const CastleRule& rule = CastleRules[i];
            const int m = make_move(rule.king_from, rule.king_to) | MoveCastle;
            if (moves.count(m)) {
                EXPECT_EQ(is_pseudo_legal(m), 1) << move_name(m);
                accepted++;
            } else if (!(r->castle_flags & (1 << i))) {
                EXPECT_EQ(is_pseudo_legal(m), 0) << move_name(m);
                refused++;
            }
        }
    });
    set_chess960(false);
    setup_position(StartFen);
    EXPECT_GT(accepted, 50);
    EXPECT_GT(refused, 50);
}
