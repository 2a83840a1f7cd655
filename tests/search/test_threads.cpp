// The multi-threaded search through the real binary of both word sizes, with
// four threads: legal moves and variations, mates found and scored as mates,
// prompt answers to stop and isready, node limits over all threads, and a
// clean end; and a session of every kind of search under ThreadSanitizer.
#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "uci_session.h"

using namespace uci_session;

namespace {

const char* const Middlegame = "2b1rrk1/2q1n1bp/3p2p1/1pnPpp2/p1p1P2N/P1P1BN1P/1PB1QPP1/3RR1K1 w - f6 0 21";
const char* const MateInTwo = "6k1/pp4p1/2p5/2bp4/8/P5Pb/1P3rrP/2BRRN1K b - - 0 1";
const char* const MateInThree = "r5rk/5p1p/5R2/4B3/8/8/7P/7K w - - 0 1";

// The report's moves and every variation legal in fen; returns the best move.
std::string check_search(const std::vector<std::string>& lines, const char* fen) {
    std::smatch m;
    for (const std::string& l : lines) {
        if (std::regex_match(l, m, pv_line())) {
            EXPECT_EQ(illegal_move_in(fen, words(m[7].str())), "") << l;
        } else if (std::regex_match(l, m, multipv_line())) {
            EXPECT_EQ(illegal_move_in(fen, words(m[6].str())), "") << l;
        }
    }
    if (lines.empty() || !std::regex_match(lines.back(), m, bestmove_line())) {
        ADD_FAILURE() << "no report:\n" << joined(lines);
        return "";
    }
    std::vector<std::string> played = {m[1].str()};
    if (m[2].matched) played.push_back(m[2].str());
    EXPECT_EQ(illegal_move_in(fen, played), "") << lines.back();
    return m[1].str();
}

class Threads : public BothBuilds {
  protected:
    bool start(EngineProcess& e) {
        if (!start_quiet(e, binary)) return false;
        send_line(e, "setoption name Threads value 4");
        return true;
    }
};

}  // namespace

TEST_P(Threads, Searches_Of_Every_Kind_Give_Legal_Moves_And_Variations) {
    const struct {
        const char* fen;
        const char* go;
    } cases[] = {
        {Middlegame, "go depth 9"},
        {StartFen, "go movetime 700"},
        {Middlegame, "go wtime 3000 btime 3000 winc 50 binc 50"},
        {"8/1P6/8/8/8/8/k7/4K3 w - - 0 1", "go depth 12"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.go);
        EngineProcess e;
        ASSERT_TRUE(start(e));
        check_search(search(e, position_line(c.fen) + c.go + "\n"), c.fen);
        // MultiPV runs beside the helpers.
        check_search(search(e, position_line(c.fen) + "setoption name MultiPV value 3\ngo depth 7\n"), c.fen);
        EXPECT_EQ(quit_and_wait(e), 0);
    }
}

TEST_P(Threads, Mates_Are_Found_And_Scored_As_Mates) {
    const struct {
        const char* fen;
        const char* score;
        const char* best;
    } cases[] = {{MateInTwo, "mate 2", "g2g1"}, {MateInThree, "mate 3", "f6a6"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fen);
        EngineProcess e;
        ASSERT_TRUE(start(e));
        const std::vector<std::string> lines = search(e, position_line(c.fen) + "go depth 10\n");
        EXPECT_EQ(check_search(lines, c.fen), c.best);
        std::smatch m;
        ASSERT_TRUE(std::regex_match(lines[lines.size() - 3], m, pv_line())) << joined(lines);
        EXPECT_EQ(m[3].str() + " " + m[4].str(), c.score);
        EXPECT_EQ(quit_and_wait(e), 0);
    }
}

TEST_P(Threads, Stop_And_Isready_Are_Answered_At_Once) {
    EngineProcess e;
    ASSERT_TRUE(start(e));
    send_raw(e, position_line(Middlegame) + "go infinite\n");
    lines_within(e, 500);
    long long t0 = monotonic_ms();
    send_line(e, "isready");
    const std::vector<std::string> ready = read_until(e, "readyok", ReplyTimeoutMs);
    EXPECT_LT(monotonic_ms() - t0, 1000);
    EXPECT_FALSE(any_starts_with(ready, "bestmove"));
    t0 = monotonic_ms();
    check_search(search(e, "stop\n"), Middlegame);
    EXPECT_LT(monotonic_ms() - t0, 1000);
    // Ponder, then ponderhit under a clock.
    send_raw(e, position_line(Middlegame) + "go ponder wtime 2000 btime 2000\n");
    EXPECT_FALSE(any_starts_with(lines_within(e, 400), "bestmove"));
    t0 = monotonic_ms();
    check_search(search(e, "ponderhit\n"), Middlegame);
    EXPECT_LT(monotonic_ms() - t0, 2000);
    EXPECT_EQ(quit_and_wait(e), 0);
}

