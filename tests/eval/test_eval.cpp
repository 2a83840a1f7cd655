// The static evaluation: pawn structure, pieces and king safety, passed pawns
// and the driver's blending and scaling, checked term by term on small
// positions through the same code the eval command prints.
#include <gtest/gtest.h>

#include <cstring>

#include "board/board.h"
#include "eval/eval.h"
#include "eval_test_util.h"

namespace {

// One row of the term table: the breakdown entry term[term][colour] for the position must decode
// to mid and end. Both numbers are in White's view for either colour, so a penalty for Black is
// positive: at the start, eight unsupported pawns at 5 each give White -40/-40 and Black 40/40.
struct TermCase {
    const char* name;
    const char* fen;
    EvalTerm term;
    int colour;    // whose term
    int mid, end;  // White's view
};

// Many rows come in pairs that differ in one feature, so a change to one condition breaks one row
// and spares its partner. With the pawn on a6 and the king on d7, the pawn needs two steps to a8
// and the king three: White to move expects 500, Black to move expects 0. Fractions are cut off:
// the knight and queen row has 4 * 95 / 16 = 23.75 and expects 23.
const TermCase TermCases[] = {
    // Pawn structure.
    {"start: eight unsupported white pawns", StartFen, TermUnsupported, White, -40, -40},
    {"start: eight unsupported black pawns", StartFen, TermUnsupported, Black, 40, 40},
    {"start: nothing isolated", StartFen, TermIsolated, White, 0, 0},
    {"start: nothing backward", StartFen, TermBackward, White, 0, 0},
    {"lone e5: isolated", "4k3/8/8/4P3/8/8/8/4K3 w - - 0 1", TermIsolated, White, -5, 0},
    {"lone e5: unsupported", "4k3/8/8/4P3/8/8/8/4K3 w - - 0 1", TermUnsupported, White, -5, -5},
    {"lone e5: passed on the 5th", "4k3/8/8/4P3/8/8/8/4K3 w - - 0 1", TermPassedRank, White, 25, 20},
    {"lone e5: own king 5 away, enemy king 0", "4k3/8/8/4P3/8/8/8/4K3 w - - 0 1", TermPassedKings, White, 0, -35},
    {"doubled pair costs 10/14", "4k3/8/8/8/8/4P3/4P3/4K3 w - - 0 1", TermDoubled, White, -10, -14},
    {"protected passer on the 5th", "4k3/8/8/4P3/3P4/8/8/4K3 w - - 0 1", TermPassedProtected, White, 3, 5},
    // e3 is held by the black pawn on d4 and no white pawn defends it; the
    // e-file ahead of e2 is open.
    {"backward e2 under a black pawn", "4k3/8/8/8/3p4/8/4P3/4K3 w - - 0 1", TermBackward, White, -25, -10},
    // Blocked on e3: backward, but the file is not open.
    {"backward e2 blocked", "4k3/8/8/8/8/4p3/4P3/4K3 w - - 0 1", TermBackward, White, -15, -10},

    // Pieces.
    {"knight e5 on its pawn d4", "4k3/8/8/4N3/3P4/8/8/4K3 w - - 0 1", TermKnights, White, 50, 21},
    {"rook on the open file of the king", "4k3/8/8/8/8/8/8/4R1K1 b - - 0 1", TermRookFiles, White, 24, 13},
    {"rook on the e-file against e7", "4k3/4p3/8/8/8/8/8/4R1K1 w - - 0 1", TermRookFiles, White, 2, 8},
    {"rook behind its own pawn", "4k3/8/8/8/8/8/4P3/4R1K1 w - - 0 1", TermRookFiles, White, 0, 0},
    // 14 squares of mobility, the king zone and the 7th rank.
    {"rook on the 7th", "4k3/R7/8/8/8/8/8/6K1 w - - 0 1", TermRooks, White, 57, 76},
    {"rook on the 7th: open a-file", "4k3/R7/8/8/8/8/8/6K1 w - - 0 1", TermRookFiles, White, 9, 13},
    {"black rook on the 2nd", "6k1/8/8/8/8/8/r7/4K3 w - - 0 1", TermRooks, Black, -57, -76},
    // Bishop on c4 sees e6 f7 g8 b5 a6 d5 (forward) and b3 a2 d3 e2 f1 (not).
    {"bishop mobility by area", "8/8/8/8/2B5/8/8/K6k w - - 0 1", TermBishops, White, 6 * 7 + 5 * 3, 6 * 4 + 5 * 2},

    // King safety.
    {"queen on: shelter weakness 108 at weight 0", "4k3/8/8/8/8/8/8/Q6K w - - 0 1", TermKingShelter, White, 72, 0},
    {"no queen: no shelter term", "4k3/8/8/8/8/8/8/R6K w - - 0 1", TermKingShelter, White, 0, 0},
    {"knight and queen on the zone: 4 * 95 / 16", "6k1/5p2/8/3QN3/8/8/8/6K1 w - - 0 1", TermKingAttack, White, 23, 0},
    {"kings and pawns: no king attack", "6k1/5ppp/8/8/8/8/5PPP/6K1 w - - 0 1", TermKingAttack, White, 0, 0},

    // Passed pawns: the rule of the square.
    {"a6 against king h8, White to move", "7k/8/P7/8/8/8/8/4K3 w - - 0 1", TermUnstoppable, White, 0, 500},
    {"a6 against king c7", "8/2k5/P7/8/8/8/8/4K3 w - - 0 1", TermUnstoppable, White, 0, 0},
    {"a6 against king d7, White to move", "8/3k4/P7/8/8/8/8/4K3 w - - 0 1", TermUnstoppable, White, 0, 500},
    {"a6 against king d7, Black to move", "8/3k4/P7/8/8/8/8/4K3 b - - 0 1", TermUnstoppable, White, 0, 0},
    {"e7 with own king d8, White to move", "3K4/4Pk2/8/8/8/8/8/8 w - - 0 1", TermUnstoppable, White, 0, 500},
    {"e7 with own king d8, Black to move", "3K4/4Pk2/8/8/8/8/8/8 b - - 0 1", TermUnstoppable, White, 0, 0},
    {"black a3 against king h1, Black to move", "4k3/8/8/8/8/p7/8/7K b - - 0 1", TermUnstoppable, Black, 0, -500},
    {"black a3 against king h1, White to move", "4k3/8/8/8/8/p7/8/7K w - - 0 1", TermUnstoppable, Black, 0, -500},
    {"black a3 against king c2", "4k3/8/8/8/8/p7/2K5/8 w - - 0 1", TermUnstoppable, Black, 0, 0},
    {"defender with a piece: no rule of the square", "n6k/8/P7/8/8/8/8/4K3 w - - 0 1", TermUnstoppable, White, 0, 0},

    // Passed pawns against pieces.
    {"own rook ahead of e5", "n3k3/4R3/8/4P3/8/8/8/6K1 b - - 0 1", TermPassedOwnRookAhead, White, 0, -8},
    {"own rook ahead of e5: path not free", "n3k3/4R3/8/4P3/8/8/8/6K1 b - - 0 1", TermPassedNoOwnBlocker, White, 0, 0},
    {"own rook behind e5", "n3k3/8/8/4P3/8/8/8/4R1K1 w - - 0 1", TermPassedOwnRookAhead, White, 0, 0},
    {"own rook behind e5: path free", "n3k3/8/8/4P3/8/8/8/4R1K1 w - - 0 1", TermPassedNoOwnBlocker, White, 0, 1},
    {"c7: no own blocker", "8/2P5/8/7k/8/8/8/K6n w - - 0 1", TermPassedNoOwnBlocker, White, 3, 8},
    {"c7: no enemy blocker", "8/2P5/8/7k/8/8/8/K6n w - - 0 1", TermPassedNoEnemyBlocker, White, 15, 45},
    {"c7: path covered", "8/2P5/8/7k/8/8/8/K6n w - - 0 1", TermPassedPathCovered, White, 20, 40},
    {"c7: c8 held by a black bishop", "8/2P5/8/7k/8/7b/8/K7 w - - 0 1", TermPassedPathCovered, White, 0, 0},
    {"c7: c8 held by both sides", "R7/2P5/8/7k/8/7b/8/K7 w - - 0 1", TermPassedPathCovered, White, 20, 40},
    {"c7: black rook on c8", "2r5/2P5/8/7k/8/8/8/K7 w - - 0 1", TermPassedNoEnemyBlocker, White, 0, 0},
    {"a7 against knights only", "8/P7/8/7k/8/8/8/2K4n w - - 0 1", TermPassedRookPawnVsKnights, White, 0, 20},
    {"a7 against a bishop", "8/P7/8/7k/8/8/8/2K4b w - - 0 1", TermPassedRookPawnVsKnights, White, 0, 0},
};

// Expected shelter weakness of both kings as stored in the pawn entry. These are raw figures, not
// scores: a larger number is worse for the king of that colour, and neither is negated for Black.
struct WeaknessCase {
    const char* name;
    const char* fen;
    int white, black;
};

// A king without a sheltering pawn stands at 108, and the rows move away from that figure. Own
// pawns in front lower it, to 0 behind a2 and b2, and enemy storm pawns raise it: g7 against the
// king on g8 adds 30 for 138. In the last row 270 - 256 leaves 14.
const WeaknessCase WeaknessCases[] = {
    {"start position", StartFen, 0, 0},
    {"lone e5: rearmost pawn on the king's own file", "4k3/8/8/4P3/8/8/8/4K3 w - - 0 1", 99, 108},
    {"king on the a-file behind a2 and b2", "4k3/8/8/8/8/8/PP6/K7 w - - 0 1", 0, 108},
    {"storm pawn g7 in front of king g8", "6k1/6P1/8/8/8/8/8/4K3 w - - 0 1", 108, 138},
    {"g7 is the white king's shelter pawn instead", "6k1/6P1/8/8/8/8/8/6K1 w - - 0 1", 107, 108},
    {"pawn level with the king gives no shelter", "4k3/8/8/8/8/8/3PK3/8 w - - 0 1", 108, 108},
    // 108 + 3 * 30 + 3 * 20 + 2 * 6 = 270, kept as its low 8 bits.
    {"weakness above 255", "6k1/5PPP/8/5PPP/5PP1/8/8/K7 b - - 0 1", 84, 14},
};

// Positions for comparing the two evaluation entry points. They mix openings, a pawn and rook
// ending, unusual material (three knights in the fifth) and both sides to move, so the sign change
// for Black is exercised too.
const char* const AgreementFens[] = {
    StartFen,
    "r1bqkb1r/pppp1ppp/2n2n2/4p3/2B1P3/5N2/PPPP1PPP/RNBQK2R w KQkq - 4 4",
    "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R b KQkq - 0 1",
    "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
    "4k3/pppp4/8/8/8/8/PPPN4/NNB1KB2 b - - 0 1",
    "6k1/5p2/8/3QN3/8/8/8/6K1 b - - 0 1",
};

}  // namespace

