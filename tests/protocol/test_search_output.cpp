// What the interface sees of a search through the real binary: mate scores
// counted in moves, MultiPV blocks under every kind of search, and nothing
// from stop and ponderhit while no search runs.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "board/board.h"
#include "movegen/movegen.h"
#include "protocol/protocol.h"
#include "uci_session.h"

using namespace uci_session;

namespace {

const char* const StartPosition = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";
const char* const Middlegame = "r1b2rk1/2qnppbp/2np2p1/ppp5/3PP3/P1P1BN1P/1PBN1PP1/R2Q1RK1 b - - 0 12";
// Only a2a3 and a2a4 are legal.
const char* const TwoMoves = "7k/8/8/8/8/8/P4q2/7K w - - 0 1";

// A score as one comparable number: mates beyond every centipawn score,
// sooner mates higher.
int comparable(const std::string& kind, int number) {
    if (kind == "cp") return number;
    return number > 0 ? 100000 - number : -100000 - number;
}

// True when the side to move is checkmated after the moves from fen.
bool ends_in_mate(const char* fen, const std::vector<std::string>& moves) {
    if (setup_position(fen) != nullptr) return false;
    for (const std::string& mv : moves) do_move(move_from_text(mv.c_str()));
    Move legal[LegalListSize];
    const bool mate = gen_legal(legal) == 0 && king_attacked(current_record->turn);
    setup_position(StartFen);
    return mate;
}

// The report that a command given while idle prints, up to the readyok that
// follows it.
std::vector<std::string> idle_reply(EngineProcess& e, const std::string& command) {
    send_raw(e, command + "\nisready\n");
    std::vector<std::string> lines = read_until(e, "readyok", ReplyTimeoutMs);
    EXPECT_FALSE(lines.empty());
    if (!lines.empty() && lines.back() == "readyok") lines.pop_back();
    return lines;
}

class SearchOutput : public BothBuilds {};

}  // namespace

TEST_P(SearchOutput, Mate_Scores_Count_Moves_For_The_Winner_And_The_Loser) {
    const struct {
        const char* fen;
        const char* score;
        const char* bestmove;
    } cases[] = {
        {"6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1", "mate 1", "bestmove a1a8"},
        {"6k1/pp4p1/2p5/2bp4/8/P5Pb/1P3rrP/2BRRN1K b - - 0 1", "mate 2", "bestmove g2g1 ponder h1g1"},
        {"r5rk/5p1p/5R2/4B3/8/8/7P/7K w - - 0 1", "mate 3", "bestmove f6a6 ponder f7f6"},
        // Every move allows the mate in one.
        {"7k/8/5K2/8/8/8/8/6Q1 b - - 0 1", "mate -1", "bestmove h8h7 ponder g1g7"},
        // f7f6 holds out a move longer than g8g7.
        {"r5rk/5p1p/R7/4B3/8/8/7P/7K b - - 0 1", "mate -2", "bestmove f7f6 ponder e5f6"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fen);
        EngineProcess e;
        ASSERT_TRUE(start_quiet(e, binary));
        const std::vector<std::string> lines = search(e, position_line(c.fen) + "go depth 8\n");
        ASSERT_GE(lines.size(), 3u);
        EXPECT_EQ(lines.back(), c.bestmove);
        std::smatch m;
        int pv_lines = 0;
        for (const std::string& l : lines) {
            if (!std::regex_match(l, m, pv_line())) continue;
            SCOPED_TRACE(l);
            pv_lines++;
            EXPECT_EQ(m[3].str() + " " + m[4].str(), c.score);
            // The variation plays the mate out: 2n - 1 plies for the winner, 2n for the loser.
            const int n = std::stoi(m[4].str());
            const std::vector<std::string> pv = words(m[7].str());
            EXPECT_EQ(static_cast<int>(pv.size()), n > 0 ? 2 * n - 1 : -2 * n);
            EXPECT_TRUE(ends_in_mate(c.fen, pv));
        }
        EXPECT_EQ(pv_lines, 3);
        EXPECT_EQ(quit_and_wait(e), 0);
    }
}

