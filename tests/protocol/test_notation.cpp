// Coordinate move notation: text to Move for the position on the board, and back.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "board/board.h"
#include "protocol/protocol.h"

namespace {

// Checks both directions of the coordinate notation against moves built with make_move. A test
// first puts a position on the global board with load, because move_from_text reads the board to
// choose the castling and en-passant flags. move_to_text writes its text into a buffer of the
// caller. Chess960 mode is a second piece of global state that changes how castling is spelled, so
// the test that sets it also clears it. A failed assertion in load ends only load, not the test
// that called it.
void load(const char* fen) { ASSERT_EQ(setup_position(fen), nullptr) << fen; }

}  // namespace

// Parsing is not a legality check: a1h8 from the start position still gives a plain move. The rows
// therefore test which flag is chosen, not whether the move could be played.
TEST(Notation, Move_From_Text_Sets_Flags_By_Board_And_EnPassant_Square) {
    struct Case {
        const char* fen;
        const char* text;
        int move;
    };
    const char* const castling = "r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1";
    const char* const castling_black = "r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1";
    // Black pawns on d4 and f4 after White's e2e4.
    const char* const ep_e3 = "4k3/8/8/8/3pPpn1/8/8/4K3 b - e3 0 1";
    // White pawns wait on a7 and e7 and Black pawns on d2 and h2. White is to move, yet d2d1b
    // still gets its promotion flag, so the side to move plays no part in it.
    const char* const promote = "1n4k1/P3P3/8/8/8/8/3p3p/4K3 w - - 0 1";
    // The king on d1 has no castling right and no rook, but d1f1 is flagged because the distance
    // alone decides in standard mode. A fifth letter other than lowercase q, r, n or b does not
    // make the text fail: e7e8x gives the same unflagged move as e7e8.
    static const Case cases[] = {
        {StartFen, "e2e4", make_move(E2, E4)},
        {StartFen, "g1f3", make_move(G1, F3)},
        // The castling flag marks only the king's two-square move.
        {castling, "e1g1", make_move(E1, G1, MoveCastle)},
        {castling, "e1c1", make_move(E1, C1, MoveCastle)},
        {castling_black, "e8g8", make_move(E8, G8, MoveCastle)},
        {castling_black, "e8c8", make_move(E8, C8, MoveCastle)},
        {castling, "e1f1", make_move(E1, F1)},
        {castling, "h1f1", make_move(H1, F1)},
        {castling, "a1c1", make_move(A1, C1)},
        {castling_black, "h8f8", make_move(H8, F8)},
        {"4k3/8/8/8/8/8/8/3K4 w - - 0 1", "d1f1", make_move(D1, F1, MoveCastle)},
        // The en-passant flag marks only a pawn moving to the en-passant square.
        {ep_e3, "d4e3", make_move(D4, E3, MoveEnPassant)},
        {ep_e3, "f4e3", make_move(F4, E3, MoveEnPassant)},
        {ep_e3, "g4e3", make_move(G4, E3)},
        {ep_e3, "d4d3", make_move(D4, D3)},
        {ep_e3, "f4f3", make_move(F4, F3)},
        {"4k3/8/8/8/3pPpn1/8/8/4K3 b - - 0 1", "d4e3", make_move(D4, E3)},
        // Promotions by the fifth letter; the bishop flag by the colour of the to-square.
        {promote, "e7e8q", make_move(E7, E8, MovePromoQueen)},
        {promote, "e7e8r", make_move(E7, E8, MovePromoRook)},
        {promote, "e7e8n", make_move(E7, E8, MovePromoKnight)},
        {promote, "e7e8b", make_move(E7, E8, MovePromoLightBishop)},
        {promote, "a7a8b", make_move(A7, A8, MovePromoLightBishop)},
        {promote, "a7b8b", make_move(A7, B8, MovePromoDarkBishop)},
        {promote, "e7d8b", make_move(E7, D8, MovePromoDarkBishop)},
        {promote, "e7e8Q", make_move(E7, E8)},
        {promote, "e7e8B", make_move(E7, E8)},
        {promote, "e7e8k", make_move(E7, E8)},
        {promote, "e7e8x", make_move(E7, E8)},
        {promote, "e7e8", make_move(E7, E8)},
        {promote, "d2d1b", make_move(D2, D1, MovePromoLightBishop)},
        {promote, "d2c1b", make_move(D2, C1, MovePromoDarkBishop)},
        {promote, "h2h1n", make_move(H2, H1, MovePromoKnight)},
        // Corners.
        {StartFen, "a1h8", make_move(A1, H8)},
        {StartFen, "h8a1", make_move(H8, A1)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.fen) + " " + c.text);
        // The board is set for each row, since the same text can mean different moves: d4e3 is en
        // passant only where the FEN names e3.
        load(c.fen);
        EXPECT_EQ(move_from_text(c.text), c.move);
    }
}