// Looks up one term of one colour in each row's breakdown and compares the two halves separately,
// so a failure tells whether the middlegame or the endgame value moved. EXPECT lets the loop go on
// to the remaining rows, and the trace names the row that failed.
TEST(Evaluation, Terms_Of_The_Worked_Examples) {
    for (const TermCase& c : TermCases) {
        SCOPED_TRACE(c.name);
        const EvalBreakdown b = breakdown_of(c.fen);
        EXPECT_EQ(mid_of(b.term[c.term][c.colour]), c.mid);
        EXPECT_EQ(end_of(b.term[c.term][c.colour]), c.end);
    }
    // The position is global state that every test in the program shares, so each test puts the
    // start position back when it ends.
    setup_position(StartFen);
}

TEST(Evaluation, Shelter_Weakness_Of_Each_King) {
    for (const WeaknessCase& c : WeaknessCases) {
        SCOPED_TRACE(c.name);
        // Called for its side effect: the evaluation leaves pawn_entry pointing at the entry for
        // this position, so it has to run before the weakness fields are read. The breakdown
        // itself is not needed.
        breakdown_of(c.fen);
        EXPECT_EQ(pawn_entry->weakness[White], c.white);
        EXPECT_EQ(pawn_entry->weakness[Black], c.black);
    }
    setup_position(StartFen);
}

