// Making and unmaking moves and null moves: the incremental record fields
// against a full recomputation, and exact restoration of the board.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "board/board.h"
#include "eval/eval.h"
#include "movegen/movegen.h"
#include "protocol/protocol.h"

namespace {

void load(const char* fen) { ASSERT_EQ(setup_position(fen), nullptr) << fen; }

// What compute_state gives for the position on the board with the current
// record's side to move, castling rights and en-passant square.
struct Recomputed {
    // The attack sets are indexed by square and the bitboards by piece code.
    uint64_t key, pawn_key;
    int32_t material, pst;
    Bitboard slider_att[64];
    Bitboard bb[16];
};

// Borrows the root record and the global board for the calculation and puts both back before
// returning, so it can be called in the middle of a line of moves. The save areas are static, so
// calls must not overlap.
Recomputed recompute() {
    static PositionRecord saved_root;
    static BoardState saved_board;
    std::memcpy(&saved_root, &PositionStack[0], sizeof saved_root);
    std::memcpy(&saved_board, &Board, sizeof Board);
    // The current record, the history count and the first history key are also kept, so that the
    // line being played can go on whatever compute_state leaves in them.
    PositionRecord* const saved_current = current_record;
    const int32_t saved_count = history_count;
    const uint64_t saved_first_key = KeyHistory[0];

    // These must be read before the root is cleared: with no move made yet, the current record can
    // be the root itself.
    const uint8_t turn = current_record->turn, castle_flags = current_record->castle_flags,
                  ep_square = current_record->ep_square;
    // A zeroed root lets no incrementally kept value leak into the result. Just the three inputs
    // that the board cannot supply are put back.
    std::memset(&PositionStack[0], 0, sizeof PositionStack[0]);
    PositionStack[0].turn = turn;
    PositionStack[0].castle_flags = castle_flags;
    PositionStack[0].ep_square = ep_square;
    compute_state();

    Recomputed r;
    r.key = PositionStack[0].key;
    r.pawn_key = PositionStack[0].pawn_key;
    r.material = PositionStack[0].material;
    r.pst = PositionStack[0].pst;
    // Attack sets and bitboards are copied out now because the restore below overwrites the places
    // they are read from.
    std::memcpy(r.slider_att, PositionStack[0].slider_att, sizeof r.slider_att);
    std::memcpy(r.bb, Board.bb, sizeof r.bb);

    std::memcpy(&PositionStack[0], &saved_root, sizeof saved_root);
    std::memcpy(&Board, &saved_board, sizeof Board);
    current_record = saved_current;
    history_count = saved_count;
    KeyHistory[0] = saved_first_key;
    return r;
}

// A range test: it relies on the slider codes lying together, with the white light-square bishop
// first and the black queen last.
bool is_slider(int code) { return code >= WhiteLightBishop && code <= BlackQueen; }

// The incremental fields of the current record equal a recomputation.
void expect_matches_recomputation() {
    // The recomputation restores what it borrowed, so the current record read below is still the
    // one under test.
    const Recomputed r = recompute();
    EXPECT_EQ(current_record->key, r.key);
    EXPECT_EQ(current_record->pawn_key, r.pawn_key);
    EXPECT_EQ(current_record->material, r.material);
    EXPECT_EQ(current_record->pst, r.pst);
    for (int c = 0; c < 16; c++) EXPECT_EQ(Board.bb[c], r.bb[c]) << "bitboard " << c;
    // Attack sets are compared only where a slider stands. Entries of other squares may hold
    // leftovers from pieces that have moved away, so no code should read them without looking at
    // the square first.
    for (int sq = 0; sq < 64; sq++)
        if (is_slider(Board.square[sq])) {
            EXPECT_EQ(current_record->slider_att[sq], r.slider_att[sq]) << "slider on " << sq;
        }
    // The history runs in step with the record stack: its entry at the current count is the key of
    // the current position.
    EXPECT_EQ(KeyHistory[history_count], current_record->key);
    // A castling right stays only while its king and its rook are at home.
    for (int i = 0; i < 4; i++)
        if (current_record->castle_flags & (1 << i)) {
            // Odd bits belong to Black, and a black code is the white code with its low bit set.
            // Flags of 10, bits 1 and 3, therefore require the black king and both black rooks at
            // home.
            EXPECT_EQ(Board.square[CastleRules[i].king_from], (i & 1) | WhiteKing) << "right " << i;
            EXPECT_EQ(Board.square[CastleRules[i].rook_from], (i & 1) | WhiteRook) << "right " << i;
        }
}

// Everything needed to check one unmake, taken just before the make. The record is kept by value
// and by address: the address shows that the stack pointer came back, the copy shows that nothing
// wrote to the record meanwhile.
struct Saved {
    BoardState board;
    PositionRecord record;
    PositionRecord* cur;
    int32_t count;
    int move;  // -1 for a null move
};

// Plays the tokens ("null" for a null move) from the loaded position,
// checking each make against a recomputation, then unmakes them all, checking
// that board, record and counters come back exactly.
bool is_legal_here(int move) {
    Move legal[LegalListSize];
    // The list belongs to the position on the board now, so the check has to come before the move
    // is made.
    const int n = gen_legal(legal);
    for (int i = 0; i < n; i++)
        if (legal[i] == move) return true;
    return false;
}

// The caller loads the position first. A failed ASSERT returns with moves still made on the board,
// which does no harm to the next case because that loads its own position.
void play_and_take_back(const std::vector<std::string>& tokens) {
    std::vector<Saved> saved;
    for (const std::string& t : tokens) {
        SCOPED_TRACE("make " + t);
        if (t == "null") {
            // Passing while in check would leave the king to be taken, so a sequence that asks for
            // it is rejected before anything is changed.
            ASSERT_FALSE(king_attacked(current_record->turn)) << "null move in check";
        } else {
            // Checking legality first makes a mistyped sequence fail here, and not as a confusing
            // mismatch after the make.
            ASSERT_TRUE(is_legal_here(move_from_text(t.c_str()))) << "not a legal move";
        }
        Saved s;
        // The snapshot has to precede the make, as do_move and do_null change these globals in
        // place.
        std::memcpy(&s.board, &Board, sizeof Board);
        std::memcpy(&s.record, current_record, sizeof s.record);
        s.cur = current_record;
        s.count = history_count;
        const uint64_t nodes_before = node_count;
        if (t == "null") {
            s.move = -1;
            do_null();
        } else {
            s.move = move_from_text(t.c_str());
            ASSERT_NE(s.move, 0);
            // Read before the make, while the piece is still on its from-square. The low bit of
            // its code is its colour, compared with the turn below.
            const int pc = Board.square[move_from(s.move)];
            ASSERT_NE(pc, 0) << "no piece on the from-square";
            ASSERT_EQ(pc & 1, current_record->turn) << "not the side to move";
            const int v = Board.square[move_to(s.move)];
            // (A Chess960 castling king may land on its rook or stay where it is.)
            ASSERT_TRUE(is_castle(s.move) || v == 0 || ((v & 1) != (pc & 1) && v < WhiteKing)) << "bad capture";
            do_move(s.move);
        }
        saved.push_back(s);
        // Each make, null moves included, goes one record up the stack, adds one history entry and
        // counts one node.
        EXPECT_EQ(current_record, s.cur + 1);
        EXPECT_EQ(history_count, s.count + 1);
        EXPECT_EQ(node_count, nodes_before + 1);
        EXPECT_EQ(current_record->turn, s.record.turn ^ 1);
        expect_matches_recomputation();
    }
    // Moves are taken back in reverse order. With three moves saved, the third is undone first,
    // and each unmake is compared with the snapshot taken before that same move.
    while (!saved.empty()) {
        // This is a reference into the vector, so the pop has to stay the last statement of the
        // loop.
        const Saved& s = saved.back();
        SCOPED_TRACE("unmake move " + std::to_string(saved.size()));
        if (s.move < 0)
            undo_null();
        else
            undo_move(s.move);
        EXPECT_EQ(current_record, s.cur);
        EXPECT_EQ(history_count, s.count);
        EXPECT_EQ(std::memcmp(&Board, &s.board, sizeof Board), 0) << "board not restored";
        // Unmaking steps back to the parent record and does not rebuild it. This comparison
        // therefore fails if a make or unmake further down the line wrote into its parent.
        EXPECT_EQ(std::memcmp(current_record, &s.record, sizeof s.record), 0) << "record changed";
        saved.pop_back();
    }
}

std::vector<std::string> split(const char* text) {
    std::vector<std::string> out;
    std::string word;
    // The loop has no condition of its own. The closing zero counts as a separator first, so the
    // last word is stored before the break. Repeated spaces give no empty words, and an empty text
    // gives an empty list.
    for (const char* p = text;; p++) {
        if (*p == ' ' || *p == 0) {
            if (!word.empty()) out.push_back(word);
            word.clear();
            if (!*p) break;
        } else {
            word += *p;
        }
    }
    return out;
}

// All four rights are present with nothing between kings and rooks, so the flags start at 15.
const char* const Castling = "r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1";

}  // namespace

