// Position setup from FEN text and the derived state of the root record.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "board/board.h"
#include "eval/eval.h"
#include "search/draw.h"

namespace {

// A null answer from setup_position means the FEN was accepted; otherwise it is the reason for the
// refusal. The ASSERT leaves only this helper, so after a failed load the calling test runs on
// with the position that was there before.
void load(const char* fen) { ASSERT_EQ(setup_position(fen), nullptr) << fen; }

// All four castling rights and many pieces on both sides, so a refused setup that had already
// overwritten part of the board, the record or the castling tables would show up against it.
const char* const Kiwipete = "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1";

// Everything a setup writes, for comparisons before and after.
struct Snapshot {
    BoardState board;
    PositionRecord root;
    // The pointer itself is compared, not what it points to, so a setup that moved current_record
    // to an equal record elsewhere on the stack would still be noticed.
    PositionRecord* cur;
    int32_t count;
    // Only the first history entry is kept, the one a setup writes together with the root record.
    uint64_t first_key;
    // The castling rules and the mask are part of the state because a setup can change them: in
    // Chess960 mode the rook squares come from the FEN.
    CastleRule rules[4];
    uint8_t castle_mask[64];

    // Copies raw bytes rather than fields, because unchanged() compares with memcmp and so sees
    // padding as well as values.
    static Snapshot take() {
        Snapshot s;
        std::memcpy(&s.board, &Board, sizeof Board);
        std::memcpy(&s.root, &PositionStack[0], sizeof s.root);
        s.cur = current_record;
        s.count = history_count;
        s.first_key = KeyHistory[0];
        std::memcpy(s.rules, CastleRules, sizeof s.rules);
        std::memcpy(s.castle_mask, CastleMask, sizeof s.castle_mask);
        return s;
    }
    // Compares with the live globals, so the answer holds for the moment of the call. A successful
    // setup in between makes it false unless it loads the same position again.
    bool unchanged() const {
        return std::memcmp(&board, &Board, sizeof Board) == 0 &&
               std::memcmp(&root, &PositionStack[0], sizeof root) == 0 && cur == current_record &&
               count == history_count && first_key == KeyHistory[0] &&
               std::memcmp(rules, CastleRules, sizeof rules) == 0 &&
               std::memcmp(castle_mask, CastleMask, sizeof castle_mask) == 0;
    }
};

// A FEN the loader refuses, with the reason it gives.
struct RefusalCase {
    const char* fen;
    // Compared character for character, so rewording a message in the loader means changing the
    // cases here too.
    const char* reason;
};

// Each FEN is refused with its reason, and the position loaded before
// (Kiwipete) stays exactly as it was.
template <size_t N>
void expect_refused(const RefusalCase (&cases)[N]) {
    load(Kiwipete);
    // One snapshot serves all the cases. Damage done by one refused FEN is therefore reported for
    // that case and again for those after it, until the position is restored.
    const Snapshot before = Snapshot::take();
    for (const RefusalCase& c : cases) {
        SCOPED_TRACE(c.fen);
        const char* reason = setup_position(c.fen);
        // An accepted FEN has replaced the position. Kiwipete is loaded again so that the cases
        // after it are still measured against a matching snapshot, and the comparison of reasons
        // is skipped because it would be handed a null string.
        if (!reason) {
            ADD_FAILURE() << "accepted";
            load(Kiwipete);
            continue;
        }
        EXPECT_STREQ(reason, c.reason);
        EXPECT_TRUE(before.unchanged());
    }
}

}  // namespace

