// Colour symmetry: a position and its colour-flipped mirror (ranks turned
// over, colours, side to move, castling and en passant swapped) evaluate the
// same from the side to move's point of view.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "board/board.h"
#include "eval/eval.h"
#include "eval_test_util.h"
#include "movegen/movegen.h"

namespace {

// The material table's rule for two knights without pawns is deliberately
// not mirrored: White's two knights score nothing against king and pawns,
// Black's keep a nibble of 4.  Those configurations are the one place where
// a position and its mirror may differ.
bool two_knights_against_pawns() {
    for (int c = 0; c < 2; c++) {
        const int e = c ^ 1;
        const bool knights_only = Board.bb[c] == (Board.bb[c | 14] | Board.bb[c | 4]) && popcount(Board.bb[c | 4]) == 2;
        const bool pawns_only = Board.bb[e] == (Board.bb[e | 14] | Board.bb[e | 2]) && Board.bb[e | 2] != 0;
        if (knights_only && pawns_only) return true;
    }
    return false;
}

struct Evaluated {
    int score, positional, scale;
    Bitboard att[2], patt[2], passed;
};

Evaluated evaluate_current() {
    evaluate();
    return {current_record->score,
            current_record->positional,
            current_record->scale,
            {current_record->att[0], current_record->att[1]},
            {current_record->patt[0], current_record->patt[1]},
            current_record->passed};
}

// Compares the evaluation of the position on the board with that of its
// mirror, then sets the position up again from its FEN (record 0).  Returns
// false when the position was skipped.
bool check_mirror(const std::string& origin) {
    const std::string fen = board_fen(false);
    if (two_knights_against_pawns()) return false;
    const Evaluated a = evaluate_current();
    const std::string mirror = board_fen(true);
    EXPECT_EQ(setup_position(mirror.c_str()), nullptr) << mirror;
    const Evaluated b = evaluate_current();
    // A level score takes Black's nibble and White's tally whoever moves, so
    // the scale itself is compared only when the score is not 0.
    const bool same = a.score == b.score && a.positional == b.positional && (a.score == 0 || a.scale == b.scale) &&
                      a.att[0] == flip_ranks(b.att[1]) && a.att[1] == flip_ranks(b.att[0]) &&
                      a.patt[0] == flip_ranks(b.patt[1]) && a.patt[1] == flip_ranks(b.patt[0]) &&
                      a.passed == flip_ranks(b.passed);
    EXPECT_TRUE(same) << origin << "\n  position " << fen << ": score " << a.score << " positional " << a.positional
                      << " scale " << a.scale << "\n  mirror   " << mirror << ": score " << b.score << " positional "
                      << b.positional << " scale " << b.scale;
    EXPECT_EQ(setup_position(fen.c_str()), nullptr) << fen;
    return true;
}

// A random placement of random material: one king each, at most 16 men a
// side, no pawns on the first or last rank; the loader refuses positions
// where the side not to move is in check.
std::string random_placement(std::mt19937& rng) {
    char board[64];
    for (char& c : board) c = 0;
    auto place = [&](char piece, bool pawn) {
        for (;;) {
            const int sq = static_cast<int>(rng() % 64);
            if (board[sq] || (pawn && (sq < 8 || sq >= 56))) continue;
            board[sq] = piece;
            return;
        }
    };
    const int density = static_cast<int>(rng() % 4);  // 0: bare endings .. 3: full board
    for (int c = 0; c < 2; c++) {
        auto letter = [&](char p) { return c == White ? p : static_cast<char>(p - 'A' + 'a'); };
        place(letter('K'), false);
        auto count = [&](int top) { return static_cast<int>(rng() % (top * (density + 1) / 4 + 1)); };
        int men = 1;
        auto put = [&](char p, int n, bool pawn) {
            for (int i = 0; i < n && men < 16; i++, men++) place(letter(p), pawn);
        };
        put('P', count(8), true);
        put('N', count(2) + (rng() % 16 == 0), false);  // now and then a third knight
        put('B', count(2) + (rng() % 16 == 0), false);
        put('R', count(2), false);
        put('Q', count(1) + (rng() % 16 == 0), false);
    }
    std::string fen;
    for (int rank = 7; rank >= 0; rank--) {
        int empty = 0;
        for (int file = 0; file < 8; file++) {
            const char p = board[rank * 8 + file];
            if (!p) {
                empty++;
                continue;
            }
            if (empty) fen += static_cast<char>('0' + empty);
            empty = 0;
            fen += p;
        }
        if (empty) fen += static_cast<char>('0' + empty);
        if (rank) fen += '/';
    }
    fen += rng() % 2 ? " w - - 0 1" : " b - - 0 1";
    return fen;
}

}  // namespace

TEST(EvaluationSymmetry, Mirrored_Positions_Of_Random_Play_Evaluate_Alike) {
    std::mt19937 rng(1357);
    Move list[LegalListSize];
    int checked = 0;
    for (int game = 0; game < 40 && !HasFailure(); game++) {
        ASSERT_EQ(setup_position(StartFen), nullptr);
        for (int ply = 0; ply < 100 && !HasFailure(); ply++) {
            const int count = gen_legal(list);
            if (count == 0) break;
            do_move(list[rng() % count]);
            if (check_mirror("random play, game " + std::to_string(game) + " ply " + std::to_string(ply))) checked++;
        }
    }
    EXPECT_GT(checked, 3000);
    setup_position(StartFen);
}

TEST(EvaluationSymmetry, Mirrored_Random_Placements_Evaluate_Alike) {
    std::mt19937 rng(20240611);
    int checked = 0, unusual = 0, pawn_endings = 0;
    while (checked < 4000) {
        const std::string fen = random_placement(rng);
        if (setup_position(fen.c_str())) continue;  // side not to move in check
        if (current_record->material & UnusualMaterial) unusual++;
        if ((Board.bb[White] | Board.bb[Black]) ==
            (Board.bb[WhiteKing] | Board.bb[BlackKing] | Board.bb[WhitePawn] | Board.bb[BlackPawn]))
            pawn_endings++;
        if (check_mirror("random placement")) checked++;
        if (HasFailure()) break;
    }
    // The sample reaches the rarer paths of the evaluation.
    EXPECT_GT(unusual, 50);
    EXPECT_GT(pawn_endings, 50);
    setup_position(StartFen);
}
