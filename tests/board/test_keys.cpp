// Zobrist key tables and the keys of a position computed from scratch.
#include <gtest/gtest.h>

#include "board/board.h"

namespace {

// The generator written out independently: MMIX step, high 32 bits of the
// state per draw, four 16-bit pieces per number, the first piece on top.
struct ReferenceGenerator {
    // The seed is part of the definition: another start value would change every number drawn
    // after it.
    uint64_t state = 1;
    uint64_t next() {
        uint64_t r = 0;
        for (int i = 0; i < 4; i++) {
            // Unsigned overflow wraps, so the step is taken modulo 2^64 with no explicit
            // reduction.
            state = state * 0x5851F42D4C957F2DULL + 0x14057B7EF767814FULL;
            // The first piece is shifted left three more times, by 48 bits in all, and so ends in
            // bits 48 to 63.
            r = (r << 16) | ((state >> 32) & 0xFFFF);
        }
        return r;
    }
};

// A failed ASSERT leaves only this helper; the calling test goes on with whatever position is
// loaded.
void load(const char* fen) { ASSERT_EQ(setup_position(fen), nullptr) << fen; }

// key and pawn_key of the loaded position by their definitions.
uint64_t key_by_definition() {
    // Two terms are present in every key: the entry for code 0 on square 0, and a castling entry
    // even when the flags are 0.
    uint64_t k = PieceKey[0][0] ^ CastleKey[current_record->castle_flags];
    if (current_record->turn == Black) k ^= TurnKey;
    // Square 0 stands for no en-passant square. The low three bits give the file, so d6 selects
    // entry 3.
    if (current_record->ep_square) k ^= EpKey[current_record->ep_square & 7];
    for (int sq = 0; sq < 64; sq++)
        if (Board.square[sq]) k ^= PieceKey[Board.square[sq]][sq];
    return k;
}

uint64_t pawn_key_by_definition() {
    uint64_t k = 0;
    for (int sq = 0; sq < 64; sq++) {
        const int c = Board.square[sq];
        // Kings count as well as pawns, so a king move changes the pawn key. Turn, castling and en
        // passant have no part in it, and a board with neither pawns nor kings would give 0.
        if (c == WhitePawn || c == BlackPawn || c == WhiteKing || c == BlackKing) k ^= PieceKey[c][sq];
    }
    return k;
}

}  // namespace

TEST(Keys, First_Numbers_Of_The_Seeded_Generator_Fill_The_Tables) {
    EXPECT_EQ(TurnKey, 0x6FAC86B3E19955CDULL);
    EXPECT_EQ(EpKey[0], 0x76B481E6B53451EDULL);
    EXPECT_EQ(EpKey[7], 0xB838A18AB91D2CB5ULL);
    EXPECT_EQ(CastleKey[0], 0x85946AD4C1B94E3AULL);
    EXPECT_EQ(CastleKey[15], 0x56EB14880A370240ULL);
    EXPECT_EQ(PieceKey[0][0], 0x9053E5C0033CFC94ULL);
    EXPECT_EQ(PieceKey[15][63], 0xBB1A2F5E39192620ULL);
}

TEST(Keys, Tables_Are_Filled_Turn_Then_EnPassant_Then_Castling_Then_Pieces_Row_By_Row) {
    // One generator serves all tables, so the order of the loops is what is tested: 1 + 8 + 16 +
    // 1024 draws. A draw too many or too few shifts every later entry.
    ReferenceGenerator g;
    EXPECT_EQ(TurnKey, g.next());
    for (int f = 0; f < 8; f++) EXPECT_EQ(EpKey[f], g.next()) << "file " << f;
    for (int i = 0; i < 16; i++) EXPECT_EQ(CastleKey[i], g.next()) << "castle entry " << i;
    for (int c = 0; c < 16; c++)
        for (int sq = 0; sq < 64; sq++) ASSERT_EQ(PieceKey[c][sq], g.next()) << "code " << c << " square " << sq;
}

