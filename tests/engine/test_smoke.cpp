// The first things that must work: the start position's key, and the real
// binary answering uci.
#include <gtest/gtest.h>

#include "board/board.h"
#include "engine_process.h"
#include "search/search.h"

TEST(Smoke, Start_Position_Key) {
    // Other tests leave other positions behind.
    new_game();
    EXPECT_EQ(PositionStack[0].key, 0xFE20AB45636FFACDULL);
}

TEST(Smoke, Binary_Answers_Uci) {
    int status = 0;
    const std::string out = run_session("uci\nquit\n", &status);
    EXPECT_EQ(status, 0);
    EXPECT_NE(out.find("uciok"), std::string::npos) << out;
}