// Zero means that the text names no move. The texts use characters just outside the valid ranges,
// such as i after h, the backquote before a, and 0 and 9 around the ranks. They also end early,
// where parsing must stop at the terminator.
TEST(Notation, Squares_Outside_The_Board_Give_No_Move) {
    static const char* const texts[] = {
        "i2i4", "e0e1", "e9e8", "a1a9", "a1i1", "A2A4", "e2E4", "`1a1", "a1@1", "e2", "e2e", "", "e2 e4", "e2-e4",
    };
    load(StartFen);
    for (const char* t : texts) {
        SCOPED_TRACE(t);
        EXPECT_EQ(move_from_text(t), 0);
    }
}

// No position is loaded, as these texts follow from the move alone while Chess960 mode is off.
// Castling and en passant add no letter, and both bishop flags are written as b.
TEST(Notation, Move_To_Text_Writes_Squares_And_Promotion_Letter) {
    struct Case {
        int move;
        const char* text;
    };
    static const Case cases[] = {
        {make_move(E2, E4), "e2e4"},
        {make_move(A1, H8), "a1h8"},
        {make_move(H8, A1), "h8a1"},
        {make_move(E8, C8, MoveCastle), "e8c8"},
        {make_move(E1, G1, MoveCastle), "e1g1"},
        {make_move(D4, E3, MoveEnPassant), "d4e3"},
        {make_move(E7, E8, MovePromoQueen), "e7e8q"},
        {make_move(E7, E8, MovePromoRook), "e7e8r"},
        {make_move(E7, E8, MovePromoKnight), "e7e8n"},
        {make_move(A7, A8, MovePromoLightBishop), "a7a8b"},
        {make_move(A7, B8, MovePromoDarkBishop), "a7b8b"},
        {make_move(B2, A1, MovePromoDarkBishop), "b2a1b"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        char buffer[8];
        // The longest text, such as e7e8q, takes five letters and a terminator, indices 0 to 5.
        // The filler at index 6 must therefore survive.
        std::memset(buffer, 'x', sizeof buffer);
        move_to_text(c.move, buffer);
        EXPECT_STREQ(buffer, c.text);
        EXPECT_EQ(buffer[6], 'x') << "wrote past the text";
    }
}

// Covers all 64 times 64 pairs, including those where both squares are the same.
TEST(Notation, Text_Round_Trips_For_Every_Pair_Of_Squares) {
    load("4k3/8/8/8/8/8/8/4K3 w - - 0 1");
    for (int from = 0; from < 64; from++) {
        for (int to = 0; to < 64; to++) {
            char buffer[8];
            move_to_text(make_move(from, to), buffer);
            ASSERT_EQ(std::strlen(buffer), 4u);
            // Only the two kings stand on this board, so the comparison with WhiteKing picks them
            // out from the empty squares. Both are on the e-file, so an index two away is the c-
            // or g-file of the same rank and cannot run over to another rank.
            const bool king_two_squares = Board.square[from] >= WhiteKing && (to - from == 2 || from - to == 2);
            // The text carries no flag, so parsing e1g1 brings the castling flag back although the
            // move that was written had none.
            const int expected = make_move(from, to, king_two_squares ? MoveCastle : 0);
            ASSERT_EQ(move_from_text(buffer), expected) << buffer;
        }
    }
}

// In Chess960 mode the text names the rook's square while the move holds the king's destination:
// e1h1 becomes E1 to G1 with the castling flag. There e1g1 is an ordinary king move.
TEST(Notation, Castling_Is_The_Kings_Two_Square_Move_Or_In_Chess960_Mode_The_King_Taking_Its_Rook) {
    struct Case {
        bool chess960;
        const char* fen;
        const char* text;
        int move;
    };
    const char* const castling = "r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1";
    const char* const castling_black = "r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1";
    // Rooks stand on f1 and h1, both to the right of the king, but the right belongs to the
    // f-file. So e1f1 castles and e1h1 does not.
    const char* const two_rooks = "4k3/8/8/8/8/8/8/R3KR1R w FA - 0 1";
    // A castling move can start and end on the same square: with the king on g1, g1h1 gives G1 to
    // G1. The flag is then all that tells it from a move that goes nowhere.
    static const Case cases[] = {
        {false, castling, "e1g1", make_move(E1, G1, MoveCastle)},
        {false, castling, "e1h1", make_move(E1, H1)},
        {true, castling, "e1h1", make_move(E1, G1, MoveCastle)},
        {true, castling, "e1a1", make_move(E1, C1, MoveCastle)},
        {true, castling, "e1g1", make_move(E1, G1)},
        {true, castling, "e1c1", make_move(E1, C1)},
        {true, castling_black, "e8h8", make_move(E8, G8, MoveCastle)},
        {true, castling_black, "e8a8", make_move(E8, C8, MoveCastle)},
        // The king already on its destination, or landing on its rook's square.
        {true, "r5kr/8/8/8/8/8/8/R5KR w HAha - 0 1", "g1h1", make_move(G1, G1, MoveCastle)},
        {true, "r5kr/8/8/8/8/8/8/R5KR w HAha - 0 1", "g1a1", make_move(G1, C1, MoveCastle)},
        {true, "1rk4r/8/8/8/8/8/8/1RK4R b HBhb - 0 1", "c8b8", make_move(C8, C8, MoveCastle)},
        {true, "2rk2r1/8/8/8/8/8/8/2RK2R1 w GCgc - 0 1", "d1c1", make_move(D1, C1, MoveCastle)},
        {true, "2rk2r1/8/8/8/8/8/8/2RK2R1 w GCgc - 0 1", "d1g1", make_move(D1, G1, MoveCastle)},
        {true, "rk5r/8/8/8/8/8/8/RK5R b HAha - 0 1", "b8a8", make_move(B8, C8, MoveCastle)},
        // Only the rook of a right castles.
        {true, two_rooks, "e1f1", make_move(E1, G1, MoveCastle)},
        {true, two_rooks, "e1h1", make_move(E1, H1)},
        {true, "r3k2r/8/8/8/8/8/8/R3K2R w Qkq - 0 1", "e1h1", make_move(E1, H1)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.chess960 ? "Chess960 " : "standard ") + c.fen + " " + c.text);
        set_chess960(c.chess960);
        load(c.fen);
        EXPECT_EQ(move_from_text(c.text), c.move);
        char buffer[8];
        // Writing needs the same board and mode as parsing: G1 to G1 can only become g1h1 again by
        // finding the rook of that right.
        move_to_text(c.move, buffer);
        EXPECT_STREQ(buffer, c.text);
    }
    // The mode and the board outlive this test, and the other tests here expect standard castling
    // text.
    set_chess960(false);
    load(StartFen);
}