TEST(MakeMove, Move_Sequences_Keep_Every_Field_Equal_To_A_Recomputation) {
    struct Case {
        const char* fen;
        const char* moves;
    };
    // Each line is chosen for what it opens or closes. In the one with f4g3 e1e2 h4a4, the
    // en-passant capture empties both f4 and g4, so the rook on h4 suddenly sees as far as a4. An
    // update that handled only the from-square or only the captured pawn would leave its attack
    // set too short.
    static const Case cases[] = {
        // Quiet moves, captures by every piece, both colours castling.
        {StartFen,
         "e2e4 d7d5 e4d5 d8d5 b1c3 d5a5 g1f3 c8g4 f1e2 b8c6 e1g1 e8c8 d2d4 g4f3 e2f3 c6d4 f3b7 c8b7 f1e1 e7e5 "
         "e1e5 a5e5 c1e3 d4c2 d1c2 e5e3 f2e3 f8c5 c2h7 g8f6 h7g7 h8h2 g7f6 c5e3 g1h2 d8d1"},
        // Null moves between ordinary ones, and after a double step.
        {StartFen, "e2e4 null d2d4 c7c5 null d7d5 d4c5 null e4d5 d8d5"},
        {StartFen, "e2e4 null e4e5 d7d5 null g8f6"},
        // Queen-side castling for White, king-side for Black, then the rooks.
        {Castling, "e1c1 e8g8 d1d8 f8d8 h1h7 g8h7 null a8a1"},
        {Castling, "e1g1 e8c8 f1f8 d8f8 a1a8"},
        // Castling rooks open and close lines of sliders on the first and last rank.
        {"r3k2r/1b4b1/8/3q4/3Q4/8/1B4B1/R3K2R w KQkq - 0 1", "e1g1 e8c8 d4a7 d5d1 f1d1 d8d1 a1d1 b7g2 g1g2"},
        // En passant both ways, with sliders whose rays cross the squares.
        {StartFen, "e2e4 a7a6 e4e5 d7d5 e5d6 c7d6 d1h5 null"},
        {"rnbqkbnr/ppp1pppp/8/8/R2p4/8/PPPPPPPP/1NBQKBNR w Kkq - 0 1", "e2e4 d4e3 f2e3 d8d2 e1d2"},
        {"4k3/8/8/8/1r3pP1/8/8/1R2K3 b - g3 0 1", "f4g3 b1b4 g3g2 b4b8 e8d7 null g2g1q"},
        // Lines that the captured pawn alone blocked.
        {"4k3/8/8/8/5pPr/8/8/4K3 b - g3 0 1", "f4g3 e1e2 h4a4"},
        {"b3k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1", "e5d6 a8h1"},
        // Every promotion kind, bishops on both square colours, for both sides.
        {"8/PPPP3k/8/8/8/8/pppp3K/8 w - - 0 1",
         "a7a8q a2a1q b7b8b b2b1n c7c8b c2c1b d7d8r d2d1b a8a1 b1d2 d8d2 c1d2 h2g3"},
        {"8/PPPP3k/8/8/8/8/pppp3K/8 b - - 0 1", "a2a1r a7a8n b2b1b b7b8q c2c1n c7c8r d2d1q d7d8b"},
        // Promotions with capture.
        {"1n1nk3/P1P5/8/8/8/K7/5p1p/6N1 w - - 0 1", "a7b8q h2g1r c7d8n f2f1b"},
        // A third queen by promotion; a pawn capture keeps the flag, the
        // capture of a queen clears it.
        {"4k3/P6r/8/8/8/8/1QQ4p/4K3 w - - 0 1", "a7a8q e8e7 c2h2 h7h2"},
        // A second dark-square bishop by promotion; the flag survives non-pawn
        // captures while both bishops stand, and goes with one of them.
        {"r3k3/1P6/8/6n1/6N1/8/6q1/2B1K3 w - - 0 1", "b7b8b g2g4 c1g5 a8b8"},
        // A third knight and a third rook by promotion.
        {"4k3/PP6/8/8/8/8/8/RRNNK3 w - - 0 1", "a7a8n e8e7 b7b8r e7e6 a8b6"},
        // Kiwipete: captures, checks, castling with pieces around.
        {"r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
         "e5f7 e8g8 f7h6 g7h6 d2h6 b4c3 b2c3 e7c5 e1c1 a6e2 f3e2 h3g2 e2g4 g2h1q d1h1 b6d5 e4d5 f6d5 g4e6"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fen);
        SCOPED_TRACE(c.moves);
        // Loading starts each case from a fresh root, so a failure in one does not spoil the next.
        load(c.fen);
        play_and_take_back(split(c.moves));
    }
}

