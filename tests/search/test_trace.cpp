// The node trace build: every entry into and return from a searcher writes
// one line to standard error.  Runs the trace builds configured with
// BRISEL_TRACE_BINARY (64-bit) and BRISEL_TRACE_PEER_BINARY (32-bit).
#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "engine_process.h"

// Compiled into the build that the test command gives the trace builds.
#if BRISEL_CROSS_TESTS

namespace {

const char* trace_binary() { return BRISEL_TRACE_BINARY; }
const char* trace_peer_binary() { return BRISEL_TRACE_PEER_BINARY; }

// Runs position startpos + go depth 4 and returns (trace, reported nodes).
std::string traced_search(const char* binary, long long* reported_nodes) {
    const std::string path = "/tmp/brisel-trace-" + std::to_string(getpid()) + "-" +
                             std::to_string(reinterpret_cast<uintptr_t>(binary) & 0xFFFF) + ".txt";
    EngineProcess e;
    EXPECT_TRUE(start_engine(e, binary, path.c_str()));
    send_line(e, "position startpos");
    send_line(e, "go depth 4");
    const std::vector<std::string> out = read_until(e, "bestmove", 60000);
    send_line(e, "quit");
    EXPECT_EQ(wait_exit(e, 10000), 0);
    *reported_nodes = -1;
    for (const std::string& line : out)
        if (line.compare(0, 11, "info nodes ") == 0) *reported_nodes = std::stoll(line.substr(11));
    std::ifstream in(path);
    std::stringstream ss;
    ss << in.rdbuf();
    unlink(path.c_str());
    return ss.str();
}

const std::set<std::string> ZeroWindow = {"q_search", "q_evasion", "scout", "scout_evasion", "exclude_search"};

}  // namespace

TEST(Trace, Lines_Are_Well_Formed_And_Nest) {
    REQUIRE_CONFIGURED(*trace_binary(), "the trace build (BRISEL_TRACE_BINARY)");
    long long reported = 0;
    const std::string trace = traced_search(trace_binary(), &reported);
    ASSERT_GT(reported, 0);

    const std::regex enter(
        "> (q_search|q_evasion|pv_q_search|scout|scout_evasion|exclude_search|pv_search|search_root|search_multipv) "
        "(\\d+) (-?\\d+) (-?\\d+) (-?\\d+) ([0-9a-f]+|[a-h][1-8][a-h][1-8][qrbn]?) (\\d+)");
    const std::regex leave(
        "< (q_search|q_evasion|pv_q_search|scout|scout_evasion|exclude_search|pv_search|search_root|search_multipv) "
        "(\\d+) (-?\\d+) ([a-h][1-8][a-h][1-8][qrbn]?|0000)");
    struct Frame {
        std::string name;
        int ply;
        long long nodes;
    };
    std::vector<Frame> stack;
    std::set<long long> child_nodes;  // NODES of entries one ply below their caller
    long long last_nodes = 0;
    int easy_move_tests = 0;  // the root list's quiescence tests come before the root search
    bool root_searched = false;
    int lines = 0;
    for (const std::string& line : split_lines(trace)) {
        SCOPED_TRACE(line);
        std::smatch m;
        lines++;
        if (std::regex_match(line, m, enter)) {
            const std::string name = m[1];
            const int ply = std::stoi(m[2]);
            const int alpha = std::stoi(m[4]), beta = std::stoi(m[5]);
            const long long n = std::stoll(m[7]);
            EXPECT_GE(n, last_nodes);
            last_nodes = n;
            if (ZeroWindow.count(name)) {
                EXPECT_EQ(alpha, beta - 1);
            }
            if (name == "search_root") root_searched = true;
            const int caller_ply = stack.empty() ? 0 : stack.back().ply;
            EXPECT_TRUE(ply == caller_ply || ply == caller_ply + 1) << "plies must nest";
            if (ply == caller_ply + 1) {
                if (!stack.empty()) {
                    EXPECT_GT(n, stack.back().nodes) << "a child is entered after a move";
                }
                child_nodes.insert(n);
                if (!root_searched) easy_move_tests++;
            }
            stack.push_back({name, ply, n});
        } else if (std::regex_match(line, m, leave)) {
            ASSERT_FALSE(stack.empty()) << "a return without its entry";
            EXPECT_EQ(stack.back().name, m[1].str());
            EXPECT_EQ(stack.back().ply, std::stoi(m[2]));
            stack.pop_back();
        } else {
            ADD_FAILURE() << "malformed trace line";
        }
    }
    EXPECT_GT(lines, 100);
    EXPECT_TRUE(stack.empty()) << "every entry has its return";
    EXPECT_LE(last_nodes, reported);
    // Every searched child was entered right after its move was made, so the
    // distinct node counts of child entries are the moves made, less the 20
    // root moves the root list makes and tests only while the easy-move test
    // is still open.
    EXPECT_EQ(static_cast<long long>(child_nodes.size()), reported - (20 - easy_move_tests));
}

TEST(Trace, Word_Sizes_Write_Identical_Traces) {
    REQUIRE_CONFIGURED(*trace_binary() && *trace_peer_binary(), "a trace build of each word size");
    long long n64 = 0, n32 = 0;
    const std::string t64 = traced_search(trace_binary(), &n64);
    const std::string t32 = traced_search(trace_peer_binary(), &n32);
    EXPECT_EQ(n64, n32);
    EXPECT_GT(t64.size(), 1000u);
    EXPECT_TRUE(t64 == t32) << "the traces differ";
}

#endif  // BRISEL_CROSS_TESTS
