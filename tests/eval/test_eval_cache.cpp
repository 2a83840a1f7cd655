// The evaluation caches: the per-record eval_key and the pawn hash.
#include <gtest/gtest.h>

#include <cstring>

#include "board/board.h"
#include "eval/eval.h"
#include "movegen/movegen.h"

namespace {

// Each test below runs over these positions, with either side to move. The last one is the
// position whose shelter weakness passes 255, so the stored low 8 bits go through the pawn cache
// as well.
const char* const CacheFens[] = {
    StartFen,
    "r1bqkb1r/pppp1ppp/2n2n2/4p3/2B1P3/5N2/PPPP1PPP/RNBQK2R w KQkq - 4 4",
    "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R b KQkq - 0 1",
    "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
    "6k1/5PPP/8/5PPP/5PP1/8/8/K7 b - - 0 1",
};

// Overwrites every field that evaluate fills.
void scribble_evaluation(PositionRecord* r) {
    // The values only have to differ from real results. key and eval_key are left alone, so the
    // caller decides whether the next evaluate counts as a hit.
    r->score = 12345;
    r->positional = -4321;
    r->scale = 77;
    r->att[0] = r->att[1] = 0x5555;
    r->patt[0] = r->patt[1] = 0xAAAA;
    r->passed = 0x1234;
}

}  // namespace

// A record whose eval_key equals its key is already evaluated. Equal bytes alone would not prove
// that work was skipped, since a recomputation gives the same result; the scribbled values that
// survive do.
TEST(EvaluationCache, Second_Evaluate_Of_A_Record_Changes_Nothing) {
    static PositionRecord first;
    for (const char* fen : CacheFens) {
        SCOPED_TRACE(fen);
        ASSERT_EQ(setup_position(fen), nullptr);
        evaluate();
        EXPECT_EQ(current_record->eval_key, current_record->key);
        std::memcpy(&first, current_record, sizeof first);
        evaluate();
        EXPECT_EQ(std::memcmp(&first, current_record, sizeof first), 0);

        // The second call does no work: what the record holds stays.
        scribble_evaluation(current_record);
        evaluate();
        EXPECT_EQ(current_record->score, 12345);
        EXPECT_EQ(current_record->passed, 0x1234u);
    }
    setup_position(StartFen);
}

// An eval_key of 0 marks a record as not evaluated. Comparing all bytes with the first result
// shows that each scribbled field is filled again and that eval_key is restored.
TEST(EvaluationCache, Cleared_Eval_Key_Forces_A_Full_Evaluation) {
    static PositionRecord first;
    for (const char* fen : CacheFens) {
        SCOPED_TRACE(fen);
        ASSERT_EQ(setup_position(fen), nullptr);
        evaluate();
        std::memcpy(&first, current_record, sizeof first);
        scribble_evaluation(current_record);
        current_record->eval_key = 0;
        evaluate();
        EXPECT_EQ(std::memcmp(&first, current_record, sizeof first), 0);
    }
    setup_position(StartFen);
}

TEST(EvaluationCache, Evaluate_After_Compute_Attacks_Runs_In_Full) {
    static PositionRecord first;
    for (const char* fen : CacheFens) {
        SCOPED_TRACE(fen);
        ASSERT_EQ(setup_position(fen), nullptr);
        evaluate();
        std::memcpy(&first, current_record, sizeof first);
        // Flipping one bit guarantees a key that does not match, so compute_attacks cannot treat
        // the record as evaluated.
        current_record->eval_key = current_record->key ^ 1;  // last evaluated for another position
        scribble_evaluation(current_record);
        compute_attacks();
        // Only the attack sets are valid now and the score is still scribbled, so the record must
        // not pass for evaluated. The second scribble below makes evaluate rebuild the attack sets
        // too.
        EXPECT_EQ(current_record->eval_key, 0u);
        EXPECT_EQ(current_record->att[White], first.att[White]);
        EXPECT_EQ(current_record->att[Black], first.att[Black]);
        EXPECT_EQ(current_record->patt[White], first.patt[White]);
        EXPECT_EQ(current_record->patt[Black], first.patt[Black]);
        scribble_evaluation(current_record);
        evaluate();
        EXPECT_EQ(std::memcmp(&first, current_record, sizeof first), 0);
    }
    setup_position(StartFen);
}

// The reverse order: after evaluate the attack sets are current, so compute_attacks must keep
// eval_key and the score instead of clearing them.
TEST(EvaluationCache, Compute_Attacks_After_Evaluate_Changes_Nothing) {
    static PositionRecord first;
    for (const char* fen : CacheFens) {
        SCOPED_TRACE(fen);
        ASSERT_EQ(setup_position(fen), nullptr);
        evaluate();
        std::memcpy(&first, current_record, sizeof first);
        compute_attacks();
        EXPECT_EQ(std::memcmp(&first, current_record, sizeof first), 0);
    }
    setup_position(StartFen);
}

TEST(EvaluationCache, Pawn_Hash_Entry_Equals_A_Fresh_Computation) {
    for (const char* fen : CacheFens) {
        SCOPED_TRACE(fen);
        ASSERT_EQ(setup_position(fen), nullptr);
        evaluate();
        ASSERT_EQ(pawn_entry, pawn_slot(current_record->pawn_key));
        const PawnEntry cached = *pawn_entry;
        // A cleared entry forces a refill, and a field that evaluate_pawns failed to write would
        // stay 0 and differ from the copy.
        std::memset(pawn_entry, 0, sizeof *pawn_entry);
        evaluate_pawns();
        EXPECT_EQ(std::memcmp(&cached, pawn_entry, sizeof cached), 0);
    }
    setup_position(StartFen);
}

TEST(EvaluationCache, Positions_With_The_Same_Pawns_And_Kings_Share_The_Entry) {
    // Same pawns and kings, different pieces.
    ASSERT_EQ(setup_position("r3k3/pp3ppp/8/8/8/8/PPP2PPP/4K2R w - - 0 1"), nullptr);
    evaluate();
    // Kept to show that the second position lands on the same entry, not merely on an equal one.
    PawnEntry* const entry = pawn_entry;
    const uint64_t pawn_key = current_record->pawn_key;

    ASSERT_EQ(setup_position("4k1n1/pp3ppp/8/8/8/2B5/PPP2PPP/Q3K3 w - - 0 1"), nullptr);
    EXPECT_EQ(current_record->pawn_key, pawn_key);
    evaluate();
    const int honest = current_record->positional;
    EXPECT_EQ(pawn_entry, entry);

    // A hit is read, not recomputed: a planted change to the entry shows
    // (240 in both halves moves the blend by 240 at any phase).
    entry->score += pack(240, 240);
    // Without this evaluate would return at once and not look at the pawn entry. White is to move,
    // so the planted 240 keeps its sign in the record.
    current_record->eval_key = 0;
    evaluate();
    EXPECT_EQ(current_record->positional, honest + 240);

    // A check word that differs is a miss, and the entry is filled again.
    entry->check ^= 1;
    current_record->eval_key = 0;
    evaluate();
    EXPECT_EQ(entry->check, static_cast<uint32_t>(current_record->pawn_key));
    // The planted 240 is gone, so the score was recomputed along with the check word.
    EXPECT_EQ(current_record->positional, honest);
    setup_position(StartFen);
}
