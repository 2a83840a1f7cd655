// Board subsystem: squares, bitboards, piece codes, the global board, moves,
// per-ply position records, attack tables with magic slider lookup, hash keys,
// making and unmaking moves, and position setup from FEN.
#pragma once

#include <cstdint>

// ---------------------------------------------------------------------------
// Squares, colours, piece codes
// ---------------------------------------------------------------------------

// a1 = 0, h1 = 7, a8 = 56, h8 = 63; file = square & 7, rank = square >> 3.
// clang-format off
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
// clang-format on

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
constexpr int entry_move(uint32_t entry) { return static_cast<int>(entry & 0xFFFF); }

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

// The fifty-move counter is a byte: it stays at 255 over longer reversible runs.
constexpr int MaxFifty = 255;

// Castling-right bits of castle_flags.
constexpr int WhiteKingSide = 1;
constexpr int BlackKingSide = 2;
constexpr int WhiteQueenSide = 4;
constexpr int BlackQueenSide = 8;

struct PositionRecord {
    Bitboard slider_att[64];  // attack set of the slider on each square (others stale)
    uint64_t key;
    uint64_t pawn_key;
    uint64_t eval_key;     // key whose evaluation the fields below hold; 0 = none
    Bitboard att[2];       // squares attacked by White / Black
    Bitboard patt[2];      // squares attacked by White / Black pawns
    Bitboard passed;       // most advanced passed pawn of each passed file
    Bitboard discoverers;  // own pieces that uncover a check by moving
    uint8_t turn;
    uint8_t capture;  // code captured by the move leading here (0 for en passant)
    uint8_t castle_flags;
    uint8_t fifty;
    uint8_t ep_square;  // 0 for none
    uint8_t scale;
    int16_t score;  // static evaluation, side to move's view
    int16_t positional;
    uint16_t move;
    uint16_t killer[2];
    int32_t material;  // material index plus UnusualMaterial
    int32_t pst;       // packed piece-square sum
    uint32_t moves[MoveListSize];
};

// State that every search thread keeps for itself is declared THREAD_LOCAL:
// the board, the position records, the key history, the node counter, the
// evaluation caches and the search's own tables and flags.  (A thread-local
// without a constructor, so that no access pays for a check of one.)  The
// other tables are built at start-up or written only while no search runs,
// and all threads read them.
#define THREAD_LOCAL __thread

extern THREAD_LOCAL BoardState Board;
extern THREAD_LOCAL PositionRecord PositionStack[StackSize];
extern THREAD_LOCAL PositionRecord* current_record;
extern THREAD_LOCAL uint64_t KeyHistory[KeyHistorySize];
extern THREAD_LOCAL int32_t history_count;
extern THREAD_LOCAL uint64_t node_count;  // moves made by this thread's search

inline int stack_index() { return static_cast<int>(current_record - PositionStack); }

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

inline int king_square(int colour) { return lsb(Board.bb[colour | WhiteKing]); }

// The move takes the piece on its to-square (en passant is not counted).  A
// castling move never does, though in Chess960 its king may land on its own
// rook's square or stay where it stands.
inline bool captures_piece(int move) { return Board.square[move_to(move)] != 0 && !is_castle(move); }

// A quiet move: it captures nothing, not even en passant, and promotes
// nothing (castling is quiet).  The killers and the history are of quiet
// moves only.
inline bool is_quiet(int move) { return !captures_piece(move) && !is_en_passant(move) && !is_promotion(move); }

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

inline Bitboard queen_attacks(int sq, Bitboard occ) { return bishop_attacks(sq, occ) | rook_attacks(sq, occ); }

Bitboard bishop_attacks_slow(int sq, Bitboard occ);
Bitboard rook_attacks_slow(int sq, Bitboard occ);

// Builds every attack table, the magic table, the evaluation masks and
// PieceFromChar.
void init_tables();