TEST(Fen, Start_Position_Fields) {
    load(StartFen);
    EXPECT_EQ(current_record, PositionStack);
    EXPECT_EQ(history_count, 0);
    EXPECT_EQ(current_record->turn, White);
    // One bit for each right: White king side 1, Black king side 2, White queen side 4, Black
    // queen side 8. All four together give 15.
    EXPECT_EQ(current_record->castle_flags, 15);
    // Zero means no square. It can't be mistaken for a real one, since square 0 lies on the first
    // rank and an en-passant square is on the third or sixth.
    EXPECT_EQ(current_record->ep_square, 0);
    EXPECT_EQ(current_record->fifty, 0);
    EXPECT_EQ(current_record->capture, 0);
    // A fixed number ties down the weight table itself. The next test adds up MaterialWeight again
    // and would follow a changed table without failing.
    EXPECT_EQ(current_record->material, 944779);
    // FEN writes both bishops of a side with the same letter; the loader must pick the piece code
    // from the colour of the square. c1 and f8 are dark, f1 and c8 are light.
    EXPECT_EQ(Board.square[C1], WhiteDarkBishop);
    EXPECT_EQ(Board.square[F8], BlackDarkBishop);
    EXPECT_EQ(Board.square[F1], WhiteLightBishop);
    EXPECT_EQ(Board.square[C8], BlackLightBishop);
    EXPECT_EQ(Board.square[E1], WhiteKing);
    EXPECT_EQ(Board.square[D8], BlackQueen);
    // Bitboards 0 and 1 hold all the men of a colour, and the piece codes start at 2. Bit 0 is a1,
    // so White's two ranks fill the low 16 bits.
    EXPECT_EQ(Board.bb[White], 0x000000000000FFFFULL);
    EXPECT_EQ(Board.bb[Black], 0xFFFF000000000000ULL);
    EXPECT_EQ(Board.bb[WhitePawn], 0x000000000000FF00ULL);
    EXPECT_EQ(Board.bb[BlackRook], bit(A8) | bit(H8));
    // Fixed like the material sum: a change in the key tables that alters the start position's key
    // is caught here, though a key rebuilt from those same tables would still agree.
    EXPECT_EQ(current_record->key, 0xFE20AB45636FFACDULL);
}

// Takes Board.square as the reference and derives everything else from it a second time, so a
// setup that fills one representation and forgets another fails on the square or sum concerned.
TEST(Fen, Bitboards_Material_Pst_And_Slider_Sets_Follow_The_Squares) {
    static const char* const fens[] = {
        StartFen,
        Kiwipete,
        "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
        "r1b2rk1/2qnppbp/2np2p1/ppp5/3PP3/P1P1BN1P/1PBN1PP1/R2Q1RK1 b - - 0 12",
        "4k3/8/8/3Q4/8/8/8/4K3 b - - 0 1",
    };
    for (const char* fen : fens) {
        SCOPED_TRACE(fen);
        load(fen);
        int32_t material = 0, pst = 0;
        Bitboard colour[2] = {0, 0};
        for (int sq = 0; sq < 64; sq++) {
            const int c = Board.square[sq];
            // A square's bit must be set in the bitboard of its own piece code and clear in the
            // other thirteen. On an empty square, code 0, it must be clear in all fourteen.
            for (int code = 2; code < 16; code++) EXPECT_EQ((Board.bb[code] >> sq) & 1, code == c ? 1u : 0u);
            if (!c) continue;
            // The low bit of a piece code is its colour and indexes this array as White and Black
            // do.
            colour[c & 1] |= bit(sq);
            material += MaterialWeight[c];
            pst += PST[c][sq];
            const Bitboard occ = occupancy();
            // Stays zero for pawns, knights and kings, so the test also demands that their squares
            // hold no slider attacks. Empty squares have been skipped above.
            Bitboard expected = 0;
            // The range test relies on the four bishop codes, light and dark of both colours,
            // lying next to each other.
            if (c >= WhiteLightBishop && c <= BlackDarkBishop) expected = bishop_attacks(sq, occ);
            if (c == WhiteRook || c == BlackRook) expected = rook_attacks(sq, occ);
            if (c == WhiteQueen || c == BlackQueen) expected = queen_attacks(sq, occ);
            EXPECT_EQ(current_record->slider_att[sq], expected) << sq;
        }
        EXPECT_EQ(Board.bb[White], colour[White]);
        EXPECT_EQ(Board.bb[Black], colour[Black]);
        // Compared without masking out UnusualMaterial, so a position added to the list must stay
        // within the normal piece counts, or this line fails on the flag alone.
        EXPECT_EQ(current_record->material, material);
        EXPECT_EQ(current_record->pst, pst);
    }
}

