// The staged move picker: stage order, killers, the in-place split of the
// captures into good and bad ones, the selection order, evasions and the
// target/check stages of futile nodes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "search_test_util.h"

namespace {

struct Handed {
    int move;
    int stage;  // the picker's stage right after the move was handed out
};

// Runs a picker of the current record from its start in a mode to its end,
// and checks that it keeps returning 0 afterwards.
std::vector<Handed> run_picker(PickerMode mode, Bitboard targets = 0) {
    MovePicker picker = start_picker(mode, targets);
    std::vector<Handed> out;
    for (int guard = 0; guard < 2 * MoveListSize; guard++) {
        const int m = next_move(picker);
        if (m == 0) break;
        out.push_back({m, picker.stage});
    }
    for (int again = 0; again < 3; again++) EXPECT_EQ(next_move(picker), 0) << "call " << again << " after the end";
    return out;
}

std::vector<std::string> texts(const std::vector<Handed>& seq) {
    std::vector<std::string> t;
    for (const Handed& h : seq) t.push_back(move_text(h.move));
    return t;
}

// The quiet moves as the picker generates them, by this thread's history.
uint32_t* quiets_by_history(uint32_t* list) { return gen_quiets(list, QuietHistory); }

// The generator's list as entries (move and score), in generation order.
std::vector<uint32_t> listed(uint32_t* (*generate)(uint32_t*)) {
    static uint32_t scratch[MoveListSize];
    const uint32_t* const end = generate(scratch);
    return std::vector<uint32_t>(static_cast<const uint32_t*>(scratch), end);
}
std::vector<uint32_t> listed_captures(Bitboard targets) {
    static uint32_t scratch[MoveListSize];
    const uint32_t* const end = gen_captures(targets, scratch);
    return std::vector<uint32_t>(static_cast<const uint32_t*>(scratch), end);
}
std::vector<uint32_t> listed_checks(Bitboard targets) {
    static uint32_t scratch[MoveListSize];
    const uint32_t* const end = gen_checks(targets, scratch);
    return std::vector<uint32_t>(static_cast<const uint32_t*>(scratch), end);
}

// Best first: greater signed entries first, so between equal scores the
// greater move code.
std::vector<int> best_first(std::vector<uint32_t> entries) {
    std::stable_sort(entries.begin(), entries.end(),
                     [](uint32_t a, uint32_t b) { return static_cast<int32_t>(a) > static_cast<int32_t>(b); });
    std::vector<int> moves;
    for (uint32_t e : entries) moves.push_back(static_cast<int>(e & 0xFFFF));
    return moves;
}

std::vector<int> moves_in(const std::vector<Handed>& seq, std::initializer_list<int> stages) {
    std::vector<int> moves;
    for (const Handed& h : seq)
        if (std::find(stages.begin(), stages.end(), h.stage) != stages.end()) moves.push_back(h.move);
    return moves;
}

// Sets up the FEN with the evaluation filled (the generators and the legality
// test read the attack sets).
void load(const char* fen, int killer0 = 0, int killer1 = 0) {
    ASSERT_EQ(setup_position(fen), nullptr) << fen;
    evaluate();
    current_record->killer[0] = static_cast<uint16_t>(killer0);
    current_record->killer[1] = static_cast<uint16_t>(killer1);
}

class Picker : public testing::Test {
  protected:
    void SetUp() override { reset_search_tables(); }
    void TearDown() override { setup_position(StartFen); }
};

}  // namespace