TEST_P(Threads, The_Node_Limit_Counts_Every_Threads_Moves) {
    for (const long long limit : {20000LL, 300000LL}) {
        SCOPED_TRACE(limit);
        EngineProcess e;
        ASSERT_TRUE(start(e));
        const std::vector<std::string> lines =
            search(e, position_line(Middlegame) + "go nodes " + std::to_string(limit) + "\n");
        check_search(lines, Middlegame);
        const long long n = report_nodes(lines);
        EXPECT_GE(n, limit);
        // The helpers make their counts known as often as the main thread polls.
        EXPECT_LE(n, limit + 4 * 1000) << joined(lines);
        EXPECT_EQ(quit_and_wait(e), 0);
    }
}

namespace {

// With debug on, a report starts with a line per thread: its completed
// iterations and its moves.
struct ThreadLine {
    int iterations;
    long long nodes;
};
std::vector<ThreadLine> thread_lines(const std::vector<std::string>& lines) {
    static const std::regex r(R"(^info string thread (\d+) iterations (\d+) nodes (\d+)$)");
    std::vector<ThreadLine> out;
    std::smatch m;
    for (const std::string& l : lines)
        if (std::regex_match(l, m, r)) {
            EXPECT_EQ(std::stoul(m[1].str()), out.size()) << l;
            out.push_back({std::stoi(m[2].str()), std::stoll(m[3].str())});
        }
    return out;
}

}  // namespace

// Every helper searches in every search, not only the first (each completes
// iterations of its own), and the node count of the report is the sum of
// every thread's own count: a thread left out of either shows.  Each search
// starts from cleared tables, so that it has work for all.
TEST_P(Threads, Every_Helper_Searches_In_Every_Search_And_Every_Count_Is_In_The_Total) {
    EngineProcess e;
    ASSERT_TRUE(start(e));
    send_line(e, "debug on");
    const char* const searches[] = {"go depth 12", "go nodes 600000", "go depth 12", "go infinite"};
    for (int k = 0; k < 4; k++) {
        SCOPED_TRACE(std::to_string(k + 1) + ": " + searches[k]);
        send_line(e, "setoption name Clear Hash");
        std::vector<std::string> lines;
        if (k == 3) {
            send_raw(e, position_line(Middlegame) + searches[k] + "\n");
            lines = read_until(e, "info depth 11 seldepth", ReplyTimeoutMs);
            const std::vector<std::string> report = search(e, "stop\n");
            lines.insert(lines.end(), report.begin(), report.end());
        } else {
            lines = search(e, position_line(k == 1 ? StartFen : Middlegame) + searches[k] + "\n");
        }
        check_search(lines, k == 1 ? StartFen : Middlegame);
        const std::vector<ThreadLine> threads = thread_lines(lines);
        ASSERT_EQ(threads.size(), 4u) << joined(lines);
        long long sum = 0;
        for (size_t t = 0; t < threads.size(); t++) {
            EXPECT_GE(threads[t].iterations, 1) << "thread " << t << " did not search:\n" << joined(lines);
            sum += threads[t].nodes;
        }
        EXPECT_EQ(sum, report_nodes(lines)) << joined(lines);
    }
    // A timed search with a single legal move answers without the helpers:
    // no count of theirs from the searches before.
    const std::vector<std::string> lines =
        search(e, position_line("6k1/pp4p1/2p5/2bp4/8/P5Pb/1P3r1P/2BRRNrK w - - 0 1") + "go wtime 1000 btime 1000\n");
    const std::vector<ThreadLine> threads = thread_lines(lines);
    ASSERT_EQ(threads.size(), 4u) << joined(lines);
    for (size_t t = 1; t < threads.size(); t++) EXPECT_EQ(threads[t].nodes, 0) << joined(lines);
    EXPECT_EQ(threads[0].nodes, report_nodes(lines));
    EXPECT_LT(report_nodes(lines), 1000) << joined(lines);
    // One thread: its own line, its count the total.
    const std::vector<std::string> single =
        search(e, "setoption name Threads value 1\n" + position_line(Middlegame) + "go depth 9\n");
    const std::vector<ThreadLine> main_only = thread_lines(single);
    ASSERT_EQ(main_only.size(), 1u) << joined(single);
    EXPECT_GE(main_only[0].iterations, 1);
    EXPECT_EQ(main_only[0].nodes, report_nodes(single));
    EXPECT_EQ(quit_and_wait(e), 0);
}

