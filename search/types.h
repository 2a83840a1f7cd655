// The search's conventions, shared by every file of the search: depths in
// half plies above quiescence, scores and mate scores, the flag word of the
// zero-window searchers with the move it carries, and the margins more than
// one searcher uses.
#pragma once

// Depth is counted in half plies above the quiescence depth: a node of depth
// plies(n) searches n plies at full width before quiescence begins, and
// quiescence counts its own steps down from QuiescenceDepth to 1.  Depths
// between are reached by the half-ply extensions and reductions.
constexpr int OnePly = 2;
constexpr int QuiescenceDepth = 16;
constexpr int plies(int n) { return QuiescenceDepth + OnePly * n; }

// Scores, from the side to move's view.  A side mated at ply p scores
// p - MateValue, so that a mate in n moves from the root scores
// MateValue + 1 - 2n.  IllegalValue, beyond every score, answers a position
// whose side to move could take the king.  A score above MateScore (below
// -MateScore) is a mate; a window bound beyond MateBound is a mate bound.
constexpr int MateValue = 32760;
constexpr int IllegalValue = 32761;
constexpr int MateBound = 29999;
constexpr int MateScore = MateBound + 1;
// The moves to the mate of a winning mate score (above MateScore): 1 for a
// mate in one.
constexpr int mate_moves(int score) { return (MateValue + 1 - score) / 2; }
static_assert(mate_moves(MateValue - 1) == 1 && mate_moves(MateValue - 3) == 2,
              "a mate in n scores MateValue + 1 - 2n");
// A child's value as the parent sees it (negated) that only says the child
// could take the king: the parent's move was illegal, and is not counted.
constexpr bool child_was_illegal(int value) { return value < -MateValue; }
static_assert(child_was_illegal(-IllegalValue) && !child_was_illegal(-MateValue), "only IllegalValue is beyond mate");

// The third argument of the zero-window searches: flag bits, and in its low
// 16 bits a move to try first (0 for none).  Calls pack it with
// flags_with_move and nodes unpack it with flags_move.
constexpr int ProbeHash = 0x10000;  // probe Hash for a cutoff and a better move
constexpr int CheckDraw = 0x20000;  // test mate distance, the fifty-move rule and repetition
constexpr int Evaluate = 0x40000;   // the node evaluates (else the caller has)
constexpr int NoNull = 0x80000;     // no null move (the move before was one)
constexpr int ChildFlags = ProbeHash | CheckDraw | Evaluate;
constexpr int NoFlags = 0;
constexpr int FlagsMoveMask = 0xFFFF;
constexpr int flags_with_move(int flags, int move) { return flags | move; }
constexpr int flags_move(int flags) { return flags & FlagsMoveMask; }
static_assert((ChildFlags & FlagsMoveMask) == 0 && (NoNull & FlagsMoveMask) == 0, "flag bits lie above the move");

// The margins and reductions that more than one searcher uses.
//
// Singular extension: the hash move is singular when every other move fails
// below its bound less SingularMargin, doubly so (a whole ply) below
// SingularDoubleMargin.
constexpr int SingularMargin = 15;
constexpr int SingularDoubleMargin = 30;
// A hash bound at most this much shallower than the node is deep enough for
// the singular test (and spares the zero-window node its internal deepening).
constexpr int HashDepthLag = 6 * OnePly;
// Material margins of the futile captures: a capture of a pawn cannot lift
// a static score this far below the bound, nor one of a minor piece or a rook
// the next ones (quiescence uses them as they are, the zero-window search
// grows them with the depth left).
constexpr int DropPawnsMargin = 250;
constexpr int DropMinorsMargin = 450;
constexpr int DropRooksMargin = 650;
