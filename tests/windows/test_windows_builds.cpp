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
#include <regex>
#include <string>
#include <vector>

#include "search/tablebase.h"
#include "uci_session.h"

using namespace uci_session;

namespace {

struct WindowsBuild {
    const char* name;
    const char* launcher;  // "" where the build cannot run here
    const char* missing;   // why not, as the test command found
};

const WindowsBuild Builds[] = {
    {"Win64", BRISEL_WIN64_LAUNCHER, BRISEL_WIN64_MISSING},
    {"Win32", BRISEL_WIN32_LAUNCHER, BRISEL_WIN32_MISSING},
};

// The time and speed a search or the benchmark prints depend on the clock.
std::string without_clock_figures(const std::string& text) {
    static const std::regex figures(R"(\b(time|nps)( = | )[0-9.]+s?)");
    return std::regex_replace(text, figures, "$1$2*");
}

// One step of a session: lines to send, then read up to the first line that
// starts with until; with until empty, the input is closed and everything up
// to the end of the process is read.
struct Step {
    std::string send;
    std::string until;
};

struct Session {
    std::string output;  // clock figures removed
    int status = -1;
};

Session run_steps(const char* binary, const std::vector<Step>& steps) {
    Session s;
    EngineProcess e;
    if (!start_engine(e, binary)) return s;
    for (const Step& step : steps) {
        send_raw(e, step.send);
        if (step.until.empty()) {
            close_input(e);
            s.output += read_all(e, ReplyTimeoutMs);
            break;
        }
        s.output += joined(read_until(e, step.until, ReplyTimeoutMs));
    }
    s.status = wait_exit(e, ReplyTimeoutMs);
    s.output = without_clock_figures(s.output);
    return s;
}

struct Transcript {
    const char* name;
    std::vector<Step> steps;
};

const std::string LongLine(65535, 'x');

const Transcript Transcripts[] = {
    {"handshake",
     {{"uci\n", "uciok"}, {"setoption name Hash value 16\nucinewgame\nisready\n", "readyok"}, {"quit\n", ""}}},
    {"CR LF lines", {{"isready\r\nuci\r\n", "uciok"}, {"quit\r\nisready\r\n", ""}}},
    {"end of input", {{"isready\n", ""}}},
    {"last line without LF", {{"isready\nisready", ""}}},
    {"over-long line in pieces", {{LongLine + "isready\n", "readyok"}, {LongLine + "quit\nisready\n", ""}}},
    {"bench", {{"bench\n", "nodes = "}, {"quit\n", ""}}},
    {"bench 8", {{"bench 8\n", "nodes = "}, {"quit\n", ""}}},
    {"perft",
     {{"position fen r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1\nperft 3\n",
       "Nodes searched"},
      {"quit\n", ""}}},
    {"position and go depth",
     {{"position startpos\ngo depth 10\n", "bestmove"},
      {"position fen r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 2 3 moves f1b5 a7a6\ngo depth 9\n",
       "bestmove"},
      {"stop\nisready\n", "readyok"},
      {"quit\n", ""}}},
    {"MultiPV and a larger Hash, cleared by a new game",
     {{"setoption name Hash value 256\nsetoption name MultiPV value 3\nposition startpos moves e2e4\ngo depth 8\n",
       "bestmove"},
      {"ucinewgame\nposition startpos moves e2e4\ngo depth 8\n", "bestmove"},
      {"setoption name Hash value 4\nposition startpos moves d2d4\ngo depth 8\n", "bestmove"},
      {"quit\n", ""}}},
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
    for (const Transcript& t : Transcripts) {
        SCOPED_TRACE(t.name);
        const Session linux_session = run_steps(engine_binary(), t.steps);
        const Session windows_session = run_steps(launcher, t.steps);
        ASSERT_EQ(linux_session.status, 0) << linux_session.output;
        EXPECT_EQ(windows_session.status, 0);
        EXPECT_EQ(windows_session.output, linux_session.output);
    }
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
    EXPECT_EQ(without_clock_figures(outputs[1]), without_clock_figures(outputs[0]));
}

TEST_P(WindowsBuilds, Infinite_Search_Runs_Until_Stop_Arrives_And_Answers_Isready_Meanwhile) {
    EngineProcess e;
    ASSERT_TRUE(start_quiet(e, launcher));
    send_line(e, "go infinite");
    std::vector<std::string> lines = lines_within(e, 1000);
    EXPECT_FALSE(any_starts_with(lines, "bestmove"));
    send_line(e, "isready");
    const std::vector<std::string> more = read_until(e, "readyok", ReplyTimeoutMs);
    ASSERT_FALSE(more.empty());
    ASSERT_EQ(more.back(), "readyok");
    EXPECT_FALSE(any_starts_with(more, "bestmove"));
    lines.insert(lines.end(), more.begin(), more.end());
    // The search goes on: a deeper iteration after the answer.
    int depth = 0;
    std::smatch m;
    for (const std::string& l : lines)
        if (std::regex_match(l, m, depth_line())) depth = std::stoi(m[1].str());
    const std::string deeper = "info depth " + std::to_string(depth + 1);
    lines = read_until(e, deeper, ReplyTimeoutMs);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), deeper);
    const long long t0 = monotonic_ms();
    lines = search(e, "stop\n");
    EXPECT_LT(monotonic_ms() - t0, 2000);
    ASSERT_GE(lines.size(), 2u);
    EXPECT_TRUE(std::regex_match(lines[lines.size() - 2], nodes_line())) << joined(lines);
    ASSERT_TRUE(std::regex_match(lines.back(), m, bestmove_line())) << lines.back();
    std::vector<std::string> played = {m[1].str()};
    if (m[2].matched) played.push_back(m[2].str());
    EXPECT_EQ(illegal_move_in(StartFen, played), "");
    EXPECT_EQ(quit_and_wait(e), 0);
}