// Each letter adds its own bit whatever its place: Qk and kQ both give 4 + 2 = 6, and Kq gives 1 +
// 8 = 9.
TEST(Fen, Castling_Field_Letters_Are_Read_In_Any_Order) {
    struct Case {
        const char* field;
        int flags;
    };
    static const Case cases[] = {
        {"KQkq", 15}, {"kq", 10}, {"Qk", 6}, {"kQ", 6},  {"K", 1},
        {"q", 8},     {"-", 0},   {"Kq", 9}, {"qk", 10}, {"qkQK", 15},
    };
    for (const Case& c : cases) {
        // Kings and rooks all stand at home, so no right is dropped for the board's sake and the
        // flags show the field alone.
        const std::string fen = std::string("r3k2r/8/8/8/8/8/8/R3K2R w ") + c.field + " - 0 1";
        SCOPED_TRACE(fen);
        load(fen.c_str());
        EXPECT_EQ(current_record->castle_flags, c.flags);
    }
}

// In standard mode a right without its king and rook at home is dropped and the FEN still
// accepted. A displaced king costs its side both rights: White's are 1 + 4, so 15 becomes 10. A
// missing rook costs one: without the a8 rook 15 - 8 = 7.
TEST(Fen, Castling_Rights_Without_King_And_Rook_At_Home_Are_Dropped) {
    struct Case {
        const char* fen;
        int flags;
    };
    static const Case cases[] = {
        {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", 15},
        {"r3k2r/8/8/8/8/8/8/R2K3R w KQkq - 0 1", 10},   // white king off e1
        {"r3k2r/8/8/8/8/8/8/R3K1R1 w KQkq - 0 1", 14},  // no rook on h1
        {"1r2k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", 7},   // no rook on a8
        {"r3k2b/8/8/8/8/8/8/R3K2R w KQkq - 0 1", 13},   // a bishop on h8
        {"r4k1r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", 5},    // black king off e8
        {"r3k2r/8/8/8/8/8/8/r3K2R w KQkq - 0 1", 11},   // a black rook on a1
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fen);
        load(c.fen);
        EXPECT_EQ(current_record->castle_flags, c.flags);
    }
}

