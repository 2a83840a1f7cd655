// The bench command: its output, the depth it reads, node counts that repeat
// from run to run and between the word sizes, and the input that arrives
// while it runs.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "protocol/protocol.h"
#include "uci_session.h"

using namespace uci_session;

namespace {

const char* const TenthPosition = "1r2r2k/4Npbp/p2pb3/q3p2Q/1nB1Pp2/NP6/P4PPP/2R2RK1 w - - 0 21";

struct BenchResult {
    std::vector<long long> counts;  // after each position
    int depth = -1;
    long long nodes = -1;
    long long ms = -1;  // the printed time in ms
    long long nps = -1;
};

// Reads the bench output from its lines; the format is checked on the way.
BenchResult parse_bench(const std::vector<std::string>& lines) {
    static const std::regex positions(R"(^Positions parsed: (\d+), nodes = (\d+)$)");
    static const std::regex depth(R"(^Benchmark: depth = (\d+)$)");
    static const std::regex summary(R"(^nodes = (\d+), time = (\d+)\.(\d{3})000s, nps = (\d+)$)");
    BenchResult r;
    size_t i = 0;
    while (i < lines.size() && !starts_with(lines[i], "Positions parsed")) i++;
    std::smatch m;
    for (int k = 1; k <= 10; k++, i++) {
        if (i >= lines.size() || !std::regex_match(lines[i], m, positions)) {
            ADD_FAILURE() << "position line " << k << " missing:\n" << joined(lines);
            return r;
        }
        EXPECT_EQ(std::stoi(m[1].str()), k);
        r.counts.push_back(std::stoll(m[2].str()));
    }
    if (i + 2 >= lines.size()) {
        ADD_FAILURE() << "summary missing:\n" << joined(lines);
        return r;
    }
    EXPECT_EQ(lines[i], "") << "an empty line comes before the depth";
    EXPECT_TRUE(std::regex_match(lines[i + 1], m, depth)) << lines[i + 1];
    if (m.size() > 1) r.depth = std::stoi(m[1].str());
    if (!std::regex_match(lines[i + 2], m, summary)) {
        ADD_FAILURE() << "summary line: " << lines[i + 2];
        return r;
    }
    r.nodes = std::stoll(m[1].str());
    r.ms = std::stoll(m[2].str()) * 1000 + std::stoll(m[3].str());
    r.nps = std::stoll(m[4].str());
    return r;
}

// Runs one bench line in a running engine and reads its output.
BenchResult bench_in(EngineProcess& e, const std::string& line) {
    send_line(e, line);
    return parse_bench(read_until(e, "nodes = ", ReplyTimeoutMs));
}

// Runs one bench line in a fresh process and quits once it is done.
BenchResult run_bench(const char* binary, const std::string& line) {
    EngineProcess e;
    if (!start_quiet(e, binary)) {
        ADD_FAILURE() << "cannot start " << binary;
        return {};
    }
    const BenchResult r = bench_in(e, line);
    EXPECT_EQ(quit_and_wait(e), 0);
    return r;
}

class Bench : public BothBuilds {};

}  // namespace

TEST_P(Bench, Prints_Ten_Cumulative_Counts_An_Empty_Line_The_Depth_And_The_Summary) {
    const BenchResult r = run_bench(binary, "bench");
    ASSERT_EQ(r.counts.size(), 10u);
    EXPECT_GT(r.counts[0], 0);
    for (int k = 1; k < 10; k++) EXPECT_GE(r.counts[k], r.counts[k - 1]) << "position " << k + 1;
    EXPECT_EQ(r.depth, 5);
    EXPECT_EQ(r.nodes, r.counts[9]);
    // nps from the printed time; a time of 0 ms counts as 1 ms.
    const uint64_t expected_nps = static_cast<uint64_t>(r.nodes) * 1000 / static_cast<uint64_t>(r.ms > 0 ? r.ms : 1);
    EXPECT_EQ(r.nps, static_cast<long long>(expected_nps));
}