TEST(MakeMove, Chess960_Castling_Keeps_Every_Field_Equal_To_A_Recomputation) {
    struct Case {
        const char* fen;
        const char* moves;  // castling as the king taking its rook
    };
    // In the first line f1g1 sends the king to g1 and the rook to f1, so each lands where the
    // other stood. Emptying a from-square after setting the pieces down would erase one of them,
    // and king or rook may also not move at all.
    static const Case cases[] = {
        // King and rook change places (f1 / g1 and f8 / g8).
        {"4rkr1/pppppppp/8/8/8/8/PPPPPPPP/4RKR1 w GEge - 0 1", "f1g1 f8g8 e1a1 e8a8 null"},
        // The king stays on g1 / c1, the rook goes from h1 / b1.
        {"r5kr/pppppppp/8/8/8/8/PPPPPPPP/R5KR w HAha - 0 1", "g1h1 g8a8 f1e1 null"},
        {"1rk4r/pppppppp/8/8/8/8/PPPPPPPP/1RK4R w HBhb - 0 1", "c1b1 c8h8 d1e1 f8e8"},
        // The king lands where its rook stood; the rook lands where its king stood.
        {"2rk2r1/pppppppp/8/8/8/8/PPPPPPPP/2RK2R1 w GCgc - 0 1", "d1c1 d8g8 g1h1 null"},
        // Rooks that stay on f1 / d8.
        {"3rkr2/pppppppp/8/8/8/8/PPPPPPPP/3RKR2 w FDfd - 0 1", "e1f1 e8d8"},
        // The king crosses its rook's square, then sliders on the first rank take.
        {"1r4k1/8/8/8/8/8/8/5RK1 w F - 0 1", "g1f1 b8b1 c1b1"},
        {"q3k2r/8/8/8/8/8/8/rR1K3R w HBh - 0 1", "d1h1 a1b1 f1b1"},
    };
    // The mode must be on before any of these FENs is loaded, as their castling fields name rook
    // files and the moves are written as king takes rook.
    set_chess960(true);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fen);
        SCOPED_TRACE(c.moves);
        load(c.fen);
        play_and_take_back(split(c.moves));
    }
    // The mode is global and would carry over into later tests. The start position then replaces
    // the last Chess960 one.
    set_chess960(false);
    load(StartFen);
}