TEST(Keys, Start_Position_Keys) {
    load(StartFen);
    EXPECT_EQ(current_record->key, 0xFE20AB45636FFACDULL);
    EXPECT_EQ(current_record->pawn_key, 0x4B358568C14328A4ULL);
    // Setup also stores the root key in history slot 0.
    EXPECT_EQ(KeyHistory[0], current_record->key);
}

TEST(Keys, Setup_Gives_The_Keys_Of_Their_Definition) {
    static const char* const fens[] = {
        "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
        "rnbqkbnr/ppp1p1pp/8/3pPp2/8/8/PPPP1PPP/RNBQKBNR w KQkq f6 0 3",
        "rnbqkbnr/pppp1ppp/8/8/3Pp3/8/PPP1PPPP/RNBQKBNR b KQkq d3 0 2",
        "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
        "4k3/8/8/8/8/8/8/4K3 b - - 0 1",
        "2b1kb2/8/8/8/8/8/8/2B1KB2 w - - 0 1",
    };
    for (const char* fen : fens) {
        SCOPED_TRACE(fen);
        load(fen);
        EXPECT_EQ(current_record->key, key_by_definition());
        EXPECT_EQ(current_record->pawn_key, pawn_key_by_definition());
    }
}

TEST(Keys, Light_And_Dark_Square_Bishops_Use_Their_Own_Rows) {
    // Bishop c1 is dark, d1 light: moving the same letter one file changes the row.
    load("4k3/8/8/8/8/8/8/2B1K3 w - - 0 1");
    const uint64_t dark = current_record->key;
    load("4k3/8/8/8/8/8/8/3BK3 w - - 0 1");
    const uint64_t light = current_record->key;
    // Kings, castling entry and base entry are the same in both keys and cancel under XOR, which
    // leaves just the two bishop entries.
    EXPECT_EQ(dark ^ light, PieceKey[WhiteDarkBishop][C1] ^ PieceKey[WhiteLightBishop][D1]);
}

TEST(Keys, Black_To_Move_Differs_By_Exactly_The_Turn_Key) {
    static const char* const pairs[][2] = {
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
         "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR b KQkq - 0 1"},
        {"r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
         "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R b KQkq - 0 1"},
    };
    for (const auto& pair : pairs) {
        SCOPED_TRACE(pair[0]);
        load(pair[0]);
        const uint64_t white_key = current_record->key, white_pawn_key = current_record->pawn_key;
        load(pair[1]);
        EXPECT_EQ(current_record->key ^ white_key, TurnKey);
        EXPECT_EQ(current_record->pawn_key, white_pawn_key);
    }
}

TEST(Keys, Position_Without_Castling_Rights_Still_Holds_Castle_Entry_Zero) {
    load("r3k2r/8/8/8/8/8/8/R3K2R w - - 0 1");
    const uint64_t none = current_record->key;
    // Starts from the base entry that every key holds, so the castling entry is the one term left
    // to check.
    uint64_t pieces = PieceKey[0][0];
    for (int sq = 0; sq < 64; sq++)
        if (Board.square[sq]) pieces ^= PieceKey[Board.square[sq]][sq];
    EXPECT_EQ(none, pieces ^ CastleKey[0]);
    load("r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1");
    // Rights replace one entry by another: with all four, entry 15 stands in the place of entry 0
    // and is not added to it.
    EXPECT_EQ(current_record->key ^ none, CastleKey[15] ^ CastleKey[0]);
}

TEST(Keys, EnPassant_Square_Adds_The_Key_Of_Its_File) {
    // White pawn e5 next to the black pawn that has just reached d5.
    load("rnbqkbnr/ppp1pppp/8/3pP3/8/8/PPPP1PPP/RNBQKBNR w KQkq d6 0 3");
    ASSERT_EQ(current_record->ep_square, D6);
    const uint64_t with_ep = current_record->key;
    load("rnbqkbnr/ppp1pppp/8/3pP3/8/8/PPPP1PPP/RNBQKBNR w KQkq - 0 3");
    // The two FENs differ only in the en-passant field, so the d-file entry is all that remains.
    EXPECT_EQ(with_ep ^ current_record->key, EpKey[3]);
}
