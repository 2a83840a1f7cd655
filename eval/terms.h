// Shared by the pieces of the evaluation: the state that the driver hands to
// the pawn, piece and passed-pawn passes, and the two kinds of term sink.
// The passes are templates over the sink: `evaluate` runs them with
// NoBreakdown, whose recording compiles away, and the eval command with
// EvalBreakdown, which keeps every term.
#pragma once

#include <type_traits>

#include "board/board.h"
#include "eval/eval.h"

struct NoBreakdown {};

template <class Sink>
constexpr bool Recording = !std::is_same<Sink, NoBreakdown>::value;

inline void note(NoBreakdown&, int, EvalTerm, PackedScore) {}

inline void note(EvalBreakdown& b, int colour, EvalTerm t, PackedScore value) { b.term[t][colour] += value; }

// What the piece loop and the passed-pawn pass share.
struct EvalContext {
    Bitboard att[2];          // attack sets, grown by the piece loop
    Bitboard patt[2];         // pawn attacks
    const PawnEntry* pawns;   // the pawn entry of the position
    int tally[2];             // attacker count in the low 16 bits, weight in the high 16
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
