// Evaluation subsystem: the material table, the piece-square tables and the
// packed middlegame/endgame score, pawn structure with its hash, pieces and
// king safety, passed pawns, and the lazy evaluation driver.
#pragma once

#include <cstdint>
#include <type_traits>

#include "board/board.h"
#include "eval/pawn_hash.h"

// ---------------------------------------------------------------------------
// Packed scores: end * 65536 + mid in one signed 32-bit integer.
// ---------------------------------------------------------------------------

using PackedScore = int32_t;

constexpr PackedScore pack(int mid, int end) {
    return static_cast<PackedScore>(static_cast<uint32_t>(end) * 65536u + static_cast<uint32_t>(mid));
}

// The low half read as a signed 16-bit number.
constexpr int mid_of(PackedScore s) { return static_cast<int16_t>(static_cast<uint16_t>(s & 0xFFFF)); }

// (value - mid) / 65536: the arithmetic shift plus the borrow of a negative mid.
constexpr int end_of(PackedScore s) { return (s >> 16) + ((s >> 15) & 1); }

// ---------------------------------------------------------------------------
// Material table
// ---------------------------------------------------------------------------

constexpr int MaterialTableSize = 944784;
constexpr int32_t MaterialIndexMask = 0x0FFFFFFF;

extern const int BishopPairBonus[9];
extern uint32_t MaterialTable[MaterialTableSize];

// Fields of a material entry.
constexpr int material_score(uint32_t e) { return static_cast<int16_t>(e & 0xFFFF); }
constexpr int material_white_scale(uint32_t e) { return (e >> 16) & 15; }
constexpr int material_black_scale(uint32_t e) { return (e >> 20) & 15; }
constexpr int material_phase(uint32_t e) { return (e >> 24) & 31; }

void init_material();

// ---------------------------------------------------------------------------
// Piece-square tables
// ---------------------------------------------------------------------------

// The values of the board's PST (board/board.h): called once at start-up.
void init_pst();

// ---------------------------------------------------------------------------
// Pawn structure (its hash: eval/pawn_hash.h)
// ---------------------------------------------------------------------------

constexpr Bitboard FileMask[8] = {
    0x0101010101010101ULL << 0, 0x0101010101010101ULL << 1, 0x0101010101010101ULL << 2, 0x0101010101010101ULL << 3,
    0x0101010101010101ULL << 4, 0x0101010101010101ULL << 5, 0x0101010101010101ULL << 6, 0x0101010101010101ULL << 7,
};

void evaluate_pawns();

// ---------------------------------------------------------------------------
// Evaluation driver
// ---------------------------------------------------------------------------

extern const int KingAttackScale[16];
extern const int KingDangerScale[16];

// Fills score, positional, scale, att, patt and passed of the current record,
// unless eval_key already equals key.
void evaluate();

// ---------------------------------------------------------------------------
// Term-by-term account of one evaluation (the eval command and the tests)
// ---------------------------------------------------------------------------

enum EvalTerm : int {
    // Pawn structure, as the pawn entry sums it.
    TermIsolated,
    TermDoubled,
    TermUnsupported,
    TermBackward,     // both backward penalties
    TermPassedRank,   // base value of a passed pawn by its rank
    TermPassedKings,  // distances of the two kings to a passed pawn
    TermPassedProtected,
    // Pieces: mobility and placement.
    TermKnights,  // mobility and the pawn-defended square
    TermBishops,
    TermRooks,  // mobility, king-zone attack and the 7th rank
    TermRookFiles,
    TermQueens,
    // King safety, middlegame only: charged to the attacking side.
    TermKingShelter,  // the enemy shelter weakness while a queen is on
    TermKingAttack,
    // Passed pawns against the pieces.
    TermUnstoppable,
    TermPassedNoOwnBlocker,
    TermPassedOwnRookAhead,
    TermPassedNoEnemyBlocker,
    TermPassedPathCovered,
    TermPassedRookPawnVsKnights,
    TermCount
};

// Every figure is from White's point of view: a term of Black's is recorded
// in term[t][Black] with the sign it has in the sum.
struct EvalBreakdown {
    PackedScore term[TermCount][2];
    PackedScore pst;
    PackedScore pawns;  // the pawn entry's score
    PackedScore total;  // the packed accumulator before blending
    int unusual;        // 1 on the path for counts beyond the material table
    int material;       // material balance in centipawns
    int phase;
    int white_scale, black_scale;  // the entry's nibbles (15 and 15 when unusual)
    int attackers[2];              // attacker count of each side's tally on the enemy king
    int attack_weight[2];
    int positional;  // blended, before scaling
    int scale;       // out of 240 (15 when unusual: no scale applied)
    int score;       // final score
};

// Evaluates the current record in full (whatever eval_key holds) through the
// same code as evaluate, leaving the record exactly as evaluate leaves it,
// and fills out with every term.
void evaluate_breakdown(EvalBreakdown& out);

// ---------------------------------------------------------------------------
// Internal to the evaluation: the state the driver hands to the pawn, piece
// and passed-pawn passes, and the two kinds of term sink.  The passes are
// templates over the sink: evaluate runs them with NoBreakdown, whose
// recording compiles away, and the eval command with EvalBreakdown, which
// keeps every term.
// ---------------------------------------------------------------------------

struct NoBreakdown {};

template <class Sink>
constexpr bool Recording = !std::is_same<Sink, NoBreakdown>::value;

inline void note(NoBreakdown&, int, EvalTerm, PackedScore) {}

inline void note(EvalBreakdown& b, int colour, EvalTerm t, PackedScore value) { b.term[t][colour] += value; }

// What the piece loop and the passed-pawn pass share.
struct EvalContext {
    Bitboard att[2];         // attack sets, grown by the piece loop
    Bitboard patt[2];        // pawn attacks
    const PawnEntry* pawns;  // the pawn entry of the position
    int tally[2];            // attacker count in the low 16 bits, weight in the high 16
};

constexpr int tally_count(int tally) { return tally & 0xFFFF; }
// A count above 15 needs more than 16 men of a side, which setup refuses;
// the scale tables are still read within their 16 entries.
constexpr int MaxTallyIndex = 15;
constexpr int tally_weight(int tally) { return tally >> 16; }

constexpr int relative_rank(int colour, int sq) { return colour == White ? rank_of(sq) : 7 - rank_of(sq); }

inline int king_distance(int a, int b) {
    const int df = file_of(a) - file_of(b), dr = rank_of(a) - rank_of(b);
    const int f = df < 0 ? -df : df, r = dr < 0 ? -dr : dr;
    return f > r ? f : r;
}

// Fills the entry from the pawns and kings on the board (pawns.cpp).
template <class Sink>
void pawn_structure(PawnEntry& entry, Sink& sink);

// Mobility, placement, rook files and king safety of both sides; grows
// ctx.att and leaves the tallies (pieces.cpp).  Returns White's view.
template <class Sink>
PackedScore evaluate_pieces(EvalContext& ctx, Sink& sink);

// Passed pawns against the pieces; writes the passed pawns of both colours
// into passed (passed.cpp).  Returns White's view.
template <class Sink>
PackedScore evaluate_passed(const EvalContext& ctx, Bitboard& passed, Sink& sink);