// The entry's score is the sum of the four lone e5 rows in TermCases. Middlegame: -5 isolated, -5
// unsupported, +25 for the rank, 0 for the kings, which makes 15. Endgame: 0 - 5 + 20 - 35 = -20.
// Changing one of those weights means changing this test as well.
TEST(Evaluation, Lone_Pawn_Entry_Scores_15_Minus_20_And_Marks_Its_File) {
    breakdown_of("4k3/8/8/4P3/8/8/8/4K3 w - - 0 1");
    EXPECT_EQ(mid_of(pawn_entry->score), 15);
    EXPECT_EQ(end_of(pawn_entry->score), -20);
    // File masks have one bit per file with the a-file as bit 0, so the e-file is bit 4, 0x10.
    EXPECT_EQ(pawn_entry->files[White], 0x10);
    EXPECT_EQ(pawn_entry->files[Black], 0);
    EXPECT_EQ(pawn_entry->passer_files[White], 0x10);
    EXPECT_EQ(pawn_entry->passer_files[Black], 0);
    // The entry keeps the low 32 bits of the pawn key, which tell a hit from another position that
    // landed in the same slot.
    EXPECT_EQ(pawn_entry->check, static_cast<uint32_t>(current_record->pawn_key));
    setup_position(StartFen);
}

