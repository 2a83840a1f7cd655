// Passed pawns against the pieces: the rule of the square when the defender
// has only king and pawns, otherwise a free and covered path, an own rook in
// front, and a rook-file pawn against knights.
#include "eval/eval.h"

namespace {

// By relative rank of the passed pawn.
constexpr PackedScore PassedNoOwnBlocker[8] = {
    0, 0, 0, 0, pack(0, 1), pack(1, 4), pack(3, 8), 0,
};
constexpr PackedScore PassedNoEnemyBlocker[8] = {
    0, 0, pack(0, 1), pack(1, 3), pack(3, 10), pack(8, 25), pack(15, 45), 0,
};
constexpr PackedScore PassedOwnRookAhead[8] = {
    0, 0, 0, pack(0, 2), pack(0, 8), pack(0, 16), pack(0, 20), 0,
};
constexpr PackedScore PassedPathCovered[8] = {
    0, 0, pack(0, 1), pack(1, 3), pack(5, 10), pack(10, 20), pack(20, 40), 0,
};
constexpr PackedScore PassedRookPawnVsKnights[8] = {
    0, pack(0, 1), pack(0, 2), pack(0, 5), pack(0, 10), pack(0, 15), pack(0, 20), 0,
};
constexpr PackedScore UnstoppableBonus = pack(0, 500);

constexpr int RookFiles = 0x81;  // files a and h

template <int Us, class Sink>
PackedScore side_passed(const EvalContext& ctx, Bitboard& passed, Sink& sink) {
    constexpr int Them = Us ^ 1;
    constexpr int Sign = Us == White ? 1 : -1;
    const int our_king = king_square(Us), their_king = king_square(Them);
    const Bitboard their_men = Board.bb[Them];
    const Bitboard their_king_and_pawns = Board.bb[Them | WhiteKing] | Board.bb[Them | WhitePawn];
    const bool pawn_ending = their_men == their_king_and_pawns;
    const bool only_knights = their_men == (their_king_and_pawns | Board.bb[Them | WhiteKnight]);
    const Bitboard contested = ctx.att[Them] & ~ctx.att[Us];
    PackedScore total = 0;

    auto credit = [&](EvalTerm t, PackedScore v) {
        total += Sign * v;
        note(sink, Us, t, Sign * v);
    };

    for (int files = ctx.pawns->passer_files[Us]; files; files &= files - 1) {
        const int f = lsb(static_cast<Bitboard>(files));
        const Bitboard on_file = Board.bb[Us | WhitePawn] & FileMask[f];
        const int s = Us == White ? msb(on_file) : lsb(on_file);
        const int r = relative_rank(Us, s);
        const Bitboard path = Front[Us][s];
        passed |= bit(s);

        if (pawn_ending) {
            // Rule of the square, toward the promotion square or, with the
            // own king already on the last two ranks beside or in front of
            // the pawn, toward the square just behind that king.
            int target = Us == White ? 56 + f : f;
            if (relative_rank(Us, our_king) >= 6 && (bit(our_king) & (AdjacentFiles[s] | path)))
                target = f + 8 * (rank_of(our_king) + (Us == White ? -1 : 1));
            int d = king_distance(their_king, target);
            if (path & bit(our_king)) d--;
            if (current_record->turn == Them) d--;
            if (d > relative_rank(Us, target) - r) credit(TermUnstoppable, UnstoppableBonus);
            continue;
        }

        if (!(Board.bb[Us] & path)) credit(TermPassedNoOwnBlocker, PassedNoOwnBlocker[r]);
        if (Board.bb[Us | WhiteRook] & path) credit(TermPassedOwnRookAhead, -PassedOwnRookAhead[r]);
        if (!(their_men & path)) credit(TermPassedNoEnemyBlocker, PassedNoEnemyBlocker[r]);
        if (!(path & contested)) credit(TermPassedPathCovered, PassedPathCovered[r]);
        if ((RookFiles >> f & 1) && only_knights) credit(TermPassedRookPawnVsKnights, PassedRookPawnVsKnights[r]);
    }
    return total;
}

}  // namespace

template <class Sink>
PackedScore evaluate_passed(const EvalContext& ctx, Bitboard& passed, Sink& sink) {
    const PackedScore white = side_passed<White>(ctx, passed, sink);
    return white + side_passed<Black>(ctx, passed, sink);
}

template PackedScore evaluate_passed<NoBreakdown>(const EvalContext&, Bitboard&, NoBreakdown&);
template PackedScore evaluate_passed<EvalBreakdown>(const EvalContext&, Bitboard&, EvalBreakdown&);