TEST(MakeMove, Double_Step_Sets_EnPassant_Only_When_An_Enemy_Pawn_Can_Take) {
    load(StartFen);
    const uint64_t start_key = current_record->key;
    do_move(move_from_text("e2e4"));
    // In the start position no black pawn stands on d4 or f4, so e2e4 leaves the square at 0 and
    // no file entry enters the key.
    EXPECT_EQ(current_record->ep_square, 0);
    EXPECT_EQ(current_record->key, start_key ^ PieceKey[WhitePawn][E2] ^ PieceKey[WhitePawn][E4] ^ TurnKey);
    EXPECT_EQ(current_record->fifty, 0);

    // Here a black pawn on d4 can take on e3, so the same move does set the square.
    load("rnbqkbnr/ppp1pppp/8/8/3p4/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1");
    const uint64_t before = current_record->key;
    do_move(move_from_text("e2e4"));
    EXPECT_EQ(current_record->ep_square, E3);
    // The pawn leaves e2 and appears on e4, the turn changes, and the e-file entry comes in. The
    // castling entry stays as it was and so needs no term.
    EXPECT_EQ(current_record->key, before ^ PieceKey[WhitePawn][E2] ^ PieceKey[WhitePawn][E4] ^ TurnKey ^ EpKey[4]);
    expect_matches_recomputation();
    // The next move takes the file key out again.
    const uint64_t with_ep = current_record->key;
    do_move(move_from_text("g8f6"));
    EXPECT_EQ(current_record->ep_square, 0);
    // XOR is its own inverse, so applying the same file entry a second time removes it.
    EXPECT_EQ(current_record->key,
              with_ep ^ PieceKey[BlackKnight][G8] ^ PieceKey[BlackKnight][F6] ^ TurnKey ^ EpKey[4]);
    expect_matches_recomputation();
}

TEST(MakeMove, EnPassant_Capture_Removes_The_Pawn_Behind_And_Records_No_Capture) {
    load("rnbqkbnr/ppp1pppp/8/8/3p4/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1");
    do_move(move_from_text("e2e4"));
    const BoardState board = Board;
    const int move = move_from_text("d4e3");
    // The top four of the move's 16 bits hold its kind.
    ASSERT_EQ(move & 0xF000, MoveEnPassant);
    do_move(move);
    // The pawn taken stands on e4, not on the target e3, so the record shows no capture. Unmaking
    // has to learn from the move's kind that a pawn must go back.
    EXPECT_EQ(current_record->capture, 0);
    EXPECT_EQ(Board.square[E4], 0);
    EXPECT_EQ(Board.square[E3], BlackPawn);
    // The square array and the bitboards describe the same board twice, so a removal has to reach
    // both.
    EXPECT_EQ(Board.bb[WhitePawn] & bit(E4), 0u);
    EXPECT_EQ(current_record->fifty, 0);
    EXPECT_EQ(popcount(Board.bb[WhitePawn]), 7);
    expect_matches_recomputation();
    undo_move(move);
    EXPECT_EQ(std::memcmp(&Board, &board, sizeof Board), 0);
    EXPECT_EQ(Board.square[E4], WhitePawn);
}