// Mirrored sides must cancel exactly, whoever is to move; a bonus for having the move would show
// up here as a score other than 0.
TEST(Evaluation, Start_Position_Is_Level_For_Either_Side) {
    for (const char* fen : {StartFen, "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR b KQkq - 0 1"}) {
        SCOPED_TRACE(fen);
        // setup_position returns null when it accepts the FEN. ASSERT stops the test otherwise,
        // since the checks below would read some other position.
        ASSERT_EQ(setup_position(fen), nullptr);
        evaluate();
        EXPECT_EQ(current_record->score, 0);
        EXPECT_EQ(current_record->positional, 0);
        // 240 is the full scale, 15 * 16, and leaves the score undiminished.
        EXPECT_EQ(current_record->scale, 240);
        EXPECT_EQ(current_record->att[White], 0x0000000000FFFF7EULL);  // ranks 1-3 but a1 and h1
        EXPECT_EQ(current_record->patt[White], 0x0000000000FF0000ULL);
        // White's set mirrored by rank. The top byte is 0x7E because nothing defends the rooks on
        // a8 and h8.
        EXPECT_EQ(current_record->att[Black], 0x7EFFFF0000000000ULL);
        EXPECT_EQ(current_record->patt[Black], 0x0000FF0000000000ULL);
        EXPECT_EQ(current_record->passed, 0u);
        EXPECT_EQ(pawn_entry->score, 0);
    }
    setup_position(StartFen);
}

// Two white pawns on the e-file, of which e6 alone may count as passed. If e4 were scored too, the
// rank and blocker terms below would exceed the values of a single pawn on the 6th.
TEST(Evaluation, Passed_Field_Holds_Only_The_Frontmost_Pawn_Of_A_File) {
    const EvalBreakdown b = breakdown_of("n6k/8/4P3/8/4P3/8/8/6K1 w - - 0 1");
    EXPECT_EQ(current_record->passed, bit(E6));
    EXPECT_EQ(pawn_entry->passer_files[White], 0x10);
    // Scored once, as a pawn on the 6th: 8/25 for the free path.
    EXPECT_EQ(b.term[TermPassedNoEnemyBlocker][White], pack(8, 25));
    EXPECT_EQ(b.term[TermPassedRank][White], pack(60, 40));

    // Black's passers go into the same field as White's, so a reader has to tell the colours apart
    // by the pawns on the board.
    breakdown_of("4k3/8/8/8/3p4/8/8/4K3 w - - 0 1");
    EXPECT_EQ(current_record->passed, bit(D4));
    setup_position(StartFen);
}

// The three c7 rows of TermCases added up: 3/8 without an own blocker, 15/45 without an enemy
// blocker and 20/40 for the covered path make 38/93.
TEST(Evaluation, Free_Uncontested_Passer_On_The_7th_Gets_38_93_Against_Pieces) {
    const EvalBreakdown b = breakdown_of("8/2P5/8/7k/8/8/8/K6n w - - 0 1");
    PackedScore pass = 0;
    // The loop relies on the order of the EvalTerm enumerators: a passed pawn term placed outside
    // this range would be left out of the sum. The rank bonus is not in it, being part of the pawn
    // entry's score.
    for (int t = TermUnstoppable; t <= TermPassedRookPawnVsKnights; t++) pass += b.term[t][White];
    EXPECT_EQ(mid_of(pass), 38);
    EXPECT_EQ(end_of(pass), 93);
    setup_position(StartFen);
}