// A square nobody can capture on must leave no trace in the record or the key. Otherwise the same
// position, reached with and without the double step, would have two keys and would not be
// recognised as a repetition.
TEST(Fen, EnPassant_Square_Kept_Only_When_A_Pawn_Can_Capture_There) {
    struct Case {
        const char* fen;
        int ep_square;
    };
    // The edge-file cases guard against wrapping round the board. a5 is square 32 and h4 is 31, so
    // a test of the neighbouring index without regard to files would take h4 for a neighbour of
    // a5; a6 (40) and h5 (39) are the same trap on the other edge.
    static const Case cases[] = {
        // e3 after a White double step, no Black pawn on d4 or f4.
        {"rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1", 0},
        // ... and with a Black pawn on d4.
        {"rnbqkbnr/ppp1pppp/8/8/3pP3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 3", E3},
        // First benchmark position: no White pawn next to the Black pawn on f5.
        {"2b1rrk1/2q1n1bp/3p2p1/1pnPpp2/p1p1P2N/P1P1BN1P/1PB1QPP1/3RR1K1 w - f6 0 21", 0},
        // a-file: kept only with the capturing pawn on the b-file.
        {"4k3/8/8/pP6/8/8/8/4K3 w - a6 0 1", A6},
        {"4k3/8/8/p1P5/8/8/8/4K3 w - a6 0 1", 0},
        {"4k3/8/8/p7/7P/8/8/4K3 w - a6 0 1", 0},  // h4 is not beside a5
        {"4k3/8/8/8/Pp6/8/8/4K3 b - a3 0 1", A3},
        {"4k3/8/8/8/P7/7p/8/4K3 b - a3 0 1", 0},  // h3 is not beside a4
        // h-file: kept only with the capturing pawn on the g-file.
        {"4k3/8/8/6Pp/8/8/8/4K3 w - h6 0 1", H6},
        {"4k3/8/P7/7p/8/8/8/4K3 w - h6 0 1", 0},  // a6 is not beside h5
        {"4k3/8/8/8/6pP/8/8/4K3 b - h3 0 1", H3},
        {"4k3/8/8/p7/7P/8/8/4K3 b - h3 0 1", 0},  // a5 is not beside h4
        // The square must lie on the sixth rank (White to move) or the third.
        {"4k3/8/8/8/3Pp3/8/8/4K3 w - e3 0 1", 0},
        {"4k3/8/8/3pP3/8/8/8/4K3 b - e6 0 1", 0},
        // The square must be empty and the double-stepped pawn must be there.
        {"4k3/8/3n4/3pP3/8/8/8/4K3 w - d6 0 1", 0},
        {"4k3/8/8/4P3/8/8/8/4K3 w - d6 0 1", 0},
        {"4k3/8/8/3PP3/8/8/8/4K3 w - d6 0 1", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fen);
        load(c.fen);
        EXPECT_EQ(current_record->ep_square, c.ep_square);
        // No EpKey unless the square was kept.
        uint64_t k = PieceKey[0][0] ^ CastleKey[current_record->castle_flags] ^ (current_record->turn ? TurnKey : 0);
        // Rebuilds the key from nothing, the pieces being added to the terms for castling and the
        // side to move. The order doesn't matter, because XOR gives the same result in any order.
        for (int sq = 0; sq < 64; sq++)
            if (Board.square[sq]) k ^= PieceKey[Board.square[sq]][sq];
        // The key depends on the file alone: e3 is square 20, and 20 & 7 = 4. The test must be on
        // the square and not on the file, since a6 gives file 0 and still needs its EpKey.
        if (c.ep_square) k ^= EpKey[c.ep_square & 7];
        EXPECT_EQ(current_record->key, k);
    }
}

// The flag is set by three knights, rooks or queens of one side, or by two bishops of one side on
// squares of the same colour. Such positions are still accepted; only the flag marks them.
TEST(Fen, Piece_Counts_Beyond_The_Material_Table_Set_UnusualMaterial) {
    struct Case {
        const char* fen;
        bool unusual;
    };
    static const Case cases[] = {
        {"4k3/8/8/8/8/8/8/1NNNK3 w - - 0 1", true},     // three White knights
        {"4k3/8/8/8/8/8/8/1N1NK3 w - - 0 1", false},    // two
        {"4k3/8/8/8/8/8/8/1B1BK3 w - - 0 1", true},     // b1 and d1: two light-square bishops
        {"4k3/8/8/8/8/8/8/2BBK3 w - - 0 1", false},     // c1 dark, d1 light
        {"4k3/8/8/8/8/8/8/B1B1K3 w - - 0 1", true},     // a1 and c1: two dark-square bishops
        {"4k3/8/8/8/8/8/8/RRR1K3 w - - 0 1", true},     // three rooks
        {"4k3/8/8/8/8/8/8/QQQ1K3 w - - 0 1", true},     // three queens
        {"qqq1k3/8/8/8/8/8/8/4K3 w - - 0 1", true},     // three Black queens
        {"nnn1k3/8/8/8/8/8/8/4K3 w - - 0 1", true},     // three Black knights
        {"1b1bk3/8/8/8/8/8/8/4K3 w - - 0 1", true},     // b8 and d8 are dark: two Black dark-square bishops
        {"rr2k3/8/8/8/8/8/8/RRNNK3 w - - 0 1", false},  // twos everywhere
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fen);
        load(c.fen);
        EXPECT_EQ((current_record->material & UnusualMaterial) != 0, c.unusual);
        int32_t sum = 0;
        // Empty squares are added as well, which works because code 0 has to weigh nothing.
        for (int sq = 0; sq < 64; sq++) sum += MaterialWeight[Board.square[sq]];
        // With the flag masked out the plain sum of weights must remain, so setting it may not
        // disturb the sum.
        EXPECT_EQ(current_record->material & ~UnusualMaterial, sum);
    }
}