TEST(BenchDepth, Is_The_Number_After_The_Command_Word_Clamped_To_5_Through_32) {
    const struct {
        const char* args;  // the text after "bench"
        int default_depth;
        int depth;  // -1: not a depth
        bool clamped;
    } cases[] = {
        {"", BenchDepth, 5, false},
        {"", CommandLineBenchDepth, 10, false},
        {"3", BenchDepth, 5, true},
        {"3", CommandLineBenchDepth, 5, true},
        {"0", BenchDepth, 5, true},
        {"-7", BenchDepth, 5, true},
        {"5", CommandLineBenchDepth, 5, false},
        {"6", BenchDepth, 6, false},
        {"12", BenchDepth, 12, false},
        {"32", BenchDepth, 32, false},
        {"33", BenchDepth, 32, true},
        {"40", BenchDepth, 32, true},
        {"99999999999", BenchDepth, 32, true},
        {"+9", BenchDepth, 9, false},
        {"7 plies", BenchDepth, 7, false},
        {"x", BenchDepth, -1, false},
        {"x", CommandLineBenchDepth, -1, false},
        {"8x", BenchDepth, -1, false},
        {"-", BenchDepth, -1, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.args) + " with default " + std::to_string(c.default_depth));
        bool clamped = !c.clamped;
        EXPECT_EQ(bench_depth(c.args, c.default_depth, &clamped), c.depth);
        EXPECT_EQ(clamped, c.clamped);
    }
}

// On the command line the benchmark runs once and the program exits; a
// depth given there counts as on the UCI command (the depth of "brisel
// bench" alone is pinned with its counts by the signature test).
TEST_P(Bench, Command_Line_Runs_The_Depth_Given_And_Exits) {
    const BenchResult uci = run_bench(binary, "bench 6");
    const struct {
        const char* arguments;
        const char* note;  // the first line, or ""
    } cases[] = {
        {"bench 6", ""},
        {"bench +6", ""},
        {"bench 4", "info string bench depth is 5 to 32: searching at 5"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments);
        int status = -1;
        const std::vector<std::string> lines = split_lines(run_command_line(binary, c.arguments, &status));
        EXPECT_EQ(status, 0);
        ASSERT_FALSE(lines.empty());
        const BenchResult r = parse_bench(lines);
        if (*c.note) {
            EXPECT_EQ(lines[0], c.note);
            EXPECT_EQ(r.depth, 5);
        } else {
            EXPECT_TRUE(starts_with(lines[0], "Positions parsed: 1,")) << lines[0];
            EXPECT_EQ(r.counts, uci.counts);
        }
    }
}

TEST_P(Bench, Depth_Below_5_Searches_Exactly_As_Depth_5) {
    const BenchResult plain = run_bench(binary, "bench");
    for (const char* line : {"bench 3", "bench 5"}) {
        SCOPED_TRACE(line);
        const BenchResult r = run_bench(binary, line);
        EXPECT_EQ(r.depth, 5);
        EXPECT_EQ(r.counts, plain.counts);
    }
    const BenchResult deeper = run_bench(binary, "bench 6");
    EXPECT_EQ(deeper.depth, 6);
    ASSERT_EQ(deeper.counts.size(), 10u);
    EXPECT_GT(deeper.nodes, plain.nodes);
}

TEST_P(Bench, Node_Counts_Repeat_In_A_Fresh_Process) {
    const BenchResult a = run_bench(binary, "bench 7");
    const BenchResult b = run_bench(binary, "bench 7");
    ASSERT_EQ(a.counts.size(), 10u);
    EXPECT_EQ(a.counts, b.counts);
    EXPECT_EQ(a.nodes, b.nodes);
}