// Checks both ends of the blend (end * (24 - phase) + mid * phase) / 24: phase 0 leaves the
// endgame half alone and phase 24 the middlegame half.
TEST(Evaluation, Phase_Selects_The_Half) {
    // Kings and pawns only: the endgame half alone.
    EvalBreakdown b = breakdown_of("4k3/8/8/4P3/8/8/8/4K3 w - - 0 1");
    EXPECT_EQ(b.phase, 0);
    EXPECT_EQ(b.positional, end_of(b.total));
    // Full material: the middlegame half alone.
    b = breakdown_of("r1bqkb1r/pppp1ppp/2n2n2/4p3/2B1P3/5N2/PPPP1PPP/RNBQK2R w KQkq - 4 4");
    EXPECT_EQ(b.phase, 24);
    EXPECT_EQ(b.positional, mid_of(b.total));
    setup_position(StartFen);
}

// A packed score holds end * 65536 + mid, so a negative middlegame half borrows one from the upper
// half. For mid -40 and end 10 the plain upper 16 bits read 9. The blend is recomputed here by
// hand for ordinary and for unusual material.
TEST(Evaluation, Negative_Middlegame_Half_Decodes_On_Both_Material_Paths) {
    const char* const fens[] = {
        "r1bqkb1r/pppp1ppp/2n2n2/4p3/2B1P3/5N2/PPPP1PPP/RNBQK2R w KQkq - 4 4",  // table
        "4k3/p7/8/8/8/8/PPP5/NNN1K3 w - - 0 1",                                 // three knights
    };
    for (const char* fen : fens) {
        SCOPED_TRACE(fen);
        const EvalBreakdown b = breakdown_of(fen);
        // The cast restores the sign of the low half: 0xFFD8 becomes -40.
        const int mid = static_cast<int16_t>(b.total & 0xFFFF);
        ASSERT_LT(mid, 0) << "the case needs a negative middlegame half";
        // Taking mid away first undoes the borrow, so the division is exact.
        const int end = (b.total - mid) / 65536;
        // The endgame weight stops at 0 when the phase passes 24: phase 5 gives 19, phase 28 gives
        // 0.
        const int weight = b.phase > 24 ? 0 : 24 - b.phase;
        EXPECT_EQ(b.positional, (end * weight + mid * b.phase) / 24);
    }
    setup_position(StartFen);
}

TEST(Evaluation, Unusual_Material_Counts_Pawns_At_90_Without_Scale) {
    // Three knights and both bishops: no bishop pair, no pawn-ending credit.
    EvalBreakdown b = breakdown_of("4k3/pppp4/8/8/8/8/PPPN4/NNB1KB2 w - - 0 1");
    ASSERT_NE(current_record->material & UnusualMaterial, 0);
    EXPECT_EQ(b.unusual, 1);
    // White has five minor pieces at 325 and three pawns against four, so 1625 - 90 = 1535. Each
    // minor piece adds 1 to the phase.
    EXPECT_EQ(b.material, 5 * 325 - 90);
    EXPECT_EQ(b.phase, 5);
    // Here 15 is not a fraction of 240: the score on the next line is the full sum of material and
    // positional.
    EXPECT_EQ(b.scale, 15);
    EXPECT_EQ(b.score, b.material + b.positional);
    EXPECT_EQ(current_record->scale, 15);
    EXPECT_EQ(current_record->score, b.score);

    // Seven queens: phase 28 is not capped and the middlegame half weighs
    // 28/24 with no endgame part.
    b = breakdown_of("qqq1k3/8/8/8/8/8/8/QQQQK3 w - - 0 1");
    // Four for each of the seven queens.
    EXPECT_EQ(b.phase, 28);
    EXPECT_EQ(b.material, 975);
    EXPECT_EQ(b.positional, mid_of(b.total) * 28 / 24);
    EXPECT_EQ(b.score, b.material + b.positional);

    // Black to move: the record holds the negation.
    b = breakdown_of("4k3/pppp4/8/8/8/8/PPPN4/NNB1KB2 b - - 0 1");
    // The record is in the view of the side to move, while the breakdown stays in White's view.
    EXPECT_EQ(current_record->score, -b.score);
    EXPECT_EQ(current_record->positional, -b.positional);
    setup_position(StartFen);
}