// The fifty-move rule counts on from the FEN's clock; the counter is a byte.
TEST(Fen, Halfmove_Clock_Starts_The_Fifty_Move_Counter) {
    // Larger clocks stop at 255 instead of wrapping: 300 kept in a byte would become 44 and put
    // off the draw. The twenty nines exceed even 64 bits, so the limit has to hold while the
    // digits are read. The long run of zeros shows that the value counts and not the number of
    // digits.
    const struct {
        const char* fen;
        int fifty;
    } cases[] = {
        {"4k3/8/8/8/8/8/8/R3K3 w Q - 45 80", 45},
        {"4k3/8/8/8/8/8/8/R3K3 w Q - 0 80", 0},
        {"4k3/8/8/8/8/8/8/R3K3 w Q - 255 80", 255},
        {"4k3/8/8/8/8/8/8/R3K3 w Q - 300 80", 255},
        {"4k3/8/8/8/8/8/8/R3K3 w Q - 00000000000000000000099 80", 99},
        {"4k3/8/8/8/8/8/8/R3K3 w Q - 99999999999999999999 80", 255},
        {"4k3/8/8/8/8/8/8/R3K3 w Q -", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fen);
        load(c.fen);
        EXPECT_EQ(current_record->fifty, c.fifty);
    }
    // A rook up but a ply past the fifty-move rule: a draw at once.
    load("4k3/8/8/8/8/8/4P3/R3K3 b - - 101 80");
    EXPECT_TRUE(is_draw_by_rule());
    load("4k3/8/8/8/8/8/4P3/R3K3 b - - 100 80");
    // The same board as above with a clock one lower, so the two answers differ through the clock
    // alone: 101 is a draw, 100 is not yet.
    EXPECT_FALSE(is_draw_by_rule());
}

// A FEN may end after any field once the placement is complete. What is missing defaults to White
// to move, no castling rights and no en-passant square.
TEST(Fen, Missing_Trailing_Fields_Default) {
    struct Case {
        const char* fen;
        int turn, castle_flags;
    };
    static const Case cases[] = {
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR", White, 0},
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR ", White, 0},
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR b", Black, 0},
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQ", White, 5},
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq", White, 15},
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -", White, 15},
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 7", White, 15},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fen);
        load(c.fen);
        EXPECT_EQ(current_record->turn, c.turn);
        EXPECT_EQ(current_record->castle_flags, c.castle_flags);
        EXPECT_EQ(current_record->ep_square, 0);
        // Shows that the placement was really loaded and not just the defaults set.
        EXPECT_EQ(Board.square[E1], WhiteKing);
    }
}

TEST(Fen, Malformed_Text_Is_Refused_And_Changes_Nothing) {
    // The reason depends on how the placement ends. A blank after seven squares of the last rank
    // means too few squares, and a blank after seven ranks too few ranks, but the end of the text
    // at either point means cut short. Digits are added to the squares already filled, so 63 makes
    // 9 and is too many, while 0 and 9 are no valid digits at all.
    static const RefusalCase cases[] = {
        {"rnbqkbnr/ppppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", "a rank has more than 8 squares"},
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNRR w KQkq - 0 1", "a rank has more than 8 squares"},
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR1 w KQkq - 0 1", "a rank has more than 8 squares"},
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBN2 w KQkq - 0 1", "a rank has more than 8 squares"},
        {"rnbqkbnr/pppppppp/8/8/8/63/PPPPPPPP/RNBQKBNR w KQkq - 0 1", "a rank has more than 8 squares"},
        {"rnbqkbnr/ppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", "a rank has fewer than 8 squares"},
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBN w KQkq - 0 1", "a rank has fewer than 8 squares"},
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/7 w KQkq - 0 1", "a rank has fewer than 8 squares"},
        {"rnbqkbnr/pppppppp/9/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", "an unknown character in the piece placement"},
        {"rnbqkbnr/pppppppp/08/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", "an unknown character in the piece placement"},
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKXNR w KQkq - 0 1", "an unknown character in the piece placement"},
        {"rnbqkbnr/pppppppp/8/8/4x3/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", "an unknown character in the piece placement"},
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP w KQkq - 0 1", "the piece placement has fewer than 8 ranks"},
        {"rnbqkbnr/pppppppp/8/8", "the piece placement is cut short"},
        {"rnbqkbnr/pppppppp/8/8/", "the piece placement is cut short"},
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR/8 w - - 0 1", "the piece placement has more than 8 ranks"},
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQ", "the piece placement is cut short"},
        {"", "the piece placement is cut short"},
    };
    expect_refused(cases);
}

