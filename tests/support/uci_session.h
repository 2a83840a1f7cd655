// Helpers for the tests that drive the engine binary through a search: the
// line formats of the search output, a session that reads up to the report,
// the legality of reported moves checked with the engine's own generator,
// and the choice between this build's binary and the other word size's.
#pragma once

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "board/board.h"
#include "engine_process.h"
#include "movegen/movegen.h"
#include "protocol/protocol.h"

namespace uci_session {

// Long enough for the sanitizer build on a loaded machine.
constexpr int ReplyTimeoutMs = 60000;

// The position command of a FEN, as a line.
inline std::string position_line(const char* fen) { return std::string("position fen ") + fen + "\n"; }

inline const std::regex& depth_line() {
    static const std::regex r(R"(^info depth (\d+)$)");
    return r;
}
// depth, seldepth, score kind, score number, bound (" lowerbound" or
// " upperbound"), nodes, pv; then nps, hashfull and time
inline const std::regex& pv_line() {
    static const std::regex r(
        R"(^info depth (\d+) seldepth (\d+) score (cp|mate) (-?\d+)( lowerbound| upperbound)? nodes (\d+) nps \d+ hashfull \d+(?: tbhits \d+)? time \d+ pv ((?:[a-h][1-8][a-h][1-8][qrbn]?)(?: [a-h][1-8][a-h][1-8][qrbn]?)*)$)");
    return r;
}
// index, depth, score kind, score number, nodes, pv
inline const std::regex& multipv_line() {
    static const std::regex r(
        R"(^info multipv (\d+) depth (\d+) score (cp|mate) (-?\d+) nodes (\d+) nps \d+ hashfull \d+(?: tbhits \d+)? time \d+ pv ((?:[a-h][1-8][a-h][1-8][qrbn]?)(?: [a-h][1-8][a-h][1-8][qrbn]?)*)$)");
    return r;
}
// The figures of time, speed and table use on a line with a score.
// tbhits stays -1 on a line without it.
struct LineFigures {
    long long nodes = -1, nps = -1, hashfull = -1, time = -1, tbhits = -1;
};
inline LineFigures line_figures(const std::string& line) {
    static const std::regex r(R"( nodes (\d+) nps (\d+) hashfull (\d+)(?: tbhits (\d+))? time (\d+) pv )");
    std::smatch m;
    LineFigures f;
    if (std::regex_search(line, m, r)) {
        f.nodes = std::stoll(m[1].str());
        f.nps = std::stoll(m[2].str());
        f.hashfull = std::stoll(m[3].str());
        if (m[4].matched) f.tbhits = std::stoll(m[4].str());
        f.time = std::stoll(m[5].str());
    }
    return f;
}
inline const std::regex& nodes_line() {
    static const std::regex r(R"(^info nodes (\d+)$)");
    return r;
}
// move, ponder move (may be empty)
inline const std::regex& bestmove_line() {
    static const std::regex r(
        R"(^bestmove ([a-h][1-8][a-h][1-8][qrbn]?|0000)(?: ponder ([a-h][1-8][a-h][1-8][qrbn]?))?$)");
    return r;
}

inline long long monotonic_ms() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec * 1000LL + ts.tv_nsec / 1000000;
}

inline bool starts_with(const std::string& s, const std::string& prefix) {
    return s.compare(0, prefix.size(), prefix) == 0;
}

inline std::vector<std::string> words(const std::string& text) {
    std::istringstream in(text);
    std::vector<std::string> out;
    std::string w;
    while (in >> w) out.push_back(w);
    return out;
}

// Starts the binary and reads its banner (the name line and an empty line).
inline bool start_quiet(EngineProcess& e, const char* binary) {
    if (!start_engine(e, binary)) return false;
    std::string line;
    if (!read_output_line(e, line, ReplyTimeoutMs) || line != "Brisel 1.0a") return false;
    return read_output_line(e, line, ReplyTimeoutMs) && line.empty();
}

// Sends the lines and reads up to the first "bestmove" line (included).
inline std::vector<std::string> search(EngineProcess& e, const std::string& commands, int timeout_ms = ReplyTimeoutMs) {
    send_raw(e, commands);
    return read_until(e, "bestmove", timeout_ms);
}

// Everything printed within the next ms milliseconds.
inline std::vector<std::string> lines_within(EngineProcess& e, int ms) {
    std::vector<std::string> lines;
    const long long deadline = monotonic_ms() + ms;
    std::string line;
    for (;;) {
        const long long left = deadline - monotonic_ms();
        if (left <= 0 || !read_output_line(e, line, static_cast<int>(left))) return lines;
        lines.push_back(line);
    }
}

inline bool any_starts_with(const std::vector<std::string>& lines, const std::string& prefix) {
    for (const std::string& l : lines)
        if (starts_with(l, prefix)) return true;
    return false;
}