// The first check shows that White is ahead before scaling, so the final 0 must come from the
// scale and not from a level evaluation.
TEST(Evaluation, Two_Knights_Cannot_Win_Against_A_Bare_King) {
    for (const char* fen : {"4k3/8/8/8/8/8/8/1N2K1N1 w - - 0 1", "4k3/8/8/8/8/8/8/1N2K1N1 b - - 0 1"}) {
        SCOPED_TRACE(fen);
        const EvalBreakdown b = breakdown_of(fen);
        EXPECT_GT(b.material + b.positional, 0);
        EXPECT_EQ(b.scale, 0);
        EXPECT_EQ(b.score, 0);
        EXPECT_EQ(current_record->score, 0);
    }
    setup_position(StartFen);
}

TEST(Evaluation, Counterattack_Of_Five_Damps_The_Better_Side_To_75_Of_240) {
    // White is a rook up; the black pawn g3, rook f8, bishop c5 and knights
    // e4 and g4 all reach the zone of the king on g1.
    const EvalBreakdown b = breakdown_of("5rk1/8/8/2b5/4n1n1/2N3p1/PP3P2/RNBR2K1 w - - 0 1");
    EXPECT_EQ(b.attackers[Black], 5);
    EXPECT_EQ(b.white_scale, 15);
    const int unscaled = b.material + b.positional;
    ASSERT_GT(unscaled, 0);
    // White's nibble of 15 is multiplied by 5 here instead of the usual 16, giving 75 where 240
    // would be full. The scale applied is that of the better side, hence the ASSERT above that
    // White is ahead.
    EXPECT_EQ(b.scale, 15 * 5);
    EXPECT_EQ(b.score, unscaled * 75 / 240);
    EXPECT_EQ(current_record->score, b.score);
    setup_position(StartFen);
}

TEST(Evaluation, Scale_Uses_The_Black_Nibble_When_Black_Is_Better) {
    // The mirror of the two-knights-against-a-pawn case for White: Black's
    // nibble is 4, so Black keeps 4 * 16 / 240 of its edge.
    const EvalBreakdown b = breakdown_of("1n2k1n1/8/8/8/8/8/P7/4K3 w - - 0 1");
    const int unscaled = b.material + b.positional;
    ASSERT_LT(unscaled, 0);
    EXPECT_EQ(b.black_scale, 4);
    EXPECT_EQ(b.scale, 4 * 16);
    // The product is formed before the division, and the result is cut off toward zero: an edge of
    // -450 would become -120.
    EXPECT_EQ(b.score, unscaled * 64 / 240);
    setup_position(StartFen);
}

// Search and printout must not drift apart, so evaluate and evaluate_breakdown are compared over
// the whole record, and the printed terms must account for the total.
TEST(Evaluation, Breakdown_And_Evaluate_Leave_The_Same_Record) {
    static PositionRecord by_evaluate;
    for (const char* fen : AgreementFens) {
        SCOPED_TRACE(fen);
        ASSERT_EQ(setup_position(fen), nullptr);
        evaluate();
        std::memcpy(&by_evaluate, current_record, sizeof by_evaluate);
        // With eval_key still equal to the key the record would count as evaluated, and the
        // comparison could pass without any work. The comparison covers eval_key too, so the
        // breakdown has to set it again.
        current_record->eval_key = 0;
        EvalBreakdown b{};
        evaluate_breakdown(b);
        EXPECT_EQ(std::memcmp(&by_evaluate, current_record, sizeof by_evaluate), 0);
        EXPECT_EQ(current_record->turn == White ? b.score : -b.score, current_record->score);
        // The terms add up to the accumulator.
        PackedScore sum = b.pst + b.pawns;
        // Starts at TermKnights because the pawn structure terms already arrive through b.pawns;
        // starting at the first term would count them twice. The second loop checks that b.pawns
        // is itself the sum of those terms.
        for (int t = TermKnights; t < TermCount; t++) sum += b.term[t][White] + b.term[t][Black];
        EXPECT_EQ(sum, b.total);
        PackedScore pawns = 0;
        for (int t = TermIsolated; t <= TermPassedProtected; t++) pawns += b.term[t][White] + b.term[t][Black];
        EXPECT_EQ(pawns, b.pawns);
    }
    setup_position(StartFen);
}