TEST_P(Threads, Quit_During_A_Search_Reports_And_Ends_With_Status_0) {
    EngineProcess e;
    ASSERT_TRUE(start(e));
    send_raw(e, position_line(Middlegame) + "go infinite\n");
    lines_within(e, 300);
    const long long t0 = monotonic_ms();
    send_line(e, "quit");
    const std::vector<std::string> rest = split_lines(read_all(e, ReplyTimeoutMs));
    EXPECT_EQ(wait_exit(e, ReplyTimeoutMs), 0);
    EXPECT_LT(monotonic_ms() - t0, 2000);
    check_search(rest, Middlegame);
}

TEST_P(Threads, One_Thread_Searches_Exactly_As_Before_After_More_Threads) {
    EngineProcess single, changed;
    ASSERT_TRUE(start_quiet(single, binary));
    ASSERT_TRUE(start(changed));
    const std::vector<std::string> expected = search(single, position_line(Middlegame) + "go depth 9\n");
    send_line(changed, "setoption name Threads value 1");
    const std::vector<std::string> lines =
        search(changed, "setoption name Clear Hash\n" + position_line(Middlegame) + "go depth 9\n");
    EXPECT_EQ(without_clock_figures(lines), without_clock_figures(expected));
    EXPECT_EQ(quit_and_wait(single), 0);
    EXPECT_EQ(quit_and_wait(changed), 0);
}

INSTANTIATE_TEST_SUITE_P(Builds, Threads, testing::ValuesIn(builds_under_test()), build_name);

#if BRISEL_CROSS_TESTS
// A session of every kind of search with several threads, through the
// ThreadSanitizer build: clean means no report at all on standard error.
TEST(ThreadSanitizer, A_Session_Of_Every_Kind_Of_Search_Reports_Nothing) {
    REQUIRE_CONFIGURED(BRISEL_TSAN_BINARY[0], "the ThreadSanitizer build (BRISEL_TSAN_BINARY)");
    const ErrorFile err("tsan");
    EngineProcess e;
    ASSERT_TRUE(start_under_thread_sanitizer(e, BRISEL_TSAN_BINARY, err));
    const std::string fen = Middlegame;
    const char* const steps[] = {
        "debug on\nsetoption name Threads value 4\nposition fen %s\ngo depth 7\n",
        "go infinite\n",  // stopped below
        "position startpos moves e2e4\ngo movetime 400\n",
        "go ponder wtime 3000 btime 3000\n",  // ponderhit below
        "setoption name MultiPV value 3\ngo depth 6\n",
        "setoption name MultiPV value 1\nsetoption name Hash value 8\nsetoption name Threads value 3\nucinewgame\n"
        "position fen %s\ngo nodes 200000\n",
        "setoption name Threads value 2\nsetoption name Clear Hash\ngo depth 6\n",
        "setoption name Threads value 8\nucinewgame\nposition fen %s\ngo movetime 500\n",
        "position startpos moves d2d4\ngo depth 9\n",
    };
    for (const char* step : steps) {
        SCOPED_TRACE(step);
        std::string text = step;
        const size_t at = text.find("%s");
        if (at != std::string::npos) text.replace(at, 2, fen);
        send_raw(e, text);
        if (text.find("infinite") != std::string::npos) {
            lines_within(e, 500);
            send_line(e, "stop");
        } else if (text.find("ponder ") != std::string::npos) {
            lines_within(e, 300);
            send_line(e, "ponderhit");
        }
        const std::vector<std::string> lines = read_until(e, "bestmove", ReplyTimeoutMs);
        ASSERT_FALSE(lines.empty());
        EXPECT_TRUE(starts_with(lines.back(), "bestmove")) << joined(lines);
    }
    // Options during a search with helpers wait for its end.
    send_raw(e, "setoption name Threads value 4\nposition fen " + fen + "\ngo infinite\n");
    lines_within(e, 300);
    send_raw(e,
             "setoption name Clear Hash\nsetoption name Hash value 16\nsetoption name MultiPV value 2\n"
             "setoption name Threads value 3\n");
    lines_within(e, 300);
    send_line(e, "stop");
    const std::vector<std::string> lines = read_until(e, "bestmove", ReplyTimeoutMs);
    ASSERT_FALSE(lines.empty());
    EXPECT_TRUE(starts_with(lines.back(), "bestmove")) << joined(lines);
    // quit during a search.
    send_raw(e, "go infinite\n");
    lines_within(e, 300);
    expect_clean_quit(e, err);  // no ThreadSanitizer report
}
#endif
