// The piece loop: for each side its knights, bishops, rooks and queens build
// the side's attack set, score mobility, placement and rook files, and tally
// the attacks on the enemy king's zone, which end the side as king safety.
#include <algorithm>

#include "eval/eval.h"

// By attacker count 0..15.
const int KingAttackScale[16] = {0, 1, 4, 8, 13, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16};

namespace {

constexpr PackedScore KnightMobility = pack(5, 2);
constexpr PackedScore KnightPawnDefended = pack(10, 5);
constexpr PackedScore BishopForwardMobility = pack(7, 4);
constexpr PackedScore BishopMobility = pack(3, 2);
constexpr PackedScore RookMobility = pack(3, 4);
constexpr PackedScore RookNoOwnPawn = pack(2, 8);
constexpr PackedScore RookOpenFile = pack(7, 5);
constexpr PackedScore RookOpenFileEnemyKing = pack(15, 0);
constexpr PackedScore RookKingZone = pack(10, 0);
constexpr PackedScore RookSeventh = pack(5, 20);
constexpr PackedScore QueenMobility = pack(3, 2);

// One attacker in the low half of a tally, its weight in the high half.
constexpr int tally_unit(int weight) { return 1 + (weight << 16); }
constexpr int KnightAttackUnit = tally_unit(35);
constexpr int BishopAttackUnit = tally_unit(25);
constexpr int RookAttackUnit = tally_unit(30);
constexpr int QueenAttackUnit = tally_unit(60);

constexpr int ShelterWeightBase = 80;
constexpr int ShelterDivisor = 120;
constexpr int KingAttackDivisor = 16;

// Forward area of a bishop: c4-f4, b5-g5, the 6th and 7th ranks, b8-g8 for
// White, the same turned to Black's side.
constexpr Bitboard ForwardArea[2] = {0x7EFFFF7E3C000000ULL, 0x0000003C7EFFFF7EULL};
constexpr Bitboard RelativeRank7[2] = {0x00FF000000000000ULL, 0x000000000000FF00ULL};

template <int Us, class Sink>
PackedScore side_pieces(EvalContext& ctx, Sink& sink) {
    constexpr int Them = Us ^ 1;
    constexpr int Sign = Us == White ? 1 : -1;
    const int their_king = king_square(Them);
    const Bitboard zone = KingAttacks[their_king];
    const Bitboard mobility = ~Board.bb[Us] & ~ctx.patt[Them];
    const PositionRecord* const r = current_record;
    const int own_files = ctx.pawns->files[Us], their_files = ctx.pawns->files[Them];
    Bitboard att = ctx.att[Us];
    int tally = (ctx.patt[Us] & zone) ? 1 : 0;
    PackedScore knights = 0, bishops = 0, rooks = 0, rook_files = 0, queens = 0;

    for (Bitboard b = Board.bb[Us | WhiteKnight]; b;) {
        const int s = pop_lsb(b);
        const Bitboard a = KnightAttacks[s];
        att |= a;
        if (ctx.patt[Us] & bit(s)) knights += KnightPawnDefended;
        if (a & zone) tally += KnightAttackUnit;
        knights += popcount(a & mobility) * KnightMobility;
    }

    for (Bitboard b = Board.bb[Us | WhiteLightBishop] | Board.bb[Us | WhiteDarkBishop]; b;) {
        const int s = pop_lsb(b);
        const Bitboard a = r->slider_att[s];
        att |= a;
        if (a & zone) tally += BishopAttackUnit;
        const Bitboard m = a & mobility;
        bishops +=
            popcount(m & ForwardArea[Us]) * BishopForwardMobility + popcount(m & ~ForwardArea[Us]) * BishopMobility;
    }

    for (Bitboard b = Board.bb[Us | WhiteRook]; b;) {
        const int s = pop_lsb(b), f = file_of(s);
        const Bitboard a = r->slider_att[s];
        att |= a;
        if (a & zone) {
            tally += RookAttackUnit;
            rooks += RookKingZone;
        }
        rooks += popcount(a & mobility) * RookMobility;
        if (!(own_files >> f & 1)) {
            rook_files += RookNoOwnPawn;
            if (!(their_files >> f & 1)) {
                rook_files += RookOpenFile;
                if (file_of(their_king) == f) rook_files += RookOpenFileEnemyKing;
            }
        }
        if (relative_rank(Us, s) == 6 &&
            (relative_rank(Us, their_king) == 7 || (Board.bb[Them | WhitePawn] & RelativeRank7[Us])))
            rooks += RookSeventh;
    }

    for (Bitboard b = Board.bb[Us | WhiteQueen]; b;) {
        const int s = pop_lsb(b);
        const Bitboard a = r->slider_att[s];
        att |= a;
        if (a & zone) tally += QueenAttackUnit;
        queens += popcount(a & mobility) * QueenMobility;
    }

    // King safety, middlegame half only: the enemy shelter while a queen is
    // on, and the attacks on the enemy king's zone.
    const int weight = tally_weight(tally);
    const int shelter =
        Board.bb[Us | WhiteQueen] ? ctx.pawns->weakness[Them] * (weight + ShelterWeightBase) / ShelterDivisor : 0;
    const int attack = KingAttackScale[std::min(tally_count(tally), MaxTallyIndex)] * weight / KingAttackDivisor;

    ctx.att[Us] = att;
    ctx.tally[Us] = tally;

    if constexpr (Recording<Sink>) {
        note(sink, Us, TermKnights, Sign * knights);
        note(sink, Us, TermBishops, Sign * bishops);
        note(sink, Us, TermRooks, Sign * rooks);
        note(sink, Us, TermRookFiles, Sign * rook_files);
        note(sink, Us, TermQueens, Sign * queens);
        note(sink, Us, TermKingShelter, Sign * shelter);
        note(sink, Us, TermKingAttack, Sign * attack);
    }
    return Sign * (knights + bishops + rooks + rook_files + queens + shelter + attack);
}

}  // namespace

template <class Sink>
PackedScore evaluate_pieces(EvalContext& ctx, Sink& sink) {
    const PackedScore white = side_pieces<White>(ctx, sink);
    return white + side_pieces<Black>(ctx, sink);
}

template PackedScore evaluate_pieces<NoBreakdown>(EvalContext&, NoBreakdown&);
template PackedScore evaluate_pieces<EvalBreakdown>(EvalContext&, EvalBreakdown&);