TEST(MakeMove, Capture_Records_The_Captured_Code_And_Unmake_Puts_It_Back) {
    load("4k3/8/8/3r4/8/8/8/3QK3 w - - 0 1");
    const BoardState board = Board;
    const int move = move_from_text("d1d5");
    do_move(move);
    // After the make the board no longer shows what stood on d5. The code in the record is the
    // only source the unmake has for it.
    EXPECT_EQ(current_record->capture, BlackRook);
    EXPECT_EQ(current_record->fifty, 0);
    EXPECT_EQ(Board.square[D5], WhiteQueen);
    undo_move(move);
    EXPECT_EQ(Board.square[D5], BlackRook);
    EXPECT_EQ(std::memcmp(&Board, &board, sizeof Board), 0);
}

TEST(MakeMove, Fifty_Counts_Quiet_Piece_Moves_And_Resets_On_Pawn_Moves_Captures_Castling) {
    load("rn2k2r/p7/8/8/8/8/P7/RN2K2R w KQkq - 0 1");
    // Four knight moves that end where they began. Kings and rooks stay at home, so all rights are
    // still there for the castling below, and the counter has reached 4.
    const char* moves[] = {"b1c3", "b8c6", "c3b1", "c6b8"};
    int fifty = 0;
    for (const char* m : moves) {
        do_move(move_from_text(m));
        EXPECT_EQ(current_record->fifty, ++fifty) << m;
    }
    const int castle = move_from_text("e1g1");
    ASSERT_EQ(castle & 0xF000, MoveCastle);
    do_move(castle);
    // Castling sets the counter back to 0 although it takes nothing and moves no pawn. Code that
    // counts back through the history by this number will stop at a castling move.
    EXPECT_EQ(current_record->fifty, 0);
    EXPECT_EQ(Board.square[H1], 0);
    EXPECT_EQ(Board.square[F1], WhiteRook);
    EXPECT_EQ(Board.square[G1], WhiteKing);
    EXPECT_EQ(Board.square[E1], 0);
    // Both white rights go at once, whichever side was castled to, while Black's are untouched.
    EXPECT_EQ(current_record->castle_flags, BlackKingSide | BlackQueenSide);
    expect_matches_recomputation();
    do_move(move_from_text("b8c6"));
    EXPECT_EQ(current_record->fifty, 1);
    do_move(move_from_text("a2a3"));
    EXPECT_EQ(current_record->fifty, 0);
    // The knight move brings the counter to 1, so the 0 after a3b4 is a real reset and not a
    // leftover from a2a3.
    do_move(move_from_text("c6b4"));
    do_move(move_from_text("a3b4"));
    EXPECT_EQ(current_record->fifty, 0);
}

TEST(MakeMove, Castling_Rights_Follow_The_Squares_Moved_From_And_To) {
    struct Case {
        const char* fen;
        const char* move;
        int flags;
    };
    // Both ends of a move count. With h1h8 the from-square ends White's king-side right and the
    // target ends Black's, so just the two queen-side rights are left. A rook captured at home
    // thus loses its right without having moved.
    static const Case cases[] = {
        {"r3k2r/8/8/8/8/7R/8/4K3 w kq - 0 1", "h3h8", BlackQueenSide},  // capture on h8
        {"r3k2r/8/8/8/8/R7/8/4K3 w kq - 0 1", "a3a8", BlackKingSide},   // capture on a8
        {Castling, "h1h8", BlackQueenSide | WhiteQueenSide},
        {Castling, "a1b1", WhiteKingSide | BlackKingSide | BlackQueenSide},
        {Castling, "e1f1", BlackKingSide | BlackQueenSide},
        {Castling, "e1c1", BlackKingSide | BlackQueenSide},
        {"r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1", "e8g8", WhiteKingSide | WhiteQueenSide},
        {"r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1", "h8h1", WhiteQueenSide | BlackQueenSide},
        {"r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1", "a8a2", WhiteKingSide | WhiteQueenSide | BlackKingSide},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.fen) + " " + c.move);
        load(c.fen);
        do_move(move_from_text(c.move));
        EXPECT_EQ(current_record->castle_flags, c.flags);
        expect_matches_recomputation();
    }
}

TEST(MakeMove, Quiet_King_Move_Changes_The_Key_By_Both_Castle_Entries) {
    load(Castling);
    const uint64_t before = current_record->key;
    do_move(move_from_text("e1f1"));
    // The king move drops both white rights together, from 15 to 10, so entry 15 leaves the key
    // and entry 10 enters it.
    EXPECT_EQ(current_record->key,
              before ^ PieceKey[WhiteKing][E1] ^ PieceKey[WhiteKing][F1] ^ CastleKey[15] ^ CastleKey[10] ^ TurnKey);
    // The pawn key follows the king as well, and the root record still holds the value from before
    // the move.
    EXPECT_EQ(current_record->pawn_key, PositionStack[0].pawn_key ^ PieceKey[WhiteKing][E1] ^ PieceKey[WhiteKing][F1]);
}