TEST(Fen, Fields_After_The_Placement_Are_Checked) {
    // Fields are read by position. With one dash missing, as in "w - 0 1", the clock's 0 is taken
    // for the en-passant field and refused there; likewise the word moves is refused as the clock
    // when the counters are absent. If several fields are bad, the first one gives the reason, as
    // with -5 and -7.
    static const RefusalCase cases[] = {
        {"4k3/8/8/8/8/8/8/4K3 x - - 0 1", "the side to move is not w or b"},
        {"4k3/8/8/8/8/8/8/4K3 W - - 0 1", "the side to move is not w or b"},
        {"4k3/8/8/8/8/8/8/4K3 wb - - 0 1", "the side to move is not w or b"},
        {"4k3/8/8/8/8/8/8/4K3 - - 0 1", "the side to move is not w or b"},
        {"r3k2r/8/8/8/8/8/8/R3K2R w XYZ - 0 1", "an unknown letter in the castling field"},
        {"r3k2r/8/8/8/8/8/8/R3K2R w -K - 0 1", "an unknown letter in the castling field"},
        {"r3k2r/8/8/8/8/8/8/R3K2R w K- - 0 1", "an unknown letter in the castling field"},
        {"r3k2r/8/8/8/8/8/8/R3K2R w KQkqK - 0 1", "a castling letter given twice"},
        {"r3k2r/8/8/8/8/8/8/R3K2R w HAha - 0 1", "a castling file letter outside Chess960 mode"},
        {"r3k2r/8/8/8/8/8/8/R3K2R w Kh - 0 1", "a castling file letter outside Chess960 mode"},
        {"4k3/8/8/8/8/8/8/4K3 w - z9 0 1", "the en-passant field is not - or a square of the third or sixth rank"},
        {"4k3/8/8/8/8/8/8/4K3 w - e4 0 1", "the en-passant field is not - or a square of the third or sixth rank"},
        {"4k3/8/8/8/8/8/8/4K3 w - e 0 1", "the en-passant field is not - or a square of the third or sixth rank"},
        {"4k3/8/8/8/8/8/8/4K3 w - e66 0 1", "the en-passant field is not - or a square of the third or sixth rank"},
        {"4k3/8/8/8/8/8/8/4K3 w - E6 0 1", "the en-passant field is not - or a square of the third or sixth rank"},
        {"4k3/8/8/8/8/8/8/4K3 w - 0 1", "the en-passant field is not - or a square of the third or sixth rank"},
        {"4k3/8/8/8/8/8/8/4K3 w - - -5 -7", "the halfmove clock is not a number of 0 or more"},
        {"4k3/8/8/8/8/8/8/4K3 w - - abc def", "the halfmove clock is not a number of 0 or more"},
        {"4k3/8/8/8/8/8/8/4K3 w - - +3 1", "the halfmove clock is not a number of 0 or more"},
        {"4k3/8/8/8/8/8/8/4K3 w - - 0 -7", "the move number is not a number of 0 or more"},
        {"4k3/8/8/8/8/8/8/4K3 w - - 0 1.5", "the move number is not a number of 0 or more"},
        {"4k3/8/8/8/8/8/8/4K3 w - - 0 1 x", "text after the move number"},
        {"4k3/8/8/8/8/8/8/4K3 w - - 0 1 0", "text after the move number"},
        // The position command hands over the FEN alone, without its move list.
        {"4k3/8/8/8/8/8/8/4K3 w - - 0 1 moves e1e2", "text after the move number"},
        {"4k3/8/8/8/8/8/8/4K3 w - - moves e1e2", "the halfmove clock is not a number of 0 or more"},
    };
    expect_refused(cases);
}

