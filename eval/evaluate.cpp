// The evaluation driver: pawn attacks, the pawn-hash probe, the piece loop and
// the passed-pawn pass over one packed accumulator, then the blend by game
// phase, the material balance and the scaling of the result.
#include <algorithm>

#include "eval/eval.h"
#include "movegen/movegen.h"

// By the number of attackers the weaker side has on the stronger side's king
// zone, 0..15.
const int KingDangerScale[16] = {16, 15, 14, 12, 9, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5};

namespace {

constexpr int FullPhase = 24;
constexpr int FullScale = 240;
constexpr int UnusualScale = 15;

constexpr int QueenValue = 975;
constexpr int RookValue = 500;
constexpr int MinorValue = 325;
constexpr int PawnValue = 90;  // the unusual-material path only

template <class Sink>
void evaluate_position(Sink& sink) {
    PositionRecord* const rec = current_record;
    EvalContext ctx;

    // Pawn attacks and the attack sets' start.
    ctx.patt[White] = pawn_attack_set(White, Board.bb[WhitePawn]);
    ctx.patt[Black] = pawn_attack_set(Black, Board.bb[BlackPawn]);
    ctx.att[White] = KingAttacks[king_square(White)] | ctx.patt[White];
    ctx.att[Black] = KingAttacks[king_square(Black)] | ctx.patt[Black];

    // Pawn hash; the breakdown always recomputes the entry to see its terms.
    PawnEntry* const entry = pawn_slot(rec->pawn_key);
    pawn_entry = entry;
    if (Recording<Sink> || entry->check != static_cast<uint32_t>(rec->pawn_key)) pawn_structure(*entry, sink);
    ctx.pawns = entry;

    PackedScore e = rec->pst + entry->score;
    e += evaluate_pieces(ctx, sink);
    Bitboard passed = 0;
    e += evaluate_passed(ctx, passed, sink);

    rec->passed = passed;
    rec->patt[White] = ctx.patt[White];
    rec->patt[Black] = ctx.patt[Black];
    rec->att[White] = ctx.att[White];
    rec->att[Black] = ctx.att[Black];

    const int mid = mid_of(e), end = end_of(e);
    int phase, material, positional, score, scale;
    int white_scale = UnusualScale, black_scale = UnusualScale;

    if (rec->material & UnusualMaterial) {
        // Counts beyond the table: plain values, no scale.  With more than
        // the usual material the middlegame half weighs more than once.
        const int queens = popcount(Board.bb[WhiteQueen]) - popcount(Board.bb[BlackQueen]);
        const int rooks = popcount(Board.bb[WhiteRook]) - popcount(Board.bb[BlackRook]);
        const Bitboard white_minors = Board.bb[WhiteKnight] | Board.bb[WhiteLightBishop] | Board.bb[WhiteDarkBishop];
        const Bitboard black_minors = Board.bb[BlackKnight] | Board.bb[BlackLightBishop] | Board.bb[BlackDarkBishop];
        const int minors = popcount(white_minors) - popcount(black_minors);
        const int pawns = popcount(Board.bb[WhitePawn]) - popcount(Board.bb[BlackPawn]);
        phase = popcount(white_minors | black_minors) + 2 * popcount(Board.bb[WhiteRook] | Board.bb[BlackRook]) +
                4 * popcount(Board.bb[WhiteQueen] | Board.bb[BlackQueen]);
        positional = (end * std::max(0, FullPhase - phase) + mid * phase) / FullPhase;
        material = QueenValue * queens + RookValue * rooks + MinorValue * minors + PawnValue * pawns;
        score = static_cast<int16_t>(material + positional);
        scale = UnusualScale;
    } else {
        const uint32_t m = MaterialTable[rec->material & MaterialIndexMask];
        phase = material_phase(m);
        positional = (end * (FullPhase - phase) + mid * phase) / FullPhase;
        material = material_score(m);
        score = static_cast<int16_t>(material + positional);
        white_scale = material_white_scale(m);
        black_scale = material_black_scale(m);
        // The better side's nibble, damped by the counterattack on its king.
        const int nibble = score > 0 ? white_scale : black_scale;
        const int attackers = tally_count(score > 0 ? ctx.tally[Black] : ctx.tally[White]);
        scale = nibble * KingDangerScale[std::min(attackers, MaxTallyIndex)];
        score = score * scale / FullScale;
    }

    if constexpr (Recording<Sink>) {
        sink.pst = rec->pst;
        sink.pawns = entry->score;
        sink.total = e;
        sink.unusual = (rec->material & UnusualMaterial) != 0;
        sink.material = material;
        sink.phase = phase;
        sink.white_scale = white_scale;
        sink.black_scale = black_scale;
        for (int c = 0; c < 2; c++) {
            sink.attackers[c] = tally_count(ctx.tally[c]);
            sink.attack_weight[c] = tally_weight(ctx.tally[c]);
        }
        sink.positional = positional;
        sink.scale = scale;
        sink.score = score;
    }

    if (rec->turn == Black) {
        score = -score;
        positional = -positional;
    }
    rec->score = static_cast<int16_t>(score);
    rec->positional = static_cast<int16_t>(positional);
    rec->scale = static_cast<uint8_t>(scale);
    rec->eval_key = rec->key;
}

}  // namespace

void evaluate() {
    if (current_record->eval_key == current_record->key) return;
    NoBreakdown none;
    evaluate_position(none);
}

void evaluate_breakdown(EvalBreakdown& out) {
    out = EvalBreakdown{};
    evaluate_position(out);
}