TEST_F(Picker, Without_Captures_The_First_Move_Is_A_Usable_Killer_Or_The_Best_Quiet_Move) {
    // After a new game every history score is 0, so the quiet moves come out
    // by decreasing move code: h2h4 is the best of the start position.
    const struct {
        const char* killer0;
        const char* killer1;
        const char* first;
        int first_stage;
    } rows[] = {
        {nullptr, nullptr, "h2h4", StageQuiets},   {"g1f3", nullptr, "g1f3", StageKiller2},
        {nullptr, "b1c3", "b1c3", StageGenQuiets}, {"d2d3", "b1c3", "d2d3", StageKiller2},
        {"d1d3", "b1c3", "b1c3", StageGenQuiets},  // the queen cannot get there: the first killer is refused
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.first);
        setup_position(StartFen);
        load(StartFen, row.killer0 ? move_of(row.killer0) : 0, row.killer1 ? move_of(row.killer1) : 0);
        const std::vector<Handed> seq = run_picker(PickMain);
        ASSERT_EQ(seq.size(), 20u);
        EXPECT_EQ(move_text(seq[0].move), row.first);
        EXPECT_EQ(seq[0].stage, row.first_stage);
        // Every quiet move once, a killer included.
        std::vector<int> moves;
        for (const Handed& h : seq) moves.push_back(h.move);
        std::vector<int> expected = best_first(listed(quiets_by_history));
        std::sort(moves.begin(), moves.end());
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(moves, expected);
    }
}

TEST_F(Picker, Quiet_Moves_Of_Equal_Score_Come_Out_In_Decreasing_Move_Code_Order) {
    load(StartFen);
    const std::vector<Handed> seq = run_picker(PickMain);
    ASSERT_EQ(seq.size(), 20u);
    for (size_t i = 1; i < seq.size(); i++) EXPECT_GT(seq[i - 1].move, seq[i].move) << "at " << i;
    // A higher history score goes first whatever its move code.
    QuietHistory[WhiteKnight][A3] = 0x0202;  // 256: a3 is the knight's lowest destination
    load(StartFen);
    EXPECT_EQ(move_text(run_picker(PickMain)[0].move), "b1a3");
}