TEST(Fen, Well_Formed_Fields_Are_Accepted_With_Any_Blanks_Between_Them) {
    struct Case {
        const char* fen;
        int turn, castle_flags, ep_square, fifty;
    };
    // Blanks may be tabs or runs of spaces, also after the last field. A well-formed en-passant
    // square on the wrong rank for the side to move, d3 with White to move, is dropped, whereas a
    // malformed one refuses the whole FEN.
    static const Case cases[] = {
        {"4k3/8/8/8/8/8/8/4K3 w - - 0 0", White, 0, 0, 0},
        {"4k3/8/8/8/8/8/8/4K3 b - - 123 4567", Black, 0, 0, 123},
        {"r3k2r/8/8/8/8/8/8/R3K2R  b \tKq   -  0\t 1 ", Black, 9, 0, 0},
        {"4k3/8/8/8/3Pp3/8/8/4K3 b - d3 99999999999999999999 1", Black, 0, D3, 255},
        // A well-formed square where no pawn can take is dropped as before.
        {"4k3/8/8/8/3Pp3/8/8/4K3 w - d3 0 1", White, 0, 0, 0},
        {"4k3/8/8/8/8/8/8/4K3 w - a6 0 1", White, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fen);
        load(c.fen);
        EXPECT_EQ(current_record->turn, c.turn);
        EXPECT_EQ(current_record->castle_flags, c.castle_flags);
        EXPECT_EQ(current_record->ep_square, c.ep_square);
        EXPECT_EQ(current_record->fifty, c.fifty);
    }
}

TEST(Fen, Chess960_Castling_Fields_That_Cannot_Be_Read_Are_Refused) {
    // Different letters can name the same right. K means the outermost rook, here h1, and F the
    // one on f1, but both are White's king-side right, so KF is refused; so is AQ on the queen
    // side. HH repeats a letter and gets the other message.
    static const RefusalCase cases[] = {
        {"4k3/8/8/8/8/8/8/R3KR1R w KF - 0 1", "the castling field names one right twice"},
        {"4k3/8/8/8/8/8/8/R3KR1R w HK - 0 1", "the castling field names one right twice"},
        {"4k3/8/8/8/8/8/8/R3KR1R w AQ - 0 1", "the castling field names one right twice"},
        {"4k3/8/8/8/8/8/8/R3KR1R w HH - 0 1", "a castling letter given twice"},
        {"4k3/8/8/8/8/8/8/R3KR1R w I - 0 1", "an unknown letter in the castling field"},
        {"4k3/8/8/8/8/8/8/R3KR1R w 1 - 0 1", "an unknown letter in the castling field"},
    };
    // The mode is global and must be on before the cases are read, or the file letters would be
    // refused for a different reason. It is switched off and the start position loaded afterwards,
    // so that later tests in the same process begin in standard mode with standard castling rules.
    set_chess960(true);
    expect_refused(cases);
    set_chess960(false);
    load(StartFen);
}