// Scores are from the side to move's point of view: positive for the side
// that is a queen up when it is to move, negative when its opponent is.
TEST_P(SearchOutput, A_Centipawn_Score_Has_The_Sign_Of_The_Side_To_Move) {
    const struct {
        const char* fen;
        bool ahead;  // the side to move is the one with the queen
    } cases[] = {
        {"4k3/pppp4/8/8/8/8/PPPP4/3QK3 w - - 0 1", true},
        {"4k3/pppp4/8/8/8/8/PPPP4/3QK3 b - - 0 1", false},
        {"3qk3/pppp4/8/8/8/8/PPPP4/4K3 b - - 0 1", true},
        {"3qk3/pppp4/8/8/8/8/PPPP4/4K3 w - - 0 1", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fen);
        EngineProcess e;
        ASSERT_TRUE(start_quiet(e, binary));
        const std::vector<std::string> lines = search(e, position_line(c.fen) + "go depth 7\n");
        int checked = 0;
        for (const std::string& l : lines) {
            std::smatch m;
            if (!std::regex_match(l, m, pv_line())) continue;
            SCOPED_TRACE(l);
            checked++;
            ASSERT_EQ(m[3].str(), "cp");
            const int score = std::stoi(m[4].str());
            if (c.ahead)
                EXPECT_GT(score, 500);
            else
                EXPECT_LT(score, -500);
        }
        EXPECT_GE(checked, 2);
        EXPECT_EQ(quit_and_wait(e), 0);
    }
}

// Checks the MultiPV output of one search (its lines up to and including the
// bestmove) and returns the depths of its blocks.  A block is lines multipv 1
// to n, all of the depth searched, best first, with legal variations that
// begin with distinct moves; it comes when an iteration is complete and when
// a root move enters the shown lines.  The first line of the last block (or a
// single multipv 1 line of the best move just before the report) begins with
// the best move.
std::vector<int> check_multipv_blocks(const std::vector<std::string>& lines, const char* fen, int n) {
    std::vector<int> depths;
    int depth = 0;
    std::string head;  // the first move of the last first line
    std::smatch m;
    for (size_t i = 0; i < lines.size();) {
        if (std::regex_match(lines[i], m, depth_line())) {
            depth = std::stoi(m[1].str());
            i++;
            continue;
        }
        if (!std::regex_match(lines[i], m, multipv_line())) {
            EXPECT_TRUE(std::regex_match(lines[i], nodes_line()) || starts_with(lines[i], "bestmove")) << lines[i];
            i++;
            continue;
        }
        SCOPED_TRACE("block at line " + std::to_string(i));
        // The line of the best move alone, right before the report.
        const bool alone = i + 1 < lines.size() && std::regex_match(lines[i + 1], nodes_line());
        const int count = alone ? 1 : n;
        std::vector<std::string> first_moves;
        int previous_score = 1 << 30;
        const int block_depth = std::stoi(m[2].str());
        EXPECT_GE(block_depth, 1);
        for (int k = 1; k <= count; k++, i++) {
            if (i >= lines.size() || !std::regex_match(lines[i], m, multipv_line())) {
                ADD_FAILURE() << "a block of " << n << " lines is cut short:\n" << joined(lines);
                return depths;
            }
            SCOPED_TRACE(lines[i]);
            EXPECT_EQ(std::stoi(m[1].str()), k);
            EXPECT_EQ(std::stoi(m[2].str()), block_depth) << "every line of a block is of its depth";
            if (!alone) {
                EXPECT_EQ(block_depth, depth) << "a block belongs to the depth being searched";
            }
            const int score = comparable(m[3].str(), std::stoi(m[4].str()));
            EXPECT_LE(score, previous_score);
            previous_score = score;
            const std::vector<std::string> pv = words(m[6].str());
            EXPECT_EQ(illegal_move_in(fen, pv), "");
            for (const std::string& f : first_moves) EXPECT_NE(f, pv[0]);
            first_moves.push_back(pv[0]);
        }
        if (!alone) {
            depths.push_back(block_depth);
            if (i < lines.size() && std::regex_match(lines[i], m, multipv_line())) {
                EXPECT_EQ(m[1].str(), "1") << "no more than " << n << " lines in a block";
            }
        }
        head = first_moves[0];
    }
    std::smatch best;
    if (lines.empty() || !std::regex_match(lines.back(), best, bestmove_line())) {
        ADD_FAILURE() << "no report:\n" << joined(lines);
        return depths;
    }
    EXPECT_EQ(best[1].str(), head) << "the report plays the head of the last first line";
    return depths;
}

