// The WebAssembly builds (build/web: one thread, and threads on shared
// memory) run under node through their launchers, driven over pipes as an
// interface drives them, beside this Linux build: the same input must give
// the same output, clock figures aside; commands arrive during a search; the
// Hash table is cleared and resized in the heap without leaving the old one
// behind.  The page around them is tested in a browser (web/tests).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "launched_builds.h"
#include "uci_session.h"

using namespace launched_builds;
using namespace uci_session;

namespace {

struct WebBuild {
    const char* name;
    const char* launcher;  // "" where the builds are missing
    bool threads;          // shared memory and helper threads
};

constexpr bool WebConfigured = sizeof(BRISEL_WEB_BUILD) > 1;

const WebBuild Builds[] = {
    {"OneThread", WebConfigured ? BRISEL_WEB_BUILD "/brisel-node" : "", false},
    {"Threads", WebConfigured ? BRISEL_WEB_BUILD "/brisel-threads-node" : "", true},
};

// What the web builds say of themselves otherwise than the Linux build: they
// read no files, so they have no tablebases, offer none of their options and
// say so in the reply to uci; the build without threads offers one thread;
// their greatest Hash is that of a 32-bit address space.
std::string without_tablebase_options(const std::string& linux_output) {
    const std::string input = with_32_bit_hash_limit(linux_output);  // a 32-bit address space
    std::string out;
    bool dropped = false;  // a Syzygy option line of this reply to uci
    for (size_t at = 0; at < input.size();) {
        size_t end = input.find('\n', at);
        end = end == std::string::npos ? input.size() : end + 1;
        const std::string line = input.substr(at, end - at);
        at = end;
        if (starts_with(line, "option name Syzygy")) {
            dropped = true;
            continue;
        }
        if (line == "uciok\n" && dropped) out += std::string(NoTablebasesNote) + "\n";
        if (line == "uciok\n") dropped = false;
        out += line;
    }
    return out;
}

std::string with_one_thread_offered(const std::string& linux_output) {
    const std::string threads = "option name Threads type spin default 1 min 1 max ";
    std::string out = without_tablebase_options(linux_output);
    const std::string native = threads + "256\n";
    for (size_t at = out.find(native); at != std::string::npos; at = out.find(native, at))
        out.replace(at, native.size(), threads + "1\n");
    return out;
}

class WebBuilds : public testing::TestWithParam<WebBuild> {
  protected:
    const char* launcher = nullptr;
    void SetUp() override {
        launcher = GetParam().launcher;
        if (!*launcher) {
            if (running_under_ci())
                FAIL() << "the WebAssembly builds are missing, and CI is set: " << BRISEL_WEB_MISSING;
            GTEST_SKIP() << "the WebAssembly builds are missing: " << BRISEL_WEB_MISSING;
        }
    }
};

std::string name_of(const testing::TestParamInfo<WebBuild>& info) { return info.param.name; }

void PrintTo(const WebBuild& b, std::ostream* os) { *os << b.name; }

const char* const Position = "position fen r1bq1rk1/pp2ppbp/2np1np1/8/3NP3/2N1BP2/PPPQ2PP/R3KB1R w KQ - 0 9\n";

}  // namespace

TEST_P(WebBuilds, Transcripts_Equal_The_Linux_Builds) {
    expect_transcripts_equal_the_linux_builds(launcher,
                                              GetParam().threads ? without_tablebase_options : with_one_thread_offered);
}

TEST_P(WebBuilds, Infinite_Search_Runs_Until_Stop_Arrives_And_Answers_Isready_Meanwhile) {
    expect_infinite_search_until_stop_with_isready_meanwhile(launcher);
}

TEST_P(WebBuilds, Quit_Or_End_Of_Input_During_A_Search_Ends_It_As_The_Linux_Build_Does) {
    expect_quit_or_end_of_input_during_a_search_as_the_linux_build(launcher);
}

TEST_P(WebBuilds, Searches_Started_From_Idle_Answer_Without_Further_Input) {
    expect_searches_started_from_idle_to_answer(launcher);
}