TEST(Fen, Positions_The_Search_Cannot_Handle_Are_Refused) {
    // Each case should break one rule first. The ninth black pawn also makes a seventeenth man,
    // and the pawn limit is the one reported, so the cases for more than 16 pieces add a knight
    // and leave the pawns at eight.
    static const RefusalCase cases[] = {
        {"8/8/8/8/8/8/8/4K3 w - - 0 1", "Black must have exactly one king"},
        {"4k3/8/8/8/8/8/8/8 w - - 0 1", "White must have exactly one king"},
        {"4k3/8/8/8/8/8/8/3KK3 w - - 0 1", "White must have exactly one king"},
        {"3kk3/8/8/8/8/8/8/4K3 w - - 0 1", "Black must have exactly one king"},
        {"4k3/8/8/8/8/8/8/4K2P w - - 0 1", "a pawn stands on the first or last rank"},
        {"p3k3/8/8/8/8/8/8/4K3 w - - 0 1", "a pawn stands on the first or last rank"},
        {"4k3/8/8/8/8/P7/PPPPPPPP/4K3 w - - 0 1", "White has more than 8 pawns"},
        {"rnbqkbnr/pppppppp/p7/8/8/8/8/4K3 w - - 0 1", "Black has more than 8 pawns"},
        {"rnbqkbnr/pppppppp/8/8/8/N7/PPPPPPPP/RNBQKBNR w KQkq - 0 1", "White has more than 16 pieces"},
        {"rnbqkbnr/pppppppp/7n/8/8/8/PPPPPPPP/RNBQKBNR b KQkq - 0 1", "Black has more than 16 pieces"},
        // The side not to move stands in check: by a rook, bishop, knight,
        // pawn, queen or the other king.
        {"4k3/8/8/8/8/8/8/4RK2 w - - 0 1", "the side not to move is in check"},
        {"4k3/8/8/8/B7/8/8/5K2 w - - 0 1", "the side not to move is in check"},
        {"4k3/8/3N4/8/8/8/8/5K2 w - - 0 1", "the side not to move is in check"},
        {"4k3/5P2/8/8/8/8/8/5K2 w - - 0 1", "the side not to move is in check"},
        {"4k3/8/8/8/8/8/8/1q3K2 b - - 0 1", "the side not to move is in check"},
        {"8/8/8/8/8/8/4p3/3K1k2 b - - 0 1", "the side not to move is in check"},
        {"8/8/8/8/8/8/8/3Kk3 w - - 0 1", "the side not to move is in check"},
    };
    expect_refused(cases);
}

// The counterpart of the refusals above: the first board is the one refused with White to move,
// accepted here because Black, who is in check, has the move and can answer it.
TEST(Fen, Side_To_Move_In_Check_Is_Accepted) {
    static const char* const fens[] = {
        "4k3/8/8/8/8/8/8/4RK2 b - - 0 1",
        "4k3/8/8/8/8/8/4r3/4K3 w - - 0 1",
        "4k3/8/8/8/8/8/3p4/4K3 w - - 0 1",
        "4k3/8/8/8/8/8/8/K6r w - - 0 1",
    };
    for (const char* fen : fens) {
        SCOPED_TRACE(fen);
        EXPECT_EQ(setup_position(fen), nullptr);
    }
}

TEST(Fen, Setup_Clears_The_Whole_Root_Record) {
    load(Kiwipete);
    // Plants values in fields that the FEN says nothing about. They vanish only if the setup
    // clears the whole record instead of writing just the fields it derives.
    PositionStack[0].eval_key = 0x1234;
    PositionStack[0].killer[0] = 77;
    PositionStack[0].score = 55;
    PositionStack[0].moves[5] = 99;
    PositionStack[0].slider_att[E4] = ~0ULL;  // a square that holds no slider after the next setup
    // Imitates a game in progress, several moves deep, so that the setup has to bring both the
    // history count and the record pointer back to the root.
    history_count = 17;
    current_record = PositionStack + 3;
    load("4k3/8/8/8/8/8/8/4K3 w - - 0 1");
    EXPECT_EQ(current_record, PositionStack);
    EXPECT_EQ(history_count, 0);
    EXPECT_EQ(PositionStack[0].eval_key, 0u);
    EXPECT_EQ(PositionStack[0].killer[0], 0);
    EXPECT_EQ(PositionStack[0].score, 0);
    EXPECT_EQ(PositionStack[0].moves[5], 0u);
    EXPECT_EQ(PositionStack[0].slider_att[E4], 0u);
    // The history must begin with the root's own key, because later repetition tests compare
    // against it.
    EXPECT_EQ(KeyHistory[0], PositionStack[0].key);
}