TEST_F(Picker, Killers_That_Do_Not_Fit_As_Quiet_Moves_Are_Not_Handed_Out_As_Killers) {
    const struct {
        const char* name;
        const char* fen;
        const char* killer0;
        const char* killer1;
        std::vector<std::string> from_killer_stages;
    } rows[] = {
        {"destination held by an own piece", StartFen, "d1d2", "g1e2", {}},
        {"destination held by an enemy piece (it comes as a capture)",
         "rnbqkbnr/ppp1pppp/8/3p4/4P3/8/PPPP1PPP/RNBQKBNR w KQkq - 0 2",
         "e4d5",
         "g1f3",
         {"g1f3"}},
        {"en-passant capture (it comes as a capture)",
         "rnbqkbnr/ppp1p1pp/8/3pPp2/8/8/PPPP1PPP/RNBQKBNR w KQkq f6 0 3",
         "e5f6",
         nullptr,
         {}},
        {"quiet promotion (it comes with the captures)", "8/4P1k1/8/8/8/8/8/4K3 w - - 0 1", "e7e8q", "e1d2", {"e1d2"}},
        {"a piece no longer there",
         "rnbqkbnr/pppppppp/8/8/8/5N2/PPPPPPPP/RNBQKB1R b KQkq - 1 1",
         "g1f3",
         "b8c6",
         {"b8c6"}},
        {"castling is a fitting killer", "r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "e1g1", "e1c1", {"e1g1", "e1c1"}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        setup_position(row.fen);
        load(row.fen, row.killer0 ? move_of(row.killer0) : 0, row.killer1 ? move_of(row.killer1) : 0);
        std::vector<uint32_t> generated = listed_captures(Board.bb[current_record->turn ^ 1]);
        const std::vector<uint32_t> quiets = listed(quiets_by_history);
        generated.insert(generated.end(), quiets.begin(), quiets.end());

        const std::vector<Handed> seq = run_picker(PickMain);
        std::vector<std::string> killers;
        for (const Handed& h : seq)
            if (h.stage == StageKiller2 || h.stage == StageGenQuiets) killers.push_back(move_text(h.move));
        EXPECT_EQ(killers, row.from_killer_stages);
        // Each generated move exactly once, whichever stage hands it out.
        std::vector<int> handed;
        for (const Handed& h : seq) handed.push_back(h.move);
        std::vector<int> expected;
        for (uint32_t e : generated) expected.push_back(static_cast<int>(e & 0xFFFF));
        std::sort(handed.begin(), handed.end());
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(handed, expected);
    }
}

TEST_F(Picker, Losing_Captures_Come_Last_After_Every_Quiet_Move_In_Generator_Score_Order) {
    // Nf3xe5 (defended by d6) and Qd1xd5 (defended by e6) both lose material;
    // the knight capture scores 16, the queen capture 12.
    load("4k3/8/3pp3/3pp3/8/5N2/8/3QK3 w - - 0 1");
    ASSERT_EQ(see_not_losing(move_of("f3e5")), 0);
    ASSERT_EQ(see_not_losing(move_of("d1d5")), 0);
    const std::vector<Handed> seq = run_picker(PickMain);
    const size_t quiet_count = listed(quiets_by_history).size();
    ASSERT_EQ(seq.size(), quiet_count + 2);
    for (size_t i = 0; i < quiet_count; i++) EXPECT_EQ(seq[i].stage, StageQuiets) << move_text(seq[i].move);
    EXPECT_EQ(move_text(seq[quiet_count].move), "f3e5");
    EXPECT_EQ(move_text(seq[quiet_count + 1].move), "d1d5");
    EXPECT_EQ(seq[quiet_count].stage, StageBadCaptures);
    EXPECT_EQ(seq[quiet_count + 1].stage, StageBadCaptures);
}

TEST_F(Picker, Good_And_Bad_Captures_Are_Split_In_Place_Before_The_First_Good_One) {
    // Positions with good and bad captures side by side: after the first call
    // the bad ones lie before the picker's quiet-move start, the good ones from
    // there on.
    const char* const fens[] = {
        "rn2k2r/pp2pp1p/b5p1/3p4/4P3/2N5/PPPB1PPP/R2QKB1R w KQkq - 0 1",
        "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
        "4k3/8/3pp3/3pp3/8/5N2/8/3QK3 w - - 0 1",
    };
    for (const char* fen : fens) {
        SCOPED_TRACE(fen);
        load(fen);
        std::vector<uint32_t> captures = listed_captures(Board.bb[current_record->turn ^ 1]);
        size_t good = 0;
        for (uint32_t e : captures) good += see_not_losing(e & 0xFFFF) ? 1 : 0;
        MovePicker picker = start_picker(PickMain);
        const int first = next_move(picker);
        ASSERT_EQ(picker.quiets - current_record->moves, static_cast<ptrdiff_t>(captures.size() - good));
        for (const uint32_t* p = current_record->moves; p < picker.quiets; p++)
            EXPECT_EQ(see_not_losing(*p & 0xFFFF), 0) << move_text(*p & 0xFFFF) << " lies among the bad captures";
        if (good == 0) {
            // Nothing to hand out from the good segment: the first call went
            // on to the quiet moves, which start where the bad captures end.
            EXPECT_EQ(picker.stage, StageQuiets);
            continue;
        }
        const uint32_t* const end = current_record->moves + captures.size();
        EXPECT_EQ(*end, 0u);
        for (const uint32_t* p = picker.quiets; p < end; p++)
            EXPECT_NE(see_not_losing(*p & 0xFFFF), 0) << move_text(*p & 0xFFFF) << " lies among the good captures";
        std::vector<uint32_t> split(static_cast<const uint32_t*>(current_record->moves), end);
        std::sort(split.begin(), split.end());
        std::sort(captures.begin(), captures.end());
        EXPECT_EQ(split, captures) << "the split is not a rearrangement of the generated captures";
        EXPECT_EQ(picker.stage, StageGoodCaptures);
        EXPECT_EQ(first, static_cast<int>(*picker.quiets & 0xFFFF)) << "the best good capture first";
        EXPECT_EQ(picker.next, picker.quiets + 1);
    }
}

TEST_F(Picker, In_Check_Entry_Hands_Out_The_Evasions_Best_First_And_Nothing_Else) {
    const char* const fens[] = {
        "4k3/8/8/8/8/8/3q4/R3K2R w KQ - 0 1",
        "rnb1kbnr/pppp1ppp/8/4p3/5PPq/8/PPPPP2P/RNBQKBNR w KQkq - 1 3",
        "4k3/8/8/8/1b6/8/2N5/R3K3 w Q - 0 1",
    };
    for (const char* fen : fens) {
        SCOPED_TRACE(fen);
        load(fen, move_of("a1a2"), move_of("h2h3"));
        ASSERT_TRUE(side_in_check());
        const std::vector<Handed> seq = run_picker(PickEvasions);
        std::vector<int> moves;
        for (const Handed& h : seq) {
            moves.push_back(h.move);
            EXPECT_EQ(h.stage, StageEvasions);
        }
        EXPECT_EQ(moves, best_first(listed(gen_evasions)));
    }
}

TEST_F(Picker, Futile_Entry_Hands_Out_Target_Captures_Then_Checks) {
    // Targets: the rook on d5 only.  Both captures of it come out, the losing
    // Qxd5 too (no exchange test here); then the checks, among them the
    // capture of the f7 pawn that was left out of the targets.
    load("4k3/5p2/8/3r3Q/8/2N5/8/6K1 w - - 0 1");
    const Bitboard targets = bit(D5);
    const std::vector<Handed> seq = run_picker(PickFutility, targets);
    EXPECT_EQ(texts(seq), (std::vector<std::string>{"c3d5", "h5d5", "h5f7", "h5h8", "h5e5", "h5e2"}));
    ASSERT_EQ(seq.size(), 6u);
    for (int i = 0; i < 2; i++) EXPECT_EQ(seq[i].stage, StageTargets);
    for (int i = 2; i < 6; i++) EXPECT_EQ(seq[i].stage, StageChecks);

    // The same stages against the generators on a busier position.
    const char* fen = "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1";
    load(fen, move_of("a1b1"));
    const Bitboard wide = Board.bb[Black] & ~Board.bb[BlackPawn];
    const std::vector<uint32_t> captures = listed_captures(wide);
    const std::vector<uint32_t> checks = listed_checks(Board.bb[Black] ^ wide);
    const std::vector<Handed> busy = run_picker(PickFutility, wide);
    EXPECT_EQ(moves_in(busy, {StageTargets}), best_first(captures));
    EXPECT_EQ(moves_in(busy, {StageChecks}), best_first(checks));
    EXPECT_EQ(busy.size(), captures.size() + checks.size()) << "no killer and no quiet move in this mode";
}

TEST_F(Picker, List_Picker_Hands_Out_The_Quiescence_And_Evasion_Lists_As_The_Staged_Picker_Does) {
    // Quiescence mode: the target captures, then the checks only when asked
    // for (the futility mode of the staged picker always asks); evasions: the
    // same list as the staged picker's evasion mode.
    const struct {
        const char* fen;
        bool black_pawns_dropped;  // targets: Black's pieces without its pawns, else all of them
    } rows[] = {
        {"4k3/5p2/8/3r3Q/8/2N5/8/6K1 w - - 0 1", false},
        {"r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1", true},
        {"r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1", false},
        {"4k3/8/8/8/8/8/3q4/R3K2R w KQ - 0 1", false},
        {"rnb1kbnr/pppp1ppp/8/4p3/5PPq/8/PPPPP2P/RNBQKBNR w KQkq - 1 3", false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.fen);
        load(row.fen);
        std::vector<int> staged;
        if (side_in_check()) {
            for (const Handed& h : run_picker(PickEvasions)) staged.push_back(h.move);
            ListPicker evasions = start_evasion_picker();
            std::vector<int> listed_evasions;
            for (int m; (m = next_move(evasions));) listed_evasions.push_back(m);
            EXPECT_EQ(listed_evasions, staged);
            EXPECT_EQ(next_move(evasions), 0);
            continue;
        }
        const Bitboard targets = Board.bb[Black] & ~(row.black_pawns_dropped ? Board.bb[BlackPawn] : 0);
        const std::vector<Handed> futile = run_picker(PickFutility, targets);
        for (const bool checks : {true, false}) {
            SCOPED_TRACE(checks ? "with checks" : "captures only");
            ListPicker picker = start_quiescence_picker(targets, checks);
            std::vector<Handed> seq;
            for (int m; (m = next_move(picker));)
                seq.push_back({m, picking_checks(picker) ? StageChecks : StageTargets});
            EXPECT_EQ(next_move(picker), 0);
            std::vector<Handed> expected;
            for (const Handed& h : futile)
                if (checks || h.stage == StageTargets) expected.push_back(h);
            ASSERT_EQ(seq.size(), expected.size());
            for (size_t i = 0; i < seq.size(); i++) {
                EXPECT_EQ(seq[i].move, expected[i].move) << "at " << i;
                EXPECT_EQ(seq[i].stage, expected[i].stage) << move_text(seq[i].move);
            }
        }
    }
}

TEST_F(Picker, Every_Pseudo_Legal_Move_Comes_Out_Once_In_Stage_Order_Over_Random_Play) {
    // Random legal games from a fixed seed; at every position not in check the
    // picker, given killers from the position before (often stale), hands out
    // each generated move once, killers only from their stages, and each
    // stage best first.
    std::mt19937 rng(20240611);
    Move legal[LegalListSize];
    int positions = 0;
    for (int game = 0; game < 12; game++) {
        setup_position(StartFen);
        int killers[2] = {0, 0};
        for (int ply = 0; ply < 80; ply++) {
            const int n = gen_legal(legal);
            if (n == 0 || current_record->fifty > 100) break;
            evaluate();
            if (!side_in_check()) {
                positions++;
                current_record->killer[0] = static_cast<uint16_t>(killers[0]);
                current_record->killer[1] = static_cast<uint16_t>(killers[1]);
                const std::vector<uint32_t> captures = listed_captures(Board.bb[current_record->turn ^ 1]);
                const std::vector<uint32_t> quiets = listed(quiets_by_history);
                const std::vector<Handed> seq = run_picker(PickMain);

                std::vector<int> generated, handed, from_killers;
                for (uint32_t e : captures) generated.push_back(static_cast<int>(e & 0xFFFF));
                for (uint32_t e : quiets) generated.push_back(static_cast<int>(e & 0xFFFF));
                for (const Handed& h : seq) {
                    if (h.stage == StageKiller2 || h.stage == StageGenQuiets) {
                        from_killers.push_back(h.move);
                        EXPECT_TRUE(h.move == killers[0] || h.move == killers[1]);
                        EXPECT_EQ(Board.square[move_to(h.move)], 0);
                    }
                    handed.push_back(h.move);
                }
                // A killer that was not generated (castling over an attacked
                // destination) is the only extra a killer stage may add.
                for (int k : from_killers)
                    if (std::find(generated.begin(), generated.end(), k) == generated.end()) generated.push_back(k);
                std::sort(generated.begin(), generated.end());
                std::sort(handed.begin(), handed.end());
                EXPECT_EQ(handed, generated) << "position " << positions;

                // Good captures, quiet moves and bad captures each best first.
                std::map<int, uint32_t> entry;
                for (uint32_t e : captures) entry[e & 0xFFFF] = e;
                for (uint32_t e : quiets) entry[e & 0xFFFF] = e;
                for (int stage : {StageGoodCaptures, StageQuiets, StageBadCaptures}) {
                    const std::vector<int> part = moves_in(seq, {stage});
                    for (size_t i = 1; i < part.size(); i++)
                        EXPECT_GT(static_cast<int32_t>(entry[part[i - 1]]), static_cast<int32_t>(entry[part[i]]))
                            << "stage " << stage << " position " << positions;
                    for (int m : part) {
                        if (stage == StageGoodCaptures) {
                            EXPECT_NE(see_not_losing(m), 0);
                        } else if (stage == StageBadCaptures) {
                            EXPECT_EQ(see_not_losing(m), 0);
                        }
                    }
                }
                // The next position's killers: a quiet move of this one.
                if (!quiets.empty()) {
                    killers[1] = killers[0];
                    killers[0] = static_cast<int>(quiets[rng() % quiets.size()] & 0xFFFF);
                }
            }
            const int m = legal[rng() % n];
            do_move(m);
            // Keep the game on record 0, as the position command does.
            PositionStack[0] = *current_record;
            current_record = PositionStack;
        }
    }
    EXPECT_GT(positions, 500);
}
