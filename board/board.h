// Board subsystem: squares, bitboards, piece codes, the global board, moves,
// per-ply position records, attack tables with magic slider lookup, hash keys,
// making and unmaking moves, and position setup from FEN.
#pragma once

#include <cstdint>

// ---------------------------------------------------------------------------
// Squares, colours, piece codes
// ---------------------------------------------------------------------------

// a1 = 0, h1 = 7, a8 = 56, h8 = 63; file = square & 7, rank = square >> 3.
enum Square : int {
    A1, B1, C1, D1, E1, F1, G1, H1,
    A2, B2, C2, D2, E2, F2, G2, H2,
    A3, B3, C3, D3, E3, F3, G3, H3,
    A4, B4, C4, D4, E4, F4, G4, H4,
    A5, B5, C5, D5, E5, F5, G5, H5,
    A6, B6, C6, D6, E6, F6, G6, H6,
    A7, B7, C7, D7, E7, F7, G7, H7,
    A8, B8, C8, D8, E8, F8, G8, H8
};

constexpr int White = 0;
constexpr int Black = 1;

// Piece code = 2 * kind + colour; 0 is an empty square.  Bishops on light and
// on dark squares are distinct codes everywhere.
constexpr int WhitePawn = 2;
constexpr int BlackPawn = 3;
constexpr int WhiteKnight = 4;
constexpr int BlackKnight = 5;
constexpr int WhiteLightBishop = 6;
constexpr int BlackLightBishop = 7;
constexpr int WhiteDarkBishop = 8;
constexpr int BlackDarkBishop = 9;
constexpr int WhiteRook = 10;
constexpr int BlackRook = 11;
constexpr int WhiteQueen = 12;
constexpr int BlackQueen = 13;
constexpr int WhiteKing = 14;
constexpr int BlackKing = 15;

constexpr int file_of(int sq) { return sq & 7; }
constexpr int rank_of(int sq) { return sq >> 3; }
// 1 on light squares (a1 is dark).
constexpr int square_is_light(int sq) { return (file_of(sq) ^ rank_of(sq)) & 1; }

// ---------------------------------------------------------------------------
// Moves
// ---------------------------------------------------------------------------

// to-square in bits 0..5, from-square in bits 6..11, kind in bits 12..15.
using Move = uint16_t;

constexpr int MoveCastle = 0x1000;
constexpr int MoveEnPassant = 0x2000;
constexpr int MovePromoKnight = 0x4000;
constexpr int MovePromoLightBishop = 0x6000;
constexpr int MovePromoDarkBishop = 0x8000;
constexpr int MovePromoRook = 0xA000;
constexpr int MovePromoQueen = 0xC000;

constexpr int move_to(int m) { return m & 63; }
constexpr int move_from(int m) { return (m >> 6) & 63; }
constexpr int make_move(int from, int to, int kind = 0) { return kind | (from << 6) | to; }
constexpr bool is_castle(int m) { return (m & 0x1000) != 0; }
constexpr bool is_en_passant(int m) { return (m & 0xF000) == 0x2000; }
constexpr bool is_promotion(int m) { return (m & 0xC000) != 0; }

// A move list entry: the move in the low half, a signed ordering score in the
// high half; lists end with a 0 word.
constexpr uint32_t scored_move(int move, int score) {
    return static_cast<uint32_t>(score) << 16 | static_cast<uint16_t>(move);
}

// ---------------------------------------------------------------------------
// Board and position records
// ---------------------------------------------------------------------------

using Bitboard = uint64_t;

constexpr Bitboard bit(int sq) { return Bitboard(1) << sq; }

struct BoardState {
    Bitboard bb[16];     // [White], [Black]: colour unions; [code]: squares of that piece
    uint8_t square[64];  // piece code on each square, 0 if empty
};

constexpr int StackSize = 128;
constexpr int LastStackIndex = StackSize - 1;
constexpr int MoveListSize = 241;
constexpr int KeyHistorySize = 2048;

constexpr int32_t UnusualMaterial = 0x40000000;

// Castling-right bits of castle_flags.
constexpr int WhiteKingSide = 1;
constexpr int BlackKingSide = 2;
constexpr int WhiteQueenSide = 4;
constexpr int BlackQueenSide = 8;

struct PositionRecord {
    Bitboard slider_att[64];  // attack set of the slider on each square (others stale)
    uint64_t key;
    uint64_t pawn_key;
    uint64_t eval_key;        // key whose evaluation the fields below hold; 0 = none
    Bitboard att[2];          // squares attacked by White / Black
    Bitboard patt[2];         // squares attacked by White / Black pawns
    Bitboard passed;          // most advanced passed pawn of each passed file
    Bitboard discoverers;     // own pieces that uncover a check by moving
    uint8_t turn;
    uint8_t capture;          // code captured by the move leading here (0 for en passant)
    uint8_t castle_flags;
    uint8_t fifty;
    uint8_t ep_square;        // 0 for none
    uint8_t scale;
    int16_t score;            // static evaluation, side to move's view
    int16_t positional;
    uint16_t move;
    uint16_t killer[2];
    Bitboard capture_targets;
    int32_t material;         // material index plus UnusualMaterial
    int32_t pst;              // packed piece-square sum
    uint32_t* picker_cur;
    uint32_t* picker_pos;
    int32_t stage;
    uint32_t moves[MoveListSize];
};

