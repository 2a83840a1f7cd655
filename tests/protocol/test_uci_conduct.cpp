// What chess interfaces and tournament managers rely on, through the real
// binary of both word sizes: searchmoves, go mate, the time, speed and table
// figures of every score line, the line of the best move before every
// bestmove, variations that stop at a draw by rule, Clear Hash repeating a
// fresh engine's search, and Move Overhead under a clock.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "board/board.h"
#include "movegen/movegen.h"
#include "protocol/protocol.h"
#include "search/search.h"
#include "search_test_util.h"
#include "uci_session.h"

using namespace uci_session;

namespace {

const char* const Middlegame = "2b1rrk1/2q1n1bp/3p2p1/1pnPpp2/p1p1P2N/P1P1BN1P/1PB1QPP1/3RR1K1 w - f6 0 21";
const char* const MateInTwo = "6k1/pp4p1/2p5/2bp4/8/P5Pb/1P3rrP/2BRRN1K b - - 0 1";
const char* const MateInThree = "r5rk/5p1p/5R2/4B3/8/8/7P/7K w - - 0 1";

// The principal variation of a line with a score, single or MultiPV.
std::vector<std::string> pv_of(const std::string& line) {
    std::smatch m;
    if (std::regex_match(line, m, pv_line())) return words(m[7].str());
    if (std::regex_match(line, m, multipv_line())) return words(m[6].str());
    return {};
}

bool has_score(const std::string& line) { return line.find(" score ") != std::string::npos; }

// The best move of the report that ends lines.
std::string best_of(const std::vector<std::string>& lines) {
    std::smatch m;
    if (lines.empty() || !std::regex_match(lines.back(), m, bestmove_line())) return "";
    return m[1].str();
}

class UciConduct : public BothBuilds {};

}  // namespace

TEST_P(UciConduct, Searchmoves_Restricts_The_Root_To_The_Legal_Moves_Given) {
    const struct {
        const char* go;
        std::set<std::string> allowed;
        const char* message;  // a line that must come, or nullptr
    } cases[] = {
        {"go depth 7 searchmoves e2e4", {"e2e4"}, nullptr},
        {"go searchmoves a2a3 h2h3 depth 7", {"a2a3", "h2h3"}, nullptr},
        {"go depth 6 searchmoves e2e4 e2e5 xyz d2d4",
         {"e2e4", "d2d4"},
         "info string searchmoves: not a legal move here, skipped: e2e5"},
        {"go wtime 60000 btime 60000 searchmoves g1f3", {"g1f3"}, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.go);
        EngineProcess e;
        ASSERT_TRUE(start_quiet(e, binary));
        const std::vector<std::string> lines = search(e, std::string("position startpos\n") + c.go + "\n");
        EXPECT_EQ(c.allowed.count(best_of(lines)), 1u) << joined(lines);
        for (const std::string& l : lines)
            if (has_score(l)) {
                EXPECT_EQ(c.allowed.count(pv_of(l).at(0)), 1u) << l;
            }
        if (c.message) {
            EXPECT_TRUE(any_starts_with(lines, c.message)) << joined(lines);
        }
        EXPECT_EQ(quit_and_wait(e), 0);
    }
}

