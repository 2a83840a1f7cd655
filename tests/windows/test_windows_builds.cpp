// The Windows builds (brisel.exe for x86-64 and for 32-bit x86) run under
// Wine through their launchers, driven over pipes as an interface drives
// them, beside this Linux build: the same input must give the same output,
// clock figures aside.  This build's own figures (the bench signature, the
// start position searched to depth 10) are pinned by tests/test_signature.cpp.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "launched_builds.h"
#include "search/tablebase.h"
#include "uci_session.h"

using namespace launched_builds;
using namespace uci_session;

namespace {

struct WindowsBuild {
    const char* name;
    int bits;
    const char* launcher;  // "" where the build cannot run here
    const char* missing;   // why not, as the test command found
};

const WindowsBuild Builds[] = {
    {"Win64", 64, BRISEL_WIN64_LAUNCHER, BRISEL_WIN64_MISSING},
    {"Win32", 32, BRISEL_WIN32_LAUNCHER, BRISEL_WIN32_MISSING},
};

class WindowsBuilds : public testing::TestWithParam<WindowsBuild> {
  protected:
    const char* launcher = nullptr;
    void SetUp() override {
        const WindowsBuild& b = GetParam();
        launcher = b.launcher;
        if (!*launcher) {
            if (running_under_ci()) FAIL() << b.name << " cannot run here, and CI is set: " << b.missing;
            GTEST_SKIP() << b.name << " cannot run here: " << b.missing;
        }
    }
};

std::string name_of(const testing::TestParamInfo<WindowsBuild>& info) { return info.param.name; }

void PrintTo(const WindowsBuild& b, std::ostream* os) { *os << b.name; }

}  // namespace

TEST_P(WindowsBuilds, Transcripts_Equal_The_Linux_Builds) {
    // The 32-bit build's greatest Hash is its address space's.
    expect_transcripts_equal_the_linux_builds(launcher, GetParam().bits == 32 ? with_32_bit_hash_limit : nullptr);
}

TEST_P(WindowsBuilds, Input_From_A_File_Gives_The_Linux_Builds_Output) {
    // A file cannot be asked how much it holds; it is read as it comes.
    const std::string path = testing::TempDir() + "brisel-session-" + GetParam().name + ".txt";
    std::ofstream(path) << "uci\nposition startpos moves e2e4\ngo depth 8\nisready\nquit\n";
    std::string outputs[2];
    const char* binaries[2] = {engine_binary(), launcher};
    for (int i = 0; i < 2; i++) {
        FILE* p = popen(("'" + std::string(binaries[i]) + "' < '" + path + "'").c_str(), "r");
        ASSERT_NE(p, nullptr);
        char chunk[4096];
        size_t n;
        while ((n = std::fread(chunk, 1, sizeof chunk, p)) > 0) outputs[i].append(chunk, n);
        EXPECT_EQ(pclose(p), 0) << binaries[i];
    }
    EXPECT_NE(outputs[0].find("readyok"), std::string::npos) << outputs[0];
    if (GetParam().bits == 32) outputs[0] = with_32_bit_hash_limit(outputs[0]);
    EXPECT_EQ(without_clock_figures(outputs[1]), without_clock_figures(outputs[0]));
}

TEST_P(WindowsBuilds, Infinite_Search_Runs_Until_Stop_Arrives_And_Answers_Isready_Meanwhile) {
    expect_infinite_search_until_stop_with_isready_meanwhile(launcher);
}

TEST_P(WindowsBuilds, Quit_Or_End_Of_Input_During_A_Search_Ends_It_As_The_Linux_Build_Does) {
    expect_quit_or_end_of_input_during_a_search_as_the_linux_build(launcher);
}

TEST_P(WindowsBuilds, Searches_Started_From_Idle_Answer_Without_Further_Input) {
    expect_searches_started_from_idle_to_answer(launcher);
}

TEST_P(WindowsBuilds, Helper_Threads_Search_Stop_And_Leave_The_Single_Thread_Search_As_It_Was) {
    expect_helper_threads_to_search_and_stop(launcher);
}

// The Syzygy tables through each build: every tenth position of the
// independent prober's verdicts (tests/data/syzygy_probes.txt) searched, its
// root ranked by the tables, whose verdict is the score; a search that finds
// a table win by its probes, with MultiPV; the same output as the Linux
// build's, node and hit counts included.
TEST_P(WindowsBuilds, Tablebase_Searches_Equal_The_Linux_Builds) {
    const std::string tables = BRISEL_SYZYGY_TABLES;
    if (!tablebases_in_build() || tables.empty() || !std::ifstream(tables + "/KQvK.rtbw").good()) {
        if (running_under_ci()) FAIL() << "the probing library or the tables (" << tables << ") are missing";
        GTEST_SKIP() << "the probing library or the tables (" << tables << ") are missing";
    }
    std::vector<Step> steps = {{"setoption name SyzygyPath value " + tables + "\nisready\n", "readyok"}};
    std::ifstream in(std::string(BRISEL_TEST_DATA) + "/syzygy_probes.txt");
    int row = 0;
    for (std::string line; std::getline(in, line);) {
        if (line.empty() || line[0] == '#' || row++ % 10) continue;
        steps.push_back({"position fen " + line.substr(0, line.find('|')) + "\ngo depth 3\n", "bestmove"});
    }
    ASSERT_GT(steps.size(), 25u);
    steps.push_back(
        {"setoption name MultiPV value 3\nposition fen 4k3/8/8/8/8/8/r3P3/Q3K3 w - - 0 1\ngo depth 8\n", "bestmove"});
    steps.push_back({"quit\n", ""});
    const Session linux_session = run_steps(engine_binary(), steps);
    const Session windows_session = run_steps(launcher, steps);
    ASSERT_EQ(linux_session.status, 0) << linux_session.output;
    EXPECT_NE(linux_session.output.find(" tbhits "), std::string::npos);
    EXPECT_EQ(windows_session.status, 0);
    EXPECT_EQ(windows_session.output, linux_session.output);
}

// Where Wine cannot run brisel.exe, the launcher says why and fails (Debian's
// wrapper /usr/bin/wine ran a 32-bit program under wine64, which printed
// nothing and exited with status 0).  The launcher's own copy, with a loader
// that is not there, must fail so.
TEST_P(WindowsBuilds, Launcher_Without_Its_Wine_Loader_Says_So_And_Fails) {
    std::ifstream in(launcher);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::string key = "\nloader='";
    const size_t start = text.find(key);
    ASSERT_NE(start, std::string::npos) << text;
    const size_t end = text.find('\'', start + key.size());
    ASSERT_NE(end, std::string::npos);
    const std::string copy = text.substr(0, start + key.size()) + "/nonexistent/wine-loader" + text.substr(end);
    const std::string path = testing::TempDir() + "brisel-wine-without-loader-" + GetParam().name;
    std::ofstream(path) << copy;
    FILE* p = popen(("sh '" + path + "' bench </dev/null 2>&1").c_str(), "r");
    ASSERT_NE(p, nullptr);
    std::string out;
    char chunk[4096];
    size_t n;
    while ((n = std::fread(chunk, 1, sizeof chunk, p)) > 0) out.append(chunk, n);
    const int status = pclose(p);
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), 127) << out;
    EXPECT_NE(out.find("/nonexistent/wine-loader is missing"), std::string::npos) << out;
}

INSTANTIATE_TEST_SUITE_P(Wine, WindowsBuilds, testing::ValuesIn(Builds), name_of);