TEST_P(WebBuilds, Helper_Threads_Where_The_Build_Has_Them_One_Thread_Said_Otherwise) {
    if (GetParam().threads) {
        expect_helper_threads_to_search_and_stop(launcher);
        return;
    }
    EngineProcess e;
    ASSERT_TRUE(start_quiet(e, launcher));
    send_line(e, "setoption name Threads value 4");
    send_line(e, "isready");
    const std::vector<std::string> reply = read_until(e, "readyok", ReplyTimeoutMs);
    ASSERT_EQ(reply.size(), 2u) << joined(reply);
    EXPECT_EQ(reply[0], "info string option Threads is 1 to 1: 4 taken as 1");
    const std::vector<std::string> lines = search(e, std::string(Position) + "go depth 9\n");
    EngineProcess linux_build;
    ASSERT_TRUE(start_quiet(linux_build, engine_binary()));
    const std::vector<std::string> expected = search(linux_build, std::string(Position) + "go depth 9\n");
    EXPECT_EQ(without_clock_figures(joined(lines)), without_clock_figures(joined(expected)));
    EXPECT_EQ(quit_and_wait(e), 0);
    EXPECT_EQ(quit_and_wait(linux_build), 0);
}

// Each new table takes the memory the one before it left: a build that kept
// the old tables would run out of its 2 GB long before the fourth table of
// 1 GB.  With helper threads running (in the build that has them) the
// changes are answered all the same.  A new table that takes the memory of
// one in use reads as zeros: the search after it is the Linux build's after
// the same commands.
TEST_P(WebBuilds, Hash_Resizes_Reuse_The_Memory_And_Give_Cleared_Tables) {
    const std::string search_line = std::string(Position) + "go depth 8\n";
    std::vector<std::string> finals[2];
    const char* binaries[2] = {launcher, engine_binary()};
    for (int i = 0; i < 2; i++) {
        SCOPED_TRACE(binaries[i]);
        EngineProcess e;
        ASSERT_TRUE(start_quiet(e, binaries[i]));
        if (GetParam().threads) send_line(e, "setoption name Threads value 2");
        for (const int mb : {1024, 4, 1024, 512, 1024, 256, 1024}) {
            SCOPED_TRACE(mb);
            if (mb == 512) {
                // A search with one thread fills the table and leaves it as
                // the Linux build's.
                send_line(e, "setoption name Threads value 1");
                send_line(e, "setoption name Hash value 512");
                search(e, search_line);
                continue;
            }
            send_line(e, "setoption name Hash value " + std::to_string(mb));
            send_line(e, "isready");
            const std::vector<std::string> reply = read_until(e, "readyok", ReplyTimeoutMs);
            ASSERT_FALSE(reply.empty());
            EXPECT_EQ(joined(reply), "readyok\n");
        }
        finals[i] = search(e, search_line);
        EXPECT_EQ(quit_and_wait(e), 0);
    }
    EXPECT_EQ(without_clock_figures(joined(finals[0])), without_clock_figures(joined(finals[1])));
}

// Clear Hash empties every table, a large Hash table too (which the engine
// clears by handing its pages back where the system has pages): the next
// search is a fresh engine's.  (A new game keeps the table of exact scores;
// the transcripts hold one.)
TEST_P(WebBuilds, Clear_Hash_Of_A_Large_Table_Gives_A_Fresh_Engines_Search) {
    const std::string search_line = std::string(Position) + "go depth 9\n";
    EngineProcess e;
    ASSERT_TRUE(start_quiet(e, launcher));
    send_line(e, "setoption name Hash value 256");
    const std::vector<std::string> fresh = search(e, search_line);
    search(e, "position startpos moves e2e4\ngo depth 10\n");
    send_line(e, "setoption name Clear Hash");
    const std::vector<std::string> cleared = search(e, search_line);
    EXPECT_EQ(without_clock_figures(joined(cleared)), without_clock_figures(joined(fresh)));
    EXPECT_EQ(quit_and_wait(e), 0);
}

INSTANTIATE_TEST_SUITE_P(Node, WebBuilds, testing::ValuesIn(Builds), name_of);