// The root's table entries still name the best move of an earlier search of
// the position; under searchmoves every line shown begins with a move of the
// list all the same: single lines and MultiPV, with helper threads, in an
// analysis, and in the one-move answer of a timed search with a single move
// given.
TEST_P(UciConduct, Searchmoves_Lines_Begin_With_A_Listed_Move_After_An_Earlier_Search) {
    const struct {
        int threads, multipv;
        const char* go;
        std::set<std::string> allowed;
    } cases[] = {
        {1, 1, "go depth 8 searchmoves f2f3 g2g4", {"f2f3", "g2g4"}},
        {1, 2, "go depth 7 searchmoves f2f3 g2g4 b1a3", {"f2f3", "g2g4", "b1a3"}},
        {4, 1, "go depth 9 searchmoves f2f3 g2g4", {"f2f3", "g2g4"}},
        {4, 2, "go depth 8 searchmoves f2f3 g2g4 b1a3", {"f2f3", "g2g4", "b1a3"}},
        {1, 1, "go infinite searchmoves f2f3 g2g4", {"f2f3", "g2g4"}},
        {1, 1, "go wtime 1000 btime 1000 searchmoves g2g4", {"g2g4"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.threads) + " threads, MultiPV " + std::to_string(c.multipv) + ", " + c.go);
        EngineProcess e;
        ASSERT_TRUE(start_quiet(e, binary));
        send_line(e, "setoption name Threads value " + std::to_string(c.threads));
        const std::vector<std::string> earlier = search(e, "position startpos\ngo depth 12\n");
        ASSERT_EQ(c.allowed.count(best_of(earlier)), 0u) << "the earlier best move is left out:\n" << joined(earlier);
        send_line(e, "setoption name MultiPV value " + std::to_string(c.multipv));
        std::vector<std::string> lines;
        if (std::string(c.go).find("infinite") != std::string::npos) {
            send_line(e, c.go);
            lines = read_until(e, "info depth 9", ReplyTimeoutMs);
            const std::vector<std::string> report = search(e, "stop\n");
            lines.insert(lines.end(), report.begin(), report.end());
        } else {
            lines = search(e, std::string(c.go) + "\n");
        }
        EXPECT_EQ(c.allowed.count(best_of(lines)), 1u) << joined(lines);
        int scored = 0;
        for (const std::string& l : lines)
            if (has_score(l)) {
                scored++;
                EXPECT_EQ(c.allowed.count(pv_of(l).at(0)), 1u) << l;
                EXPECT_EQ(illegal_move_in(StartFen, pv_of(l)), "") << l;
            }
        EXPECT_GE(scored, 1);
        EXPECT_EQ(quit_and_wait(e), 0);
    }
}

TEST_P(UciConduct, Searchmoves_Without_A_Legal_Move_Searches_Every_Move_And_Works_With_MultiPV) {
    EngineProcess e;
    ASSERT_TRUE(start_quiet(e, binary));
    std::vector<std::string> lines = search(e, "position startpos\ngo depth 3 searchmoves e2e5 e1e2\n");
    EXPECT_TRUE(any_starts_with(lines, "info string searchmoves: not a legal move here, skipped: e1e2"));
    EXPECT_EQ(illegal_move_in(StartFen, {best_of(lines)}), "");

    const std::set<std::string> allowed = {"b1c3", "g1f3", "e2e4"};
    lines = search(e, "setoption name MultiPV value 2\ngo depth 6 searchmoves b1c3 g1f3 e2e4\n");
    int multipv_lines = 0;
    for (const std::string& l : lines)
        if (std::regex_match(l, multipv_line())) {
            multipv_lines++;
            EXPECT_EQ(allowed.count(pv_of(l).at(0)), 1u) << l;
            EXPECT_EQ(l.find("info multipv 3"), std::string::npos) << "two lines";
        }
    EXPECT_GE(multipv_lines, 12) << joined(lines);
    EXPECT_EQ(allowed.count(best_of(lines)), 1u);
    EXPECT_EQ(quit_and_wait(e), 0);
}

TEST_P(UciConduct, Go_Mate_Ends_On_A_Proven_Mate_Within_Its_Moves) {
    EngineProcess e;
    ASSERT_TRUE(start_quiet(e, binary));
    // A mate in two is found and played without a stop.
    std::vector<std::string> lines = search(e, position_line(MateInTwo) + "go mate 2\n");
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines.back(), "bestmove g2g1 ponder h1g1");
    std::smatch m;
    ASSERT_TRUE(std::regex_match(lines[lines.size() - 3], m, pv_line())) << joined(lines);
    EXPECT_EQ(m[3].str() + " " + m[4].str(), "mate 2");

    // A mate in three is no mate in one: the search runs through its depths
    // and waits for stop, or ends at another limit.
    send_raw(e, position_line(MateInThree) + "go mate 1\n");
    const std::vector<std::string> waiting = lines_within(e, 1000);
    EXPECT_FALSE(any_starts_with(waiting, "bestmove")) << joined(waiting);
    lines = search(e, "stop\n");
    EXPECT_EQ(best_of(lines), "f6a6");
    lines = search(e, "go mate 1 depth 7\n");
    ASSERT_GE(lines.size(), 3u);
    EXPECT_TRUE(starts_with(lines[lines.size() - 3], "info depth 7 seldepth")) << joined(lines);
    EXPECT_EQ(quit_and_wait(e), 0);
}