// The count of the first "info nodes" line, or -1.
inline long long report_nodes(const std::vector<std::string>& lines) {
    std::smatch m;
    for (const std::string& l : lines)
        if (std::regex_match(l, m, nodes_line())) return std::stoll(m[1].str());
    return -1;
}

// The lines without their elapsed time and speed, which differ from run to
// run; everything else a search prints is fixed.
inline std::string without_clock_figures(const std::vector<std::string>& lines) {
    static const std::regex clock(R"( nps \d+ hashfull (\d+) time \d+)");
    std::string out;
    for (const std::string& l : lines) out += std::regex_replace(l, clock, " hashfull $1") + "\n";
    return out;
}

inline int quit_and_wait(EngineProcess& e) {
    send_line(e, "quit");
    return wait_exit(e, ReplyTimeoutMs);
}

// A file of its own for an engine's standard error, named after the test
// process; take() gives what it holds and removes it.
struct ErrorFile {
    std::string path;
    explicit ErrorFile(const char* tag)
        : path("/tmp/brisel-" + std::string(tag) + "-" + std::to_string(getpid()) + ".txt") {}
    std::string take() const {
        std::ifstream in(path);
        std::stringstream text;
        text << in.rdbuf();
        unlink(path.c_str());
        return text.str();
    }
};

// The ThreadSanitizer build, its reports into err, past its banner line.
inline bool start_under_thread_sanitizer(EngineProcess& e, const char* binary, const ErrorFile& err) {
    setenv("TSAN_OPTIONS", "halt_on_error=0 exitcode=66 report_signal_unsafe=0", 1);
    if (!start_engine(e, binary, err.path.c_str())) return false;
    std::string line;
    return read_output_line(e, line, ReplyTimeoutMs);
}

// quit: the engine ends with status 0 and has written nothing to err.
inline void expect_clean_quit(EngineProcess& e, const ErrorFile& err) {
    send_line(e, "quit");
    read_all(e, ReplyTimeoutMs);
    EXPECT_EQ(wait_exit(e, ReplyTimeoutMs), 0);
    EXPECT_EQ(err.take(), "") << "standard error";
}

inline std::string joined(const std::vector<std::string>& lines) {
    std::string s;
    for (const std::string& l : lines) s += l + "\n";
    return s;
}

// Sets up fen and plays the moves in-process; "" when every move was legal in
// turn, else a description of the first one that was not.  The start
// position is set up again afterwards.
inline std::string illegal_move_in(const std::string& fen, const std::vector<std::string>& moves) {
    std::string error;
    if (setup_position(fen.c_str()) != nullptr) return "fen refused: " + fen;
    for (size_t i = 0; i < moves.size() && error.empty(); i++) {
        Move legal[LegalListSize];
        const int n = gen_legal(legal);
        const int m = move_from_text(moves[i].c_str());
        bool found = false;
        for (int j = 0; j < n; j++) found |= legal[j] == m;
        char text[8];
        move_to_text(m, text);
        if (!found || moves[i] != text)
            error = "move " + std::to_string(i + 1) + " (" + moves[i] + ") is not legal";
        else
            do_move(m);
    }
    setup_position(StartFen);
    return error;
}

// The standard output of the binary started with arguments (words as a
// shell splits them) and an empty standard input; *status is its exit
// status, or -1 when it did not exit.
inline std::string run_command_line(const char* binary, const std::string& arguments, int* status) {
    *status = -1;
    FILE* p = popen(("'" + std::string(binary) + "' " + arguments + " </dev/null").c_str(), "r");
    if (!p) return "";
    std::string out;
    char chunk[4096];
    size_t n;
    while ((n = std::fread(chunk, 1, sizeof chunk, p)) > 0) out.append(chunk, n);
    const int s = pclose(p);
    if (s != -1 && WIFEXITED(s)) *status = WEXITSTATUS(s);
    return out;
}

// The builds a parameterised test runs against: this build's binary and,
// where the cross-build tests are compiled in (the 64-bit test build of the
// test command), the other word size's.
inline std::vector<int> builds_under_test() {
#if BRISEL_CROSS_TESTS
    return {0, 1};
#else
    return {0};
#endif
}

// The binary of this build (0) or of the other word size (1).
inline const char* binary_of_build(int which) { return which == 0 ? engine_binary() : peer_binary(); }

inline std::string build_name(const testing::TestParamInfo<int>& info) {
    return info.param == 0 ? "ThisBuild" : "OtherWordSize";
}

// Fixture of the tests that run against both builds' binaries.
class BothBuilds : public testing::TestWithParam<int> {
  protected:
    const char* binary = nullptr;
    void SetUp() override {
        binary = binary_of_build(GetParam());
        REQUIRE_CONFIGURED(binary[0], "the other word size's build (BRISEL_PEER_BINARY)");
    }
};

}  // namespace uci_session