// ---------------------------------------------------------------------------
// The tables of the sums a record keeps up to date
// ---------------------------------------------------------------------------

// Making a move and setting up a position keep two sums of the pieces on the
// board in the record: `material`, the sum of MaterialWeight over the pieces
// (an index into the evaluation's material table, see UnusualMaterial), and
// `pst`, the sum of PST over the pieces and their squares (a middlegame and
// an endgame score packed into one word).  The board owns the tables; the
// evaluation gives PST its values (init_pst) and reads both sums.
extern const int32_t MaterialWeight[16];
extern int32_t PST[16][64];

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
// Castling
// ---------------------------------------------------------------------------

// The UCI_Chess960 option: castling fields in Shredder-FEN and X-FEN, castling
// from any start position, and castling written as the king taking its own
// rook.  The protocol sets it between games; the castling rules follow at
// the next position setup, the notation at once.
extern int chess960;
void set_chess960(bool on);

// One castling right of the game, indexed by the right's bit number in
// castle_flags (0 White king side, 1 Black king side, 2 White queen side,
// 3 Black queen side).  The king ends on the g- or c-file, the rook on the f-
// or d-file; either may already stand there, and the king may land where its
// rook stood.  `empty`: the squares that must be empty besides king and rook;
// `safe`: the squares the king crosses or reaches, unattacked for the
// generator (the side is not in check there); `passed`: those it crosses
// only, for the test of a stored move (an attacked destination shows after the
// move, as for any king move).  `uncovers`: the rook stands between the
// king's destination and the corner (a rook on the b-file castling to the
// queen side), so its leaving may expose the king along the rank.
struct CastleRule {
    Bitboard empty;
    Bitboard safe;
    Bitboard passed;
    uint8_t king_from, king_to, rook_from, rook_to;
    uint8_t uncovers;
};

// The castling rules and the mask table of the game (CastleMask[sq] clears
// the rights that need the piece standing on sq), written by position setup
// only and read-only during a search, so that searching threads can share them.
extern CastleRule CastleRules[4];
extern uint8_t CastleMask[64];

// The index of the right a castling move uses, by its king's destination
// (g1, g8, c1, c8 give 0, 1, 2, 3).
inline int castle_index(int king_to) { return (king_to >= A8 ? 1 : 0) + (file_of(king_to) == 2 ? 2 : 0); }

// Sets the rules and CastleMask for the kings of both colours on king_from[]
// and the rooks of the four rights on rook_from[] (entries of rights the
// position lacks may hold any square of the first or last rank).
void set_castling(const int king_from[2], const int rook_from[4]);

// The castling rights a setup in Chess960 mode dropped because the position
// does not allow them: the letter of the FEN and the reason.  Standard mode
// drops such rights without a note.
struct DroppedRight {
    char letter;
    const char* reason;
};
constexpr int MaxDroppedRights = 20;  // K, Q, k, q and the 16 file letters
extern DroppedRight DroppedRights[MaxDroppedRights];
extern int dropped_rights;

// ---------------------------------------------------------------------------
// Position setup
// ---------------------------------------------------------------------------

extern const char StartFen[];

// Loads a FEN text: the placement and up to five fields (side, castling, en
// passant, halfmove clock, move number), missing trailing fields taking their
// defaults, and nothing after them.  Every field is checked.  Returns nullptr
// when the position was loaded, else a short reason; a refused text leaves
// the board, the root record and the castling rules as they were.  The
// fifty-move counter starts at the halfmove clock (MaxFifty at most); the
// move number is checked and not kept.
const char* setup_position(const char* fen);
// The root record's keys, sums and slider attacks from the board, with the
// key history restarted at it and the fifty-move counter at 0.
void compute_state();

// ---------------------------------------------------------------------------
// Making and unmaking moves
// ---------------------------------------------------------------------------

void do_move(int move);
void undo_move(int move);
void do_null();
void undo_null();