TEST(MakeMove, Castling_Moves_The_Rook_Of_Each_Corner) {
    struct Case {
        const char* fen;
        const char* move;
        int rook_from, rook_to, rook;
    };
    static const Case cases[] = {
        {Castling, "e1g1", H1, F1, WhiteRook},
        {Castling, "e1c1", A1, D1, WhiteRook},
        {"r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1", "e8g8", H8, F8, BlackRook},
        {"r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1", "e8c8", A8, D8, BlackRook},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.move);
        load(c.fen);
        const BoardState board = Board;
        const int move = move_from_text(c.move);
        do_move(move);
        EXPECT_EQ(Board.square[c.rook_from], 0);
        EXPECT_EQ(Board.square[c.rook_to], c.rook);
        // The rook's attack set must be taken on the occupancy after both pieces have moved: the
        // king has left its square and now stands beside the rook.
        EXPECT_EQ(current_record->slider_att[c.rook_to], rook_attacks(c.rook_to, occupancy()));
        expect_matches_recomputation();
        undo_move(move);
        EXPECT_EQ(std::memcmp(&Board, &board, sizeof Board), 0);
    }
}

TEST(MakeMove, Promotion_Flags_The_Third_Queen_And_The_Second_Bishop_Of_A_Colour) {
    struct Case {
        const char* fen;
        const char* moves;
        // One entry per move, read in the same order as the moves. Entries not written out are
        // false, and no case may have more than six moves.
        bool unusual_after[6];
    };
    // In the first case White starts with two queens and a7a8q makes three, so the flag goes up.
    // It stays while c2h2 takes a pawn, and falls when h7h2 takes a queen and two are left. For
    // bishops the colour of the square decides: c8 is light and goes with the dark bishop on c1,
    // but b8 is dark and gives a second of the same kind.
    static const Case cases[] = {
        {"4k3/P6r/8/8/8/8/1QQ4p/4K3 w - - 0 1", "a7a8q e8e7 c2h2 h7h2", {true, true, true, false}},
        {"r3k3/1P6/8/6n1/6N1/8/6q1/2B1K3 w - - 0 1", "b7b8b g2g4 c1g5 a8b8", {true, true, true, false}},
        // A light-square bishop next to a dark one is in range.
        {"4k3/2P5/8/8/8/8/8/2B1K3 w - - 0 1", "c7c8b", {false}},
        {"4k3/1P6/8/8/8/8/8/2B1K3 w - - 0 1", "b7b8b", {true}},
        // Second and third queens; second and third knights.
        {"4k3/PP6/8/8/8/8/8/4K3 w - - 0 1", "a7a8q e8e7 b7b8q", {false, false, false}},
        {"4k3/PP6/8/8/8/8/8/2Q1K3 w - - 0 1", "a7a8q e8e7 b7b8q", {false, false, true}},
        {"4k3/PP6/8/8/8/8/8/1N2K3 w - - 0 1", "a7a8n e8e7 b7b8n", {false, false, true}},
        {"4k3/PP6/8/8/8/8/8/R3K3 w - - 0 1", "a7a8r e8e7 b7b8r", {false, false, true}},
        // Black: a second light-square bishop (d1 and b1 are light).
        {"4k3/8/8/8/8/8/1p6/3bK3 b - - 0 1", "b2b1b", {true}},
        // Pawn captures never clear the flag; a capture of a pawn by a pawn neither.
        {"4k3/P7/8/8/8/p7/1P6/QQ2K3 w - - 0 1", "a7a8q e8e7 b2a3", {true, true, true}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.fen) + " " + c.moves);
        load(c.fen);
        int i = 0;
        for (const std::string& t : split(c.moves)) {
            SCOPED_TRACE(t);
            do_move(move_from_text(t.c_str()));
            // Only the flag bit is looked at here; the full material value is compared by the
            // recomputation that follows.
            EXPECT_EQ((current_record->material & UnusualMaterial) != 0, c.unusual_after[i]);
            expect_matches_recomputation();
            i++;
        }
    }
}