TEST_P(Bench, Every_Run_In_One_Process_Counts_As_The_First_Of_A_Fresh_One) {
    const BenchResult fresh = run_bench(binary, "bench");
    ASSERT_EQ(fresh.counts.size(), 10u);

    // What the tables, the history and the table generation learn from a
    // bench or a search must not reach the next bench.
    EngineProcess e;
    ASSERT_TRUE(start_quiet(e, binary));
    const struct {
        const char* before;  // a session run before the bench, read up to its bestmove
        const char* what;
    } cases[] = {
        {"", "the first bench"},
        {"", "a second bench"},
        {"position startpos\ngo depth 10\n", "a bench after a search"},
        {"setoption name MultiPV value 3\nposition startpos moves e2e4\ngo depth 8\n", "after a MultiPV search"},
        {"setoption name MultiPV value 1\nposition fen 5r2/6kr/3p4/1p6/p2qp1P1/P1P2p1P/1P5R/4R1K1 w - - 0 47\n"
         "go nodes 30000\n",
         "after a search of a bench position"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (*c.before) {
            ASSERT_TRUE(any_starts_with(search(e, c.before), "bestmove"));
        }
        const BenchResult r = bench_in(e, "bench");
        EXPECT_EQ(r.counts, fresh.counts);
        EXPECT_EQ(r.nodes, fresh.nodes);
    }
    EXPECT_EQ(quit_and_wait(e), 0);
}

TEST_P(Bench, Input_During_The_Run_Is_Answered_Or_Ignored_Without_Changing_The_Counts) {
    const BenchResult quiet = run_bench(binary, "bench 7");
    ASSERT_EQ(quiet.counts.size(), 10u);

    EngineProcess e;
    ASSERT_TRUE(start_quiet(e, binary));
    // All of this is waiting at the benchmark's first poll: isready and uci
    // answer, stop, ponderhit and MultiPV have no search to end, the commands
    // that would change the position or start a search are ignored, and Hash
    // waits for the end of the benchmark, saying so.
    send_raw(e,
             "bench 7\nisready\nstop\nponderhit\nsetoption name MultiPV value 3\ngo depth 3\n"
             "position startpos moves e2e4\nucinewgame\nbench 5\nsetoption name Hash value 4\nuci\n");
    const std::vector<std::string> lines = read_until(e, "nodes = ", ReplyTimeoutMs);
    const BenchResult r = parse_bench(lines);
    EXPECT_EQ(r.counts, quiet.counts);
    EXPECT_EQ(r.depth, 7);

    const std::string deferred = "info string option Hash applies when the benchmark ends";
    size_t readyok = lines.size(), uciok = lines.size(), summary = lines.size(), hash = lines.size();
    for (size_t i = 0; i < lines.size(); i++) {
        if (lines[i] == "readyok") readyok = i;
        if (lines[i] == "uciok") uciok = i;
        if (starts_with(lines[i], "Benchmark:")) summary = i;
        if (lines[i] == NoTablebasesNote) continue;  // the uci reply of a build without tablebases
        if (lines[i] == deferred) {
            hash = i;
            continue;
        }
        EXPECT_FALSE(starts_with(lines[i], "info") || starts_with(lines[i], "bestmove")) << lines[i];
    }
    EXPECT_LT(readyok, summary) << "isready is answered while the benchmark runs";
    EXPECT_LT(uciok, summary);
    EXPECT_LT(hash, summary) << deferred;
    // Nothing more: no second benchmark, no search.
    EXPECT_TRUE(lines_within(e, 500).empty());

    // The board holds the tenth position as the benchmark left it.
    const std::vector<std::string> search_lines = search(e, "setoption name MultiPV value 1\ngo depth 6\n");
    ASSERT_GE(search_lines.size(), 3u);
    std::smatch m;
    ASSERT_TRUE(std::regex_match(search_lines[search_lines.size() - 3], m, pv_line())) << joined(search_lines);
    EXPECT_EQ(illegal_move_in(TenthPosition, words(m[7].str())), "");
    EXPECT_EQ(quit_and_wait(e), 0);
}

TEST_P(Bench, Quit_During_The_Run_Ends_The_Process_At_Once) {
    EngineProcess e;
    ASSERT_TRUE(start_quiet(e, binary));
    const long long t0 = monotonic_ms();
    send_raw(e, "bench 30\nquit\n");
    const std::string out = read_all(e, ReplyTimeoutMs);
    EXPECT_EQ(wait_exit(e, ReplyTimeoutMs), 0);
    EXPECT_LT(monotonic_ms() - t0, 10000);
    EXPECT_EQ(out.find("Benchmark:"), std::string::npos) << out;
}

TEST_P(Bench, End_Of_Input_During_The_Run_Lets_It_Finish) {
    int status = -1;
    const std::vector<std::string> lines = split_lines(run_session("bench 6\n", &status, ReplyTimeoutMs, binary));
    EXPECT_EQ(status, 0);
    const BenchResult r = parse_bench(lines);
    EXPECT_EQ(r.counts.size(), 10u);
    EXPECT_EQ(r.depth, 6);
}

INSTANTIATE_TEST_SUITE_P(Builds, Bench, testing::ValuesIn(builds_under_test()), build_name);

#if BRISEL_CROSS_TESTS
TEST(BenchAcrossBuilds, Node_Counts_Are_The_Same_In_The_64_And_32_Bit_Builds) {
    REQUIRE_CONFIGURED(*peer_binary(), "the other word size's build (BRISEL_PEER_BINARY)");
    const BenchResult here = run_bench(engine_binary(), "bench 8");
    const BenchResult there = run_bench(peer_binary(), "bench 8");
    ASSERT_EQ(here.counts.size(), 10u);
    EXPECT_EQ(here.counts, there.counts);
    EXPECT_EQ(here.nodes, there.nodes);
}
#endif
