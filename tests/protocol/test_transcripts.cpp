// Input that is never silently misread, through the real binary of both word
// sizes: go parameters in any order, numbers that are not numbers, values out
// of range, commands by their first word, position lines of the wrong shape,
// options that keep their values, perft and bench depths.  Each row sends its
// lines and an isready, checks the lines that must come (each a prefix, in
// order), and whether a bestmove must come by itself or only after the
// closing command.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "uci_session.h"

using namespace uci_session;

namespace {

struct Row {
    const char* name;
    const char* input;                  // lines, each ended by LF
    std::vector<const char*> expected;  // prefixes of lines that must come, in this order
    bool reports;                       // a bestmove comes without being asked for
    const char* then;                   // when it does not: the command that asks for it ("" for none)
    std::vector<const char*> absent;    // prefixes of lines that must not come before then
};

const std::vector<Row>& rows() {
    static const std::vector<Row> r = {
        // Every limit applies, whatever the order.
        {"clock after depth", "position startpos\ngo depth 30 wtime 500 btime 500\n", {"info depth 1"}, true, "", {}},
        {"clock before depth", "position startpos\ngo wtime 500 btime 500 depth 30\n", {"info depth 1"}, true, "", {}},
        // Pondering and analysis report only when asked.
        {"ponder with a depth", "position startpos\ngo ponder depth 4\n", {"info depth 4"}, false, "ponderhit", {}},
        {"infinite with a depth", "position startpos\ngo infinite depth 3\n", {"info depth 3"}, false, "stop", {}},
        // Numbers that are not numbers leave the parameter as it was.
        {"depth not a number", "go depth abc\n", {"info string go depth needs a number, not abc"}, false, "stop", {}},
        {"depth without a value", "go depth\n", {"info string go depth needs a number"}, false, "stop", {}},
        {"move time not a number",
         "go movetime abc\n",
         {"info string go movetime needs a number, not abc"},
         false,
         "stop",
         {}},
        {"node count not a number",
         "go nodes 12x\n",
         {"info string go nodes needs a number, not 12x"},
         false,
         "stop",
         {}},
        {"a parameter word as a value",
         "go depth movetime 200\n",
         {"info string go depth needs a number, not movetime"},
         true,
         "",
         {}},
        {"unknown parameter",
         "go depth 2 sideways\n",
         {"info string go: unknown parameter, skipped: sideways"},
         true,
         "",
         {}},
        // Values out of range are brought into it.
        {"depth 0",
         "go depth 0\n",
         {"info string go depth is 1 to 118: 0 taken as 1", "info depth 1"},
         true,
         "",
         {"info depth 2"}},
        {"negative depth",
         "go depth -3\n",
         {"info string go depth is 1 to 118: -3 taken as 1", "info depth 1"},
         true,
         "",
         {"info depth 2"}},
        {"nodes 0", "go nodes 0\n", {"info string go nodes must be at least 1"}, true, "", {}},
        {"Hash not a number",
         "setoption name Hash value abc\n",
         {"info string not a number, value kept for option Hash: abc"},
         false,
         "",
         {}},
        {"MultiPV 0",
         "setoption name MultiPV value 0\ngo depth 6\n",
         {"info string option MultiPV is 1 to 64: 0 taken as 1", "info depth 6 seldepth"},
         true,
         "",
         {"info multipv"}},
        {"MultiPV not a number",
         "setoption name MultiPV value -x\n",
         {"info string not a number, value kept for option MultiPV: -x"},
         false,
         "",
         {}},
        // Commands by their first word, with any white space.
        {"words that begin like commands",
         "goodbye\ngopher\nbenchmark\nperftx 2\n",
         {"info string unknown command: goodbye", "info string unknown command: gopher",
          "info string unknown command: benchmark", "info string unknown command: perftx"},
         false,
         "",
         {"info depth", "Positions parsed", "Nodes searched"}},
        // Truncated words are no parameters, and during a search no commands.
        {"truncated go parameters",
         "go w 1000 dept 3 infinit\n",
         {"info string go: unknown parameter, skipped: w", "info string go: unknown parameter, skipped: 1000",
          "info string go: unknown parameter, skipped: dept", "info string go: unknown parameter, skipped: 3",
          "info string go: unknown parameter, skipped: infinit"},
         false,
         "stop",
         {}},
        {"truncated go parameters with a limit",
         "go movetim 100 depth 2\n",
         {"info string go: unknown parameter, skipped: movetim", "info string go: unknown parameter, skipped: 100",
          "info depth 2"},
         true,
         "",
         {"info depth 3"}},
        {"truncated commands during a search",
         "go infinite\nsto\nponderhi\nqui\nisread\n",
         {"info string unknown command: sto", "info string unknown command: ponderhi",
          "info string unknown command: qui", "info string unknown command: isread"},
         false,
         "stop",
         {}},
        {"white space around and between words",
         "\tposition   startpos\tmoves  e2e4 \n  go\tdepth   2  \n",
         {"info depth 2"},
         true,
         "",
         {}},
        // position lines of the wrong shape keep the position.
        {"position alone",
         "position\n",
         {"info string position refused, position kept: position needs startpos or fen"},
         false,
         "",
         {}},
        {"position fen without a FEN",
         "position fen\n",
         {"info string position refused, position kept: position fen needs a FEN"},
         false,
         "",
         {}},
        {"moves without the word moves",
         "position startpos e2e4\n",
         {"info string position refused, position kept: only a move list"},
         false,
         "",
         {}},
        {"a move with a stray letter",
         "position startpos moves e2e4x\n",
         {"info string illegal move e2e4x"},
         false,
         "",
         {}},
        // An option keeps its value until the user sets another.
        {"MultiPV after ucinewgame, uci and a timed search",
         "setoption name MultiPV value 3\nisready\nuci\nucinewgame\nposition startpos\ngo wtime 2000 btime 2000\n",
         {"uciok", "info multipv 3"},
         true,
         "",
         {}},
        // perft and bench say what they do with their depth.
        {"perft without a depth", "perft\n", {"info string perft needs a depth"}, false, "", {"Nodes searched"}},
        {"perft with a word", "perft abc\n", {"info string perft needs a depth"}, false, "", {"Nodes searched"}},
        {"bench below its depths",
         "bench 4\n",
         {"info string bench depth is 5 to 32: searching at 5", "Benchmark: depth = 5"},
         false,
         "",
         {}},
        {"bench with a word",
         "bench deep\n",
         {"info string bench depth must be a number from 5 to 32: searching at 5", "Benchmark: depth = 5"},
         false,
         "",
         {}},
    };
    return r;
}

class Transcripts : public BothBuilds {};

}  // namespace

