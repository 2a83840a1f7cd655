// The eval command: the static evaluation of the current position, one term
// a line from White's point of view, through the same code as evaluate.
#include <cstdio>

#include "eval/eval.h"
#include "protocol/protocol.h"

namespace {

// Adds one colour's terms from first to last, both included, so each caller relies on the order of
// EvalTerm: a term inserted between two bounds joins that row's sum.
PackedScore sum_terms(const EvalBreakdown& b, int colour, EvalTerm first, EvalTerm last) {
    PackedScore s = 0;
    // Packed scores are added whole; the middlegame and endgame halves are separated only when
    // printed.
    for (int t = first; t <= last; t++) s += b.term[t][colour];
    return s;
}

void print_packed(const char* label, PackedScore s) { std::printf("%-22s %6d %6d\n", label, mid_of(s), end_of(s)); }

// Drops the endgame half, so the row leaves the "end" column blank.
void print_mid(const char* label, PackedScore s) { std::printf("%-22s %6d\n", label, mid_of(s)); }

}  // namespace

void eval_command() {
    EvalBreakdown b;
    evaluate_breakdown(b);
    // The shelter weakness is not in the breakdown: it is read through this shared pointer, taken
    // after the evaluation has run.
    const PawnEntry* const pawns = pawn_entry;

    // The widths 22, 6 and 6 match those in the print helpers; change them together.
    std::printf("%-22s %6s %6s\n", "Term", "mid", "end");
    if (b.unusual)
        std::printf("%-22s %6d        (phase %d, counts beyond the material table, no scale)\n", "Material", b.material,
                    b.phase);
    else
        std::printf("%-22s %6d        (phase %d, scale nibbles white %d black %d)\n", "Material", b.material, b.phase,
                    b.white_scale, b.black_scale);
    print_packed("Piece-square", b.pst);
    print_packed("Pawn structure", b.pawns);
    std::printf("%-22s white %d, black %d\n", "King shelter weakness", pawns->weakness[White], pawns->weakness[Black]);
    print_packed("White pieces", sum_terms(b, White, TermKnights, TermQueens));
    print_packed("Black pieces", sum_terms(b, Black, TermKnights, TermQueens));
    print_mid("White king safety", sum_terms(b, White, TermKingShelter, TermKingAttack));
    print_mid("Black king safety", sum_terms(b, Black, TermKingShelter, TermKingAttack));
    print_packed("White passed pawns", sum_terms(b, White, TermUnstoppable, TermPassedRookPawnVsKnights));
    print_packed("Black passed pawns", sum_terms(b, Black, TermUnstoppable, TermPassedRookPawnVsKnights));
    print_packed("Positional total", b.total);
    std::printf("%-22s %6d        (blended by phase %d)\n", "Positional", b.positional, b.phase);
    // Attackers are indexed by the attacking side, so the white king's count is at Black.
    if (b.unusual)
        std::printf("%-22s %6s\n", "Scale", "none");
    else
        std::printf("%-22s %6d/240    (attackers on the white king %d, on the black king %d)\n", "Scale", b.scale,
                    b.attackers[Black], b.attackers[White]);
    // Printed as the breakdown holds it, not added up from the rows above.
    std::printf("Final evaluation: %d (white side)\n", b.score);
    // Output to a pipe is buffered, so without the flush the reader could wait for the table.
    std::fflush(stdout);
}
