// The principal variation of the info lines always names at least one move.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "board/board.h"
#include "protocol/protocol.h"
#include "search/search.h"
#include "search/tt.h"

namespace {

// While it lives, standard input is a pipe with nothing in it, so that a
// search run here polls no input and never meets its end.
struct QuietInput {
    int saved = dup(0);
    int fds[2] = {-1, -1};
    QuietInput() {
        if (pipe(fds) == 0) dup2(fds[0], 0);
    }
    ~QuietInput() {
        dup2(saved, 0);
        close(saved);
        close(fds[0]);
        close(fds[1]);
    }
};

std::string run_command(const char* line) {
    std::snprintf(input_line, InputLineSize, "%s", line);
    testing::internal::CaptureStdout();
    execute_command(input_line);
    std::fflush(stdout);
    return testing::internal::GetCapturedStdout();
}

}  // namespace

// Found in a game: the root's bucket held a deeper lower bound without a move
// (a null-move cut from an earlier search, when this position was inside the
// tree) and with a higher value, so the root search's own store kept that
// entry and the walk found no move: "... pv " with nothing after it.
TEST(PvText, Root_Line_Names_The_Best_Move_When_A_Deeper_Bound_Has_None) {
    run_command("ucinewgame");
    run_command("position startpos");
    current_record = PositionStack;
    store_lower(0, 400, 60);  // deeper and higher than anything depth 6 finds here

    std::string out;
    {
        QuietInput quiet;
        out = run_command("go depth 6");
    }
    const size_t at = out.find("info depth 6 seldepth");
    ASSERT_NE(at, std::string::npos) << out;
    const std::string line = out.substr(at, out.find('\n', at) - at);
    const size_t pv = line.find(" pv ");
    ASSERT_NE(pv, std::string::npos) << line;
    const std::string moves = line.substr(pv + 4);
    ASSERT_GE(moves.size(), 4u) << line;

    const size_t best = out.find("bestmove ");
    ASSERT_NE(best, std::string::npos) << out;
    EXPECT_EQ(moves.substr(0, 4), out.substr(best + 9, 4)) << out;
    run_command("ucinewgame");
}