TEST(MakeMove, Null_Move_Passes_And_Takes_Back_Without_A_Trace) {
    load("rnbqkbnr/ppp1pppp/8/8/3p4/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1");
    // Played to get an en-passant square on e3, which the null move then has to clear from record
    // and key.
    do_move(move_from_text("e2e4"));
    ASSERT_EQ(current_record->ep_square, E3);
    // Distinct marker values go into the evaluation fields, so that the checks below show which
    // are copied and which change sign.
    current_record->score = 123;
    current_record->positional = -45;
    current_record->att[White] = 0x1111;
    current_record->att[Black] = 0x2222;
    current_record->patt[White] = 0x3333;
    current_record->patt[Black] = 0x4444;
    current_record->passed = 0x5555;
    current_record->scale = 200;
    const BoardState board = Board;
    PositionRecord* const parent = current_record;
    const int32_t count = history_count;
    const uint64_t nodes_before = node_count;
    // After one move the current record is number 1, so the null move will write number 2. The
    // stale value placed there shows that do_null really clears this field.
    PositionStack[2].eval_key = 0x77;

    do_null();
    EXPECT_EQ(current_record, parent + 1);
    EXPECT_EQ(history_count, count + 1);
    EXPECT_EQ(node_count, nodes_before + 1);
    // Only the turn and the e-file entry differ. No piece moves and no right is lost, so the other
    // terms carry over.
    EXPECT_EQ(current_record->key, parent->key ^ TurnKey ^ EpKey[4]);
    EXPECT_EQ(KeyHistory[history_count], current_record->key);
    EXPECT_EQ(current_record->pawn_key, parent->pawn_key);
    EXPECT_EQ(current_record->turn, White);
    EXPECT_EQ(current_record->ep_square, 0);
    EXPECT_EQ(current_record->fifty, 0);
    EXPECT_EQ(current_record->capture, 0);
    EXPECT_EQ(current_record->castle_flags, parent->castle_flags);
    EXPECT_EQ(current_record->material, parent->material);
    EXPECT_EQ(current_record->pst, parent->pst);
    EXPECT_EQ(current_record->eval_key, 0u);
    // Score and positional value change sign with the side to move: 123 becomes -123 and -45
    // becomes 45. The fields indexed by colour are copied as they are.
    EXPECT_EQ(current_record->score, -123);
    EXPECT_EQ(current_record->positional, 45);
    EXPECT_EQ(current_record->att[White], 0x1111u);
    EXPECT_EQ(current_record->att[Black], 0x2222u);
    EXPECT_EQ(current_record->patt[White], 0x3333u);
    EXPECT_EQ(current_record->patt[Black], 0x4444u);
    EXPECT_EQ(current_record->passed, 0x5555u);
    EXPECT_EQ(current_record->scale, 200);
    expect_matches_recomputation();

    undo_null();
    EXPECT_EQ(current_record, parent);
    EXPECT_EQ(history_count, count);
    EXPECT_EQ(std::memcmp(&Board, &board, sizeof Board), 0);
}

TEST(MakeMove, Make_Writes_Only_The_Next_Record) {
    load(Castling);
    // Three records are enough: the root the move starts from, the one it writes and the one
    // beyond.
    static PositionRecord before[3];
    std::memcpy(before, PositionStack, sizeof before);
    // Fields the make does not own keep what the slot held.
    PositionStack[1].killer[0] = 4321;
    // Unlike do_null, do_move leaves this field alone, so the slot's earlier value remains after
    // the make. Whoever relies on the field after a move has to deal with that.
    PositionStack[1].eval_key = 99;
    do_move(move_from_text("e1g1"));
    EXPECT_EQ(std::memcmp(&PositionStack[0], &before[0], sizeof before[0]), 0);
    EXPECT_EQ(PositionStack[1].killer[0], 4321);
    EXPECT_EQ(PositionStack[1].eval_key, 99u);
    // An access past the end of the new record would show up here.
    EXPECT_EQ(std::memcmp(&PositionStack[2], &before[2], sizeof before[2]), 0);
}