// The boundary on both sides: a mate in exactly N ends go mate N, one in
// N + 1 does not (the search then runs to its depth limit).
TEST_P(UciConduct, Go_Mate_Ends_On_A_Mate_In_N_But_Not_On_One_In_N_Plus_1) {
    const struct {
        const char* fen;
        int mate_in;
    } cases[] = {{MateInTwo, 2}, {MateInThree, 3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fen);
        EngineProcess e;
        ASSERT_TRUE(start_quiet(e, binary));
        for (const int n : {c.mate_in, c.mate_in - 1}) {
            SCOPED_TRACE("go mate " + std::to_string(n));
            // A fresh table for each, so that neither finds the other's mate.
            const std::vector<std::string> lines = search(e, "setoption name Clear Hash\n" + position_line(c.fen) +
                                                                 "go mate " + std::to_string(n) + " depth 9\n");
            ASSERT_GE(lines.size(), 3u);
            std::smatch m;
            ASSERT_TRUE(std::regex_match(lines[lines.size() - 3], m, pv_line())) << joined(lines);
            EXPECT_EQ(m[3].str() + " " + m[4].str(), "mate " + std::to_string(c.mate_in));
            const bool ran_to_the_limit = any_starts_with(lines, "info depth 9");
            EXPECT_EQ(ran_to_the_limit, n < c.mate_in) << joined(lines);
        }
        EXPECT_EQ(quit_and_wait(e), 0);
    }
}

TEST_P(UciConduct, Every_Score_Line_Carries_Time_Speed_And_Table_Use) {
    for (const char* setup : {"", "setoption name MultiPV value 3\n"}) {
        SCOPED_TRACE(setup);
        EngineProcess e;
        ASSERT_TRUE(start_quiet(e, binary));
        const std::vector<std::string> lines =
            search(e, std::string(setup) + position_line(Middlegame) + "go depth 10\n");
        long long last_time = 0, score_lines = 0;
        for (const std::string& l : lines) {
            if (!has_score(l)) continue;
            SCOPED_TRACE(l);
            score_lines++;
            const LineFigures f = line_figures(l);
            ASSERT_GE(f.time, 0) << "no time, nps and hashfull";
            EXPECT_GE(f.time, last_time);
            last_time = f.time;
            EXPECT_EQ(f.nps, f.nodes * 1000 / std::max(f.time, 1LL));
            EXPECT_GE(f.hashfull, 0);
            EXPECT_LE(f.hashfull, 1000);
        }
        EXPECT_GE(score_lines, 5);
        EXPECT_EQ(quit_and_wait(e), 0);
    }
}

// Before every bestmove the last line with a score begins with the best move:
// after a search too short for lines of its own, and when a new best move is
// found late in an iteration that the node limit then cuts off.
TEST_P(UciConduct, The_Last_Score_Line_Begins_With_The_Best_Move) {
    const struct {
        const char* fen;
        const char* go;
        bool new_best_move;  // the line before the last one begins with another move
    } cases[] = {
        {Middlegame, "go depth 3", false},
        {Middlegame, "go nodes 125000", true},
        {Middlegame, "go nodes 139000", true},
        {"6k1/pp4p1/2p5/2bp4/8/P5Pb/1P3r1P/2BRRNrK w - - 0 1", "go wtime 1000 btime 1000", false},
        {StartFen, "go depth 2 searchmoves h2h3", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.fen) + " " + c.go);
        EngineProcess e;
        ASSERT_TRUE(start_quiet(e, binary));
        // The same search again in the same process, with the tables and the
        // notes of the first one.
        for (const char* run : {"first", "repeated"}) {
            SCOPED_TRACE(run);
            const std::vector<std::string> lines = search(e, position_line(c.fen) + c.go + "\n");
            std::vector<std::string> scored;
            for (const std::string& l : lines)
                if (has_score(l)) scored.push_back(l);
            ASSERT_FALSE(scored.empty()) << joined(lines);
            EXPECT_EQ(pv_of(scored.back()).at(0), best_of(lines)) << joined(lines);
            EXPECT_EQ(illegal_move_in(c.fen, pv_of(scored.back())), "");
            if (c.new_best_move && std::string(run) == "first") {
                ASSERT_GE(scored.size(), 2u);
                EXPECT_NE(pv_of(scored[scored.size() - 2]).at(0), best_of(lines)) << joined(lines);
            }
        }
        EXPECT_EQ(quit_and_wait(e), 0);
    }
}