TEST_P(Transcripts, Each_Row_Answers_As_Written) {
    for (const Row& row : rows()) {
        SCOPED_TRACE(row.name);
        EngineProcess e;
        ASSERT_TRUE(start_quiet(e, binary));
        send_raw(e, std::string(row.input) + "isready\n");
        std::vector<std::string> lines = read_until(e, "readyok", ReplyTimeoutMs);
        ASSERT_FALSE(lines.empty());
        ASSERT_EQ(lines.back(), "readyok") << joined(lines);
        if (row.reports) {
            if (!any_starts_with(lines, "bestmove")) {
                const std::vector<std::string> more = read_until(e, "bestmove", ReplyTimeoutMs);
                lines.insert(lines.end(), more.begin(), more.end());
            }
            ASSERT_TRUE(any_starts_with(lines, "bestmove")) << joined(lines);
        } else {
            // The benchmark answers isready while it runs; its summary follows.
            if (std::string(row.input).find("bench") == 0) {
                const std::vector<std::string> more = read_until(e, "nodes = ", ReplyTimeoutMs);
                lines.insert(lines.end(), more.begin(), more.end());
            }
            const std::vector<std::string> more = lines_within(e, 400);
            lines.insert(lines.end(), more.begin(), more.end());
            EXPECT_FALSE(any_starts_with(lines, "bestmove")) << joined(lines);
        }
        for (const char* prefix : row.absent)
            EXPECT_FALSE(any_starts_with(lines, prefix)) << prefix << "\n" << joined(lines);
        size_t at = 0;
        for (const char* prefix : row.expected) {
            while (at < lines.size() && !starts_with(lines[at], prefix)) at++;
            EXPECT_LT(at, lines.size()) << "missing, or out of order: " << prefix << "\n" << joined(lines);
        }
        if (!row.reports && row.then[0]) {
            const std::vector<std::string> report = search(e, std::string(row.then) + "\n");
            ASSERT_FALSE(report.empty());
            EXPECT_TRUE(std::regex_match(report.back(), bestmove_line())) << joined(report);
        }
        EXPECT_EQ(quit_and_wait(e), 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Builds, Transcripts, testing::ValuesIn(builds_under_test()), build_name);
