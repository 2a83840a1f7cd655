// The engine's signature: the node counts of bench at its default depth, at
// depth 8 and on the command line, and the whole output of a fixed-depth
// search from the start position.  Any change to move generation, evaluation, move ordering,
// pruning, the tables or the output of a search shows up here first.  Both
// word sizes must print exactly these figures.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "uci_session.h"

using namespace uci_session;

namespace {

// Cumulative node counts after each of the ten bench positions.
const std::vector<long long> BenchDepth5 = {15247, 29889, 41953, 46122, 61714, 73547, 79479, 85813, 108150, 112680};
const std::vector<long long> BenchDepth8 = {100729, 270102, 359224,  466108,  634361,
                                            775576, 990841, 1127051, 1406554, 1506269};
// "brisel bench" on the command line: depth 10, and its total is the
// signature the commits name.
const std::vector<long long> CommandLineBench = {506012,  1369619, 1655705, 1957248, 2894858,
                                                 3435788, 3910408, 4260348, 5932844, 6881888};

const char* const StartposDepth10 =
    "info depth 1\n"
    "info depth 2\n"
    "info depth 3\n"
    "info depth 4\n"
    "info depth 5\n"
    "info depth 6\n"
    "info depth 6 seldepth 12 score cp 0 nodes 2638 hashfull 1 pv b1c3 g8f6 g1f3 b8c6 e2e3 e7e6\n"
    "info depth 7\n"
    "info depth 7 seldepth 18 score cp 15 lowerbound nodes 7311 hashfull 2 pv b1c3 g8f6 g1f3 b8c6 e2e3 e7e6 f1d3 f8d6 "
    "e1g1 "
    "e8g8 a2a3\n"
    "info depth 8\n"
    "info depth 8 seldepth 24 score cp 5 nodes 36233 hashfull 6 pv b1c3 g8f6 g1f3 b8c6 e2e3 e7e6 f1d3 f8d6 e1g1 e8g8 "
    "f3g5 "
    "a7a6\n"
    "info depth 9\n"
    "info depth 9 seldepth 22 score cp 9 nodes 76566 hashfull 7 pv c2c4 g8f6 g1f3 b8c6 b1c3 e7e6 d2d4 h7h6 d4d5 e6d5 "
    "c4d5 "
    "c6b4\n"
    "info depth 10\n"
    "info depth 10 seldepth 20 score cp 16 nodes 124671 hashfull 11 pv c2c4 g8f6 g1f3 b8c6 b1c3 e7e6 d2d4 h7h6 d4d5 "
    "e6d5 c4d5 "
    "c6b4\n"
    "info nodes 124671\n"
    "bestmove c2c4 ponder g8f6\n";

// The cumulative counts of bench output.
std::vector<long long> counts_in(const std::vector<std::string>& lines) {
    static const std::regex positions(R"(^Positions parsed: (\d+), nodes = (\d+)$)");
    std::vector<long long> counts;
    std::smatch m;
    for (const std::string& l : lines)
        if (std::regex_match(l, m, positions)) counts.push_back(std::stoll(m[2].str()));
    return counts;
}

// The cumulative counts printed by one bench line in a fresh process.
std::vector<long long> bench_counts(const char* binary, const std::string& line) {
    EngineProcess e;
    if (!start_quiet(e, binary)) {
        ADD_FAILURE() << "cannot start " << binary;
        return {};
    }
    send_line(e, line);
    const std::vector<long long> counts = counts_in(read_until(e, "nodes = ", ReplyTimeoutMs));
    EXPECT_EQ(quit_and_wait(e), 0);
    return counts;
}

class Signature : public BothBuilds {};

}  // namespace

TEST_P(Signature, Bench_Node_Counts_At_Depth_5_And_8) {
    EXPECT_EQ(bench_counts(binary, "bench"), BenchDepth5);
    EXPECT_EQ(bench_counts(binary, "bench 8"), BenchDepth8);
}

// The signature as a testing framework reads it: the last line of
// "brisel bench" holds the nodes and the speed.
TEST_P(Signature, Command_Line_Bench_Without_A_Depth) {
    int status = -1;
    const std::vector<std::string> lines = split_lines(run_command_line(binary, "bench", &status));
    EXPECT_EQ(status, 0);
    EXPECT_EQ(counts_in(lines), CommandLineBench);
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[lines.size() - 2], "Benchmark: depth = 10");
    EXPECT_TRUE(std::regex_match(lines.back(), std::regex(R"(^nodes = 6881888, time = \d+\.\d{6}s, nps = \d+$)")))
        << lines.back();
}

TEST_P(Signature, Start_Position_Searched_To_Depth_10) {
    EngineProcess e;
    ASSERT_TRUE(start_quiet(e, binary));
    const std::vector<std::string> lines = search(e, "position startpos\ngo depth 10\n");
    EXPECT_EQ(without_clock_figures(lines), StartposDepth10);
    EXPECT_EQ(quit_and_wait(e), 0);
}

INSTANTIATE_TEST_SUITE_P(Builds, Signature, testing::ValuesIn(builds_under_test()), build_name);