extern BoardState Board;
extern PositionRecord PositionStack[StackSize];
extern PositionRecord* current;
extern uint64_t KeyHistory[KeyHistorySize];
extern int32_t history_count;
extern uint64_t nodes;

inline int stack_index() { return static_cast<int>(current - PositionStack); }

// ---------------------------------------------------------------------------
// Bit helpers
// ---------------------------------------------------------------------------

// Parallel bit count, so that every x86 and x86-64 processor runs the build.
inline int popcount(Bitboard b) {
    b = b - ((b >> 1) & 0x5555555555555555ULL);
    b = (b & 0x3333333333333333ULL) + ((b >> 2) & 0x3333333333333333ULL);
    b = (b + (b >> 4)) & 0x0F0F0F0F0F0F0F0FULL;
    return static_cast<int>((b * 0x0101010101010101ULL) >> 56);
}

inline int lsb(Bitboard b) { return __builtin_ctzll(b); }

inline int msb(Bitboard b) { return 63 - __builtin_clzll(b); }

inline int pop_lsb(Bitboard& b) {
    int sq = lsb(b);
    b &= b - 1;
    return sq;
}

inline bool more_than_one(Bitboard b) { return (b & (b - 1)) != 0; }

inline Bitboard occupancy() { return Board.bb[White] | Board.bb[Black]; }

inline int king_square(int colour) { return lsb(Board.bb[colour | 14]); }

// ---------------------------------------------------------------------------
// Attack tables and magic lookup
// ---------------------------------------------------------------------------

extern Bitboard KnightAttacks[64];
extern Bitboard KingAttacks[64];
extern Bitboard WithinTwo[64];
extern Bitboard KnightTwoStep[64];
extern Bitboard PawnStep[2][64];
extern Bitboard PawnAttacks[2][64];
extern Bitboard RookRays[64];
extern Bitboard BishopRays[64];
extern Bitboard QueenRays[64];
extern Bitboard BishopMask[64];
extern Bitboard RookMask[64];
extern Bitboard AdjacentFiles[64];
extern Bitboard SideSpan[2][64];
extern Bitboard Front[2][64];
extern Bitboard Between[64][64];
extern Bitboard LineThrough[64][64];

extern uint8_t PieceFromChar[256];
extern const uint8_t CastleMask[64];

constexpr int MagicTableSize = 107648;
constexpr int RookTableOffset = 5248;

extern const uint64_t BishopMagic[64];
extern const uint64_t RookMagic[64];
extern uint8_t BishopShift[64];
extern uint8_t RookShift[64];
extern uint32_t BishopOffset[64];
extern uint32_t RookOffset[64];
extern Bitboard MagicAttacks[MagicTableSize];

inline Bitboard bishop_attacks(int sq, Bitboard occ) {
    return MagicAttacks[BishopOffset[sq] + (((occ & BishopMask[sq]) * BishopMagic[sq]) >> BishopShift[sq])];
}

inline Bitboard rook_attacks(int sq, Bitboard occ) {
    return MagicAttacks[RookOffset[sq] + (((occ & RookMask[sq]) * RookMagic[sq]) >> RookShift[sq])];
}

inline Bitboard queen_attacks(int sq, Bitboard occ) {
    return bishop_attacks(sq, occ) | rook_attacks(sq, occ);
}

Bitboard bishop_attacks_slow(int sq, Bitboard occ);
Bitboard rook_attacks_slow(int sq, Bitboard occ);

// Builds every attack table, the magic table, the piece-square tables, the
// evaluation masks and PieceFromChar.
void init_tables();

// ---------------------------------------------------------------------------
// Hash keys
// ---------------------------------------------------------------------------

extern uint64_t TurnKey;
extern uint64_t EpKey[8];
extern uint64_t CastleKey[16];
extern uint64_t PieceKey[16][64];
extern uint64_t random_seed;

uint64_t random64();
void init_keys();

// ---------------------------------------------------------------------------
// Position setup
// ---------------------------------------------------------------------------

extern const char StartFen[];

// Loads a FEN text (which may go on after the en-passant field).  Returns
// nullptr when the position was loaded, else a short reason; a refused text
// leaves the board and the root record as they were.
const char* setup_position(const char* fen);
void compute_state();

// ---------------------------------------------------------------------------
// Making and unmaking moves
// ---------------------------------------------------------------------------

void do_move(int move);
void undo_move(int move);
void do_null();
void undo_null();