TEST_P(SearchOutput, MultiPV_Shows_Blocks_Of_The_Best_Lines_With_Legal_Variations) {
    const struct {
        const char* fen;
        int lines;  // lines per block
    } cases[] = {{StartPosition, 3}, {Middlegame, 3}, {TwoMoves, 2}};
    for (const auto& c : cases)
        for (const bool warm : {false, true}) {
            SCOPED_TRACE(std::string(c.fen) + (warm ? ", after a search of one line" : ""));
            EngineProcess e;
            ASSERT_TRUE(start_quiet(e, binary));
            if (warm) search(e, position_line(c.fen) + "go depth 9\n");
            send_raw(e, position_line(c.fen) + "setoption name MultiPV value 3\ngo infinite\n");
            std::vector<std::string> lines = read_until(e, "info depth 7", ReplyTimeoutMs);
            ASSERT_FALSE(lines.empty());
            ASSERT_EQ(lines.back(), "info depth 7") << joined(lines);
            const std::vector<std::string> report = search(e, "stop\n");
            lines.insert(lines.end(), report.begin(), report.end());
            const std::vector<int> depths = check_multipv_blocks(lines, c.fen, c.lines);
            // Every completed iteration ends with a block of its depth.
            for (int d = 1; d <= 6; d++)
                EXPECT_NE(std::find(depths.begin(), depths.end(), d), depths.end()) << "no block of depth " << d;
            EXPECT_EQ(quit_and_wait(e), 0);
        }
}

TEST_P(SearchOutput, MultiPV_Applies_To_Every_Search) {
    for (const char* go : {"go movetime 1500", "go depth 7", "go wtime 3000 btime 3000", "go nodes 200000"}) {
        SCOPED_TRACE(go);
        EngineProcess e;
        ASSERT_TRUE(start_quiet(e, binary));
        const std::vector<std::string> lines =
            search(e, position_line(Middlegame) + "setoption name MultiPV value 3\n" + go + "\n");
        EXPECT_FALSE(any_starts_with(lines, "info depth 6 seldepth")) << "no single lines:\n" << joined(lines);
        EXPECT_FALSE(check_multipv_blocks(lines, Middlegame, 3).empty()) << joined(lines);
        // The option stays for the next search, an infinite one too.
        send_raw(e, "go infinite\n");
        std::vector<std::string> more = read_until(e, "info multipv 3", ReplyTimeoutMs);
        ASSERT_FALSE(more.empty());
        EXPECT_TRUE(starts_with(more.back(), "info multipv 3")) << joined(more);
        more = search(e, "stop\n");
        EXPECT_TRUE(starts_with(more.back(), "bestmove"));
        EXPECT_EQ(quit_and_wait(e), 0);
    }
}