namespace {

struct Random {
    uint64_t state;
    uint32_t next(uint32_t bound) {
        state = state * 6364136223846793005ULL + 1442695040888963407ULL;
        // The top 31 bits are used, as the low bits of such a generator repeat with short periods.
        // The bound must not be 0, because it is the divisor.
        return static_cast<uint32_t>((state >> 33) % bound);
    }
};

struct PlayCounts {
    int castles = 0, en_passant = 0, nulls = 0, plies = 0;
    // Indexed by the move's kind, its top four bits, so 16 entries cover every value.
    int promotions[16] = {};
};

// Random legal play with null moves from each FEN: after every make the
// record equals a recomputation, and unmaking all restores board and record.
PlayCounts random_play(const std::vector<const char*>& fens, int games, int max_plies, uint64_t seed) {
    // One generator runs through all games and positions. The same seed repeats the whole run, but
    // adding or reordering a FEN changes the games that follow it.
    Random rng{seed};
    PlayCounts counts;
    for (const char* fen : fens) {
        SCOPED_TRACE(fen);
        for (int game = 0; game < games; game++) {
            load(fen);
            std::vector<Saved> saved;
            for (int ply = 0; ply < max_plies; ply++) {
                Move legal[LegalListSize];
                const int n = gen_legal(legal);
                Saved s;
                std::memcpy(&s.board, &Board, sizeof Board);
                std::memcpy(&s.record, current_record, sizeof s.record);
                s.cur = current_record;
                s.count = history_count;
                const bool in_check = king_attacked(current_record->turn);
                // A number is drawn only when the side to move is not in check, since a null move
                // is not allowed there. About one turn in sixteen becomes a null move.
                if (!in_check && rng.next(16) == 0) {
                    s.move = -1;
                    do_null();
                    counts.nulls++;
                } else {
                    // Mate ends the game here, and so does stalemate unless the draw above chose a
                    // null move. The test also keeps a bound of 0 from reaching the generator.
                    if (n == 0) break;
                    s.move = legal[rng.next(n)];
                    if (is_castle(s.move)) counts.castles++;
                    if (is_en_passant(s.move)) counts.en_passant++;
                    // The kind separates light-square from dark-square bishops, so promotions to
                    // them are counted apart.
                    if (is_promotion(s.move)) counts.promotions[s.move >> 12]++;
                    do_move(s.move);
                }
                counts.plies++;
                saved.push_back(s);
                EXPECT_EQ(current_record, s.cur + 1);
                EXPECT_EQ(history_count, s.count + 1);
                expect_matches_recomputation();
                // Stops at the first failure, because one wrong field would be carried into later
                // records and repeat the report at every ply.
                if (::testing::Test::HasFailure()) {
                    char text[8];
                    // A null move is stored as -1, which is no move to convert, so 0 goes in and
                    // the text is then not used.
                    move_to_text(s.move < 0 ? 0 : s.move, text);
                    ADD_FAILURE() << "game " << game << " ply " << ply << " move " << (s.move < 0 ? "null" : text);
                    // Leaves without unmaking, with partial counts, so the totals checked by the
                    // caller may fail as well.
                    return counts;
                }
            }
            // Up to 90 makes are taken back in one go, so an error that needs many plies to build
            // up is caught too.
            while (!saved.empty()) {
                const Saved& s = saved.back();
                if (s.move < 0)
                    undo_null();
                else
                    undo_move(s.move);
                EXPECT_EQ(current_record, s.cur);
                EXPECT_EQ(history_count, s.count);
                EXPECT_EQ(std::memcmp(&Board, &s.board, sizeof Board), 0) << "board not restored";
                EXPECT_EQ(std::memcmp(current_record, &s.record, sizeof s.record), 0) << "record changed";
                saved.pop_back();
            }
        }
    }
    return counts;
}

}  // namespace

TEST(MakeMove, Random_Play_Keeps_Every_Field_Equal_To_A_Recomputation_And_Unmakes_Exactly) {
    static const std::vector<const char*> fens = {
        StartFen,
        "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
        "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
        "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1",
        "rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8",
        "n1n5/PPPk4/8/8/8/8/4Kppp/5N1N b - - 0 1",
        "r3k2r/pp3ppp/8/2pPp3/8/8/PPP2PPP/R3K2R w KQkq c6 0 1",
    };
    // Seven positions, 12 games each and at most 90 plies give 7560 plies at the most. The bound
    // of 5000 below therefore fails if many games end early.
    const PlayCounts counts = random_play(fens, 12, 90, 20240601);
    // The games went through every kind of special move.
    EXPECT_GT(counts.plies, 5000);
    EXPECT_GT(counts.castles, 0);
    EXPECT_GT(counts.en_passant, 0);
    EXPECT_GT(counts.nulls, 0);
    // A run that never met one of these kinds would pass without having tested it, so each needs
    // at least one occurrence.
    for (int kind : {MovePromoKnight, MovePromoLightBishop, MovePromoDarkBishop, MovePromoRook, MovePromoQueen})
        EXPECT_GT(counts.promotions[kind >> 12], 0) << "promotion kind " << (kind >> 12);
}

TEST(MakeMove, Chess960_Random_Play_Keeps_Every_Field_Equal_To_A_Recomputation_And_Unmakes_Exactly) {
    static const std::vector<const char*> fens = {
        "bbqnnrkr/pppppppp/8/8/8/8/PPPPPPPP/BBQNNRKR w HFhf - 0 1",
        "rk5r/pppppppp/8/8/8/8/PPPPPPPP/RK5R w HAha - 0 1",
        "4rkr1/pppppppp/8/8/8/8/PPPPPPPP/4RKR1 w GEge - 0 1",
        "2rk2r1/pppppppp/8/8/8/8/PPPPPPPP/2RK2R1 w GCgc - 0 1",
        "1r4kr/8/8/8/8/8/8/1R4KR w HBhb - 0 1",
        "rk4r1/8/8/8/8/8/8/RK4R1 w GAga - 0 1",
        "r3kr1r/1pp1pp2/8/8/8/8/1PP1PP2/R3KR1R w FAfa - 0 1",
    };
    // Must surround the whole run, since each game loads its FEN again and reads moves in this
    // mode.
    set_chess960(true);
    const PlayCounts counts = random_play(fens, 12, 90, 960);
    // random_play returns normally even after a failure, so the mode is switched back in that case
    // too.
    set_chess960(false);
    load(StartFen);
    EXPECT_GT(counts.plies, 5000);
    EXPECT_GT(counts.castles, 20);
}