TEST_P(WindowsBuilds, Quit_Or_End_Of_Input_During_A_Search_Ends_It_As_The_Linux_Build_Does) {
    for (const bool end_of_input : {false, true}) {
        SCOPED_TRACE(end_of_input ? "end of input" : "quit");
        std::string rest[2];
        const char* binaries[2] = {engine_binary(), launcher};
        for (int i = 0; i < 2; i++) {
            EngineProcess e;
            ASSERT_TRUE(start_quiet(e, binaries[i]));
            send_line(e, "go infinite");
            lines_within(e, 500);
            const long long t0 = monotonic_ms();
            if (end_of_input)
                close_input(e);
            else
                send_line(e, "quit");
            rest[i] = read_all(e, ReplyTimeoutMs);
            EXPECT_EQ(wait_exit(e, ReplyTimeoutMs), 0) << binaries[i];
            EXPECT_LT(monotonic_ms() - t0, 2000) << binaries[i];
        }
        // A report after the search's lines, or none, as in the Linux build.
        EXPECT_EQ(rest[1].find("bestmove") != std::string::npos, rest[0].find("bestmove") != std::string::npos)
            << rest[1];
    }
}

// A command the engine takes in while idle starts a search whose first poll
// comes at once; that poll must not count the same bytes again as pending
// input and wait for a line that no interface sends before the answer.  A
// few engines at once make the race with the input's arrival likely.
TEST_P(WindowsBuilds, Searches_Started_From_Idle_Answer_Without_Further_Input) {
    constexpr int Engines = 3;
    constexpr int Rounds = 30;
    constexpr int AnswerMs = 5000;  // the searches take 20 ms
    const char* const commands[] = {"position startpos\ngo movetime 20\n",
                                    "position startpos moves e2e4\ngo ponder movetime 20\nponderhit\n"};
    EngineProcess e[Engines];
    for (EngineProcess& engine : e) ASSERT_TRUE(start_quiet(engine, launcher));
    int unanswered = 0;
    for (int round = 0; round < Rounds; round++) {
        for (EngineProcess& engine : e) send_raw(engine, commands[round % 2]);
        for (EngineProcess& engine : e) {
            const std::vector<std::string> lines = read_until(engine, "bestmove", AnswerMs);
            if (!lines.empty() && starts_with(lines.back(), "bestmove")) continue;
            unanswered++;
            // Any line gets a waiting engine going again.
            send_line(engine, "isready");
            read_until(engine, "bestmove", AnswerMs);
        }
    }
    EXPECT_EQ(unanswered, 0) << "searches that answered only after more input, of " << Engines * Rounds;
    for (EngineProcess& engine : e) EXPECT_EQ(quit_and_wait(engine), 0);
}

// Helper threads come from the platform layer: four threads search and stop
// on command, and back at one thread the search is the Linux build's again.
TEST_P(WindowsBuilds, Helper_Threads_Search_Stop_And_Leave_The_Single_Thread_Search_As_It_Was) {
    const std::string position = "position fen r1bq1rk1/pp2ppbp/2np1np1/8/3NP3/2N1BP2/PPPQ2PP/R3KB1R w KQ - 0 9\n";
    const std::string fen = "r1bq1rk1/pp2ppbp/2np1np1/8/3NP3/2N1BP2/PPPQ2PP/R3KB1R w KQ - 0 9";
    EngineProcess e;
    ASSERT_TRUE(start_quiet(e, launcher));
    send_line(e, "setoption name Threads value 4");
    for (const char* go : {"go depth 10\n", "go infinite\n"}) {
        SCOPED_TRACE(go);
        std::vector<std::string> lines;
        if (std::string(go) == "go infinite\n") {
            send_raw(e, position + go);
            lines_within(e, 1000);
            const long long t0 = monotonic_ms();
            lines = search(e, "stop\n");
            EXPECT_LT(monotonic_ms() - t0, 2000);
        } else {
            lines = search(e, position + go);
        }
        std::smatch m;
        ASSERT_FALSE(lines.empty());
        ASSERT_TRUE(std::regex_match(lines.back(), m, bestmove_line())) << joined(lines);
        std::vector<std::string> played = {m[1].str()};
        if (m[2].matched) played.push_back(m[2].str());
        EXPECT_EQ(illegal_move_in(fen, played), "");
    }
    send_line(e, "setoption name Threads value 1");
    const std::string single = "setoption name Clear Hash\n" + position + "go depth 9\n";
    const std::vector<std::string> lines = search(e, single);
    EngineProcess linux_build;
    ASSERT_TRUE(start_quiet(linux_build, engine_binary()));
    const std::vector<std::string> expected = search(linux_build, position + "go depth 9\n");
    EXPECT_EQ(without_clock_figures(joined(lines)), without_clock_figures(joined(expected)));
    EXPECT_EQ(quit_and_wait(e), 0);
    EXPECT_EQ(quit_and_wait(linux_build), 0);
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
