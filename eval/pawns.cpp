// Pawn structure and the pawn hash: isolated, doubled, unsupported, backward
// and passed pawns, the kings' distances to the passers, and the shelter
// weakness of each king, cached per pawn-and-king placement.
#include <algorithm>
#include <cstdlib>

#include "eval/eval.h"

PawnEntry PawnHash[PawnHashSize];
THREAD_LOCAL PawnEntry* pawn_table = PawnHash;
THREAD_LOCAL PawnEntry* pawn_entry = PawnHash;

namespace {

// By relative rank of the pawn.
constexpr int ShelterOuter[8] = {0, 24, 13, 11, 6, 3, 1, 0};
constexpr int ShelterOwn[8] = {0, 36, 25, 16, 9, 4, 1, 0};
constexpr int ShelterInner[8] = {0, 48, 33, 21, 12, 5, 1, 0};
constexpr int StormPenalty[8] = {0, 0, 0, 6, 10, 12, 15, 0};

constexpr PackedScore BackwardPenalty[8] = {
    0, pack(15, 10), pack(10, 5), pack(7, 4), pack(10, 5), pack(12, 6), 0, 0,
};
constexpr PackedScore BackwardOpenPenalty[8] = {
    0, pack(10, 0), pack(10, 0), pack(8, 0), pack(6, 0), pack(5, 0), 0, 0,
};
constexpr PackedScore PassedBase[8] = {
    0, pack(1, 3), pack(4, 5), pack(10, 10), pack(25, 20), pack(60, 40), pack(90, 60), 0,
};
constexpr PackedScore PassedOwnKing[8] = {
    0, pack(0, 0), pack(0, 1), pack(0, 3), pack(0, 7), pack(0, 12), pack(0, 20), 0,
};
constexpr PackedScore PassedEnemyKing[8] = {
    0, pack(0, 1), pack(0, 2), pack(0, 6), pack(0, 14), pack(0, 24), pack(0, 40), 0,
};
constexpr PackedScore PassedProtected[8] = {
    0, pack(0, 0), pack(0, 2), pack(2, 3), pack(3, 5), pack(6, 10), pack(12, 20), 0,
};

constexpr PackedScore IsolatedPenalty = pack(5, 0);
constexpr PackedScore DoubledPenalty = pack(5, 7);
constexpr PackedScore UnsupportedPenalty = pack(5, 5);

constexpr int FullShelterWeakness = 108;  // king on files b..g
constexpr int EdgeShelterWeakness = 84;   // king on file a or h

// Role of a file in the shelter of a king.
enum ShelterRole : int { NotShelter, OuterFile, OwnFile, InnerFile };

struct Shelter {
    int role[8];   // by file
    int weakness;  // the starting weakness
};

Shelter shelter_of(int king) {
    Shelter sh = {{NotShelter, NotShelter, NotShelter, NotShelter, NotShelter, NotShelter, NotShelter, NotShelter},
                  FullShelterWeakness};
    const int kf = file_of(king);
    sh.role[kf] = OwnFile;
    if (kf == 0) {
        sh.role[1] = InnerFile;
        sh.weakness = EdgeShelterWeakness;
    } else if (kf == 7) {
        sh.role[6] = InnerFile;
        sh.weakness = EdgeShelterWeakness;
    } else if (kf <= 3) {
        sh.role[kf - 1] = OuterFile;  // toward the nearer edge
        sh.role[kf + 1] = InnerFile;
    } else {
        sh.role[kf + 1] = OuterFile;
        sh.role[kf - 1] = InnerFile;
    }
    return sh;
}

int shelter_credit(int role, int r) {
    return role == OuterFile ? ShelterOuter[r] : role == OwnFile ? ShelterOwn[r] : ShelterInner[r];
}

// The pawns of one colour; changes of the score carry the colour's sign.
template <int Us, class Sink>
PackedScore side_pawns(const Shelter shelter[2], int weakness[2], PawnEntry& entry, Sink& sink) {
    constexpr int Them = Us ^ 1;
    constexpr int Sign = Us == White ? 1 : -1;
    const Bitboard ours = Board.bb[Us | WhitePawn], theirs = Board.bb[Them | WhitePawn], pawns = ours | theirs;
    const int our_king = king_square(Us), their_king = king_square(Them);
    PackedScore s_total = 0;

    auto charge = [&](EvalTerm t, PackedScore v) {
        s_total += Sign * v;
        note(sink, Us, t, Sign * v);
    };

    for (Bitboard b = ours; b;) {
        const int s = pop_lsb(b), f = file_of(s), r = relative_rank(Us, s);
        entry.files[Us] = static_cast<uint8_t>(entry.files[Us] | 1 << f);

        if (!(ours & AdjacentFiles[s])) charge(TermIsolated, -IsolatedPenalty);

        // Shelter credit for the rearmost own pawn of a shelter file in front
        // of its king; storm charge against the enemy king otherwise.
        bool storm = true;
        if (ours & Front[Them][s]) {
            charge(TermDoubled, -DoubledPenalty);
        } else if (shelter[Us].role[f] != NotShelter) {
            if (r > relative_rank(Us, our_king)) weakness[Us] -= shelter_credit(shelter[Us].role[f], r);
            storm = false;
        }
        if (storm && shelter[Them].role[f] != NotShelter) {
            weakness[Them] += StormPenalty[r];
            if (!(pawns & PawnStep[Us][s])) weakness[Them] += StormPenalty[r];
        }

        if (ours & Front[Us][s]) {
            charge(TermDoubled, -DoubledPenalty);
        } else if (!(theirs & (Front[Us][s] | SideSpan[Us][s]))) {
            charge(TermPassedRank, PassedBase[r]);
            const int own = std::abs(f - file_of(our_king)) + std::max(0, r - relative_rank(Us, our_king) + 1);
            const int enemy = std::abs(f - file_of(their_king)) + std::max(0, r - relative_rank(Us, their_king) + 1);
            charge(TermPassedKings, enemy * PassedEnemyKing[r] - own * PassedOwnKing[r]);
            if (ours & PawnAttacks[Them][s]) charge(TermPassedProtected, PassedProtected[r]);
            entry.passer_files[Us] = static_cast<uint8_t>(entry.passer_files[Us] | 1 << f);
        }

        // No own pawn beside or behind on an adjacent file: unsupported; and
        // backward as well when the square ahead is blocked or held by an
        // enemy pawn without an own pawn defending it.
        if (!(ours & SideSpan[Them][s])) {
            charge(TermUnsupported, -UnsupportedPenalty);
            const int ahead = Us == White ? s + 8 : s - 8;
            if ((pawns & bit(ahead)) || ((theirs & PawnAttacks[Us][ahead]) && !(ours & PawnAttacks[Them][ahead]))) {
                charge(TermBackward, -BackwardPenalty[r]);
                if (!(pawns & Front[Us][s])) charge(TermBackward, -BackwardOpenPenalty[r]);
            }
        }
    }
    return s_total;
}

}  // namespace

template <class Sink>
void pawn_structure(PawnEntry& entry, Sink& sink) {
    entry.files[0] = entry.files[1] = 0;
    entry.passer_files[0] = entry.passer_files[1] = 0;
    const Shelter shelter[2] = {shelter_of(king_square(White)), shelter_of(king_square(Black))};
    int weakness[2] = {shelter[0].weakness, shelter[1].weakness};

    PackedScore score = side_pawns<White>(shelter, weakness, entry, sink);
    score += side_pawns<Black>(shelter, weakness, entry, sink);

    entry.check = static_cast<uint32_t>(current_record->pawn_key);
    entry.weakness[0] = static_cast<uint8_t>(weakness[0] & 0xFF);
    entry.weakness[1] = static_cast<uint8_t>(weakness[1] & 0xFF);
    entry.score = score;
}

template void pawn_structure<NoBreakdown>(PawnEntry&, NoBreakdown&);
template void pawn_structure<EvalBreakdown>(PawnEntry&, EvalBreakdown&);

void evaluate_pawns() {
    NoBreakdown none;
    pawn_structure(*pawn_entry, none);
}