// MultiPV set during an analysis or a ponder search takes effect from the
// next iteration, without a report: a block of three lines, then single
// lines again, and the one bestmove only when asked for.  The tables are
// warm from an earlier search of the position.
TEST_P(SearchOutput, MultiPV_Set_During_An_Analysis_Applies_From_The_Next_Iteration_Without_A_Report) {
    for (const char* go : {"go infinite", "go ponder wtime 60000 btime 60000"}) {
        SCOPED_TRACE(go);
        EngineProcess e;
        ASSERT_TRUE(start_quiet(e, binary));
        search(e, position_line(Middlegame) + "go depth 8\n");
        send_raw(e, std::string(go) + "\n");
        std::vector<std::string> lines = read_until(e, "info depth 6 seldepth", ReplyTimeoutMs);
        ASSERT_FALSE(lines.empty());
        ASSERT_TRUE(starts_with(lines.back(), "info depth 6 seldepth")) << joined(lines);
        send_line(e, "setoption name MultiPV value 3");
        std::vector<std::string> more = read_until(e, "info multipv 3", ReplyTimeoutMs);
        lines.insert(lines.end(), more.begin(), more.end());
        ASSERT_TRUE(starts_with(lines.back(), "info multipv 3")) << joined(lines);
        send_line(e, "setoption name MultiPV value 1");
        // The block of that iteration may still be coming; then single lines.
        more = read_until(e, "info depth", ReplyTimeoutMs);
        lines.insert(lines.end(), more.begin(), more.end());
        std::smatch m;
        do {
            more = read_until(e, "info depth", ReplyTimeoutMs);
            ASSERT_FALSE(more.empty());
            lines.insert(lines.end(), more.begin(), more.end());
        } while (!std::regex_match(lines.back(), m, pv_line()));
        EXPECT_FALSE(any_starts_with(lines, "bestmove")) << joined(lines);
        EXPECT_FALSE(any_starts_with(lines, "info string")) << joined(lines);
        const std::vector<std::string> report = search(e, "stop\n");
        lines.insert(lines.end(), report.begin(), report.end());
        ASSERT_TRUE(std::regex_match(lines.back(), bestmove_line())) << joined(report);
        int reports = 0;
        for (const std::string& l : lines) {
            reports += starts_with(l, "bestmove") ? 1 : 0;
            if (std::regex_match(l, m, multipv_line())) {
                EXPECT_EQ(illegal_move_in(Middlegame, words(m[6].str())), "") << l;
            }
        }
        EXPECT_EQ(reports, 1);
        EXPECT_EQ(quit_and_wait(e), 0);
    }
}

// A search with an end of its own keeps its count of lines and ends by
// itself; the new count applies from the next go.
TEST_P(SearchOutput, MultiPV_Set_During_A_Search_With_An_End_Of_Its_Own_Applies_From_The_Next_Go) {
    EngineProcess e;
    ASSERT_TRUE(start_quiet(e, binary));
    const std::vector<std::string> lines =
        search(e, position_line(Middlegame) + "go depth 9\nsetoption name MultiPV value 3\n");
    EXPECT_TRUE(any_starts_with(lines, "info string option MultiPV applies when the search ends")) << joined(lines);
    EXPECT_TRUE(any_starts_with(lines, "info depth 9 seldepth")) << joined(lines);
    EXPECT_FALSE(any_starts_with(lines, "info multipv")) << joined(lines);
    const std::vector<std::string> next = search(e, "go depth 6\n");
    EXPECT_FALSE(check_multipv_blocks(next, Middlegame, 3).empty()) << joined(next);
    EXPECT_EQ(quit_and_wait(e), 0);
}

// One bestmove per go: once a search has given its report, and before any
// search, stop and ponderhit (which some interfaces send after every
// bestmove) print nothing.
TEST_P(SearchOutput, Stop_Or_Ponderhit_While_Idle_Print_Nothing) {
    const struct {
        const char* before;  // commands before the idle ones
        const char* what;
    } cases[] = {
        {"", "before any search"},
        {"go depth 5\n", "after a search to a depth"},
        {"go movetime 200\n", "after a search with a move time"},
        {"go depth 5\nposition startpos moves e2e4\n", "after a search and a new position"},
        {"go infinite\nstop\n", "after an infinite search ended by stop"},
        {"bench\n", "after the benchmark"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EngineProcess e;
        ASSERT_TRUE(start_quiet(e, binary));
        send_raw(e, std::string(c.before) + "isready\n");
        std::vector<std::string> lines = read_until(e, "readyok", ReplyTimeoutMs);
        ASSERT_FALSE(lines.empty());
        ASSERT_EQ(lines.back(), "readyok");
        // isready is answered during a search or the benchmark; its report
        // or summary may come after.
        const std::string before = c.before;
        if (before.find("go") != std::string::npos && !any_starts_with(lines, "bestmove"))
            lines = read_until(e, "bestmove", ReplyTimeoutMs);
        if (before.find("bench") != std::string::npos && !any_starts_with(lines, "nodes = "))
            lines = read_until(e, "nodes = ", ReplyTimeoutMs);
        for (const char* command : {"stop", "ponderhit", "stop"})
            EXPECT_TRUE(idle_reply(e, command).empty()) << command;
        EXPECT_EQ(quit_and_wait(e), 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Builds, SearchOutput, testing::ValuesIn(builds_under_test()), build_name);