// A principal variation ends with the move that makes the game a draw by the
// fifty-move rule or by a repetition.
TEST_P(UciConduct, Lines_End_At_A_Draw_By_Rule) {
    // 94 reversible plies of the rooks and kings without a repetition (the
    // moves as the engine chooses them in its own generator order), then the
    // search: its lines reach the hundredth reversible ply at most.
    const std::string moves = fresh_quiet_moves("k7/8/8/3n4/8/8/8/KQR4R w - - 0 1", 94);
    ASSERT_FALSE(moves.empty());
    const std::string position = "position fen k7/8/8/3n4/8/8/8/KQR4R w - - 0 1 moves" + moves + "\n";
    setup_position(StartFen);

    EngineProcess e;
    ASSERT_TRUE(start_quiet(e, binary));
    const std::vector<std::string> lines = search(e, position + "go depth 9\n");
    int checked = 0;
    for (const std::string& l : lines) {
        if (!has_score(l)) continue;
        checked++;
        const std::vector<std::string> pv = pv_of(l);
        // The counter stands at 94; a capture of the knight starts it again.
        ASSERT_EQ(setup_position("k7/8/8/3n4/8/8/8/KQR4R w - - 0 1"), nullptr);
        for (const std::string& m : words(moves)) do_move(move_from_text(m.c_str()));
        for (size_t i = 0; i < pv.size(); i++) {
            EXPECT_LT(current_record->fifty, 100) << "the line goes on after the fifty-move draw: " << l;
            EXPECT_FALSE(i > 0 && is_draw_by_rule()) << "the line goes on after a repetition: " << l;
            do_move(move_from_text(pv[i].c_str()));
        }
    }
    setup_position(StartFen);
    EXPECT_GE(checked, 4);
    EXPECT_EQ(quit_and_wait(e), 0);
}

TEST_P(UciConduct, Clear_Hash_Repeats_A_Fresh_Engines_Search) {
    const std::string probe = position_line(Middlegame) + "go depth 9\n";
    EngineProcess fresh;
    ASSERT_TRUE(start_quiet(fresh, binary));
    const std::vector<std::string> expected = search(fresh, probe);
    EXPECT_EQ(quit_and_wait(fresh), 0);

    EngineProcess used;
    ASSERT_TRUE(start_quiet(used, binary));
    search(used, "position startpos moves e2e4 c7c5\ngo depth 9\n");
    search(used, probe);
    const std::vector<std::string> warm = search(used, probe);
    EXPECT_NE(report_nodes(warm), report_nodes(expected)) << "the tables of earlier searches change the next one";
    const std::vector<std::string> cleared = search(used, "setoption name Clear Hash\n" + probe);
    EXPECT_EQ(without_clock_figures(cleared), without_clock_figures(expected));
    EXPECT_EQ(quit_and_wait(used), 0);
}

TEST_P(UciConduct, Move_Overhead_Keeps_Its_Time_On_The_Clock) {
    // With one move to go the hard budget, a third of the clock less the
    // reserve, ends the search: 666 ms without overhead, 100 ms with 2400.
    const std::string go = position_line(Middlegame) + "go wtime 3000 btime 3000 movestogo 1\n";
    long long elapsed[2];
    for (int with : {0, 1}) {
        EngineProcess e;
        ASSERT_TRUE(start_quiet(e, binary));
        if (with) send_line(e, "setoption name Move Overhead value 2400");
        const long long t0 = monotonic_ms();
        const std::vector<std::string> lines = search(e, go);
        elapsed[with] = monotonic_ms() - t0;
        EXPECT_EQ(illegal_move_in(Middlegame, {best_of(lines)}), "");
        EXPECT_EQ(quit_and_wait(e), 0);
    }
    EXPECT_GE(elapsed[0], 333) << "half the hard budget is used at least";
    EXPECT_LT(elapsed[1], 300) << "the overhead is left on the clock";
}

INSTANTIATE_TEST_SUITE_P(Builds, UciConduct, testing::ValuesIn(builds_under_test()), build_name);
