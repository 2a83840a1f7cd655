// The go command through the real binary: fixed depths, the shortcuts of a
// timed search (a single legal move, an answer from the PV hash), the move
// time and node limits, positions without a legal move, pondering, and
// timed searches that must end well within the clock.  Each check runs
// against this build and, when configured, the build of the other word size.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "board/board.h"
#include "movegen/movegen.h"
#include "protocol/protocol.h"
#include "search/search.h"
#include "uci_session.h"

using namespace uci_session;

namespace {

const char* const StartPosition = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";
const char* const Middlegame = "2b1rrk1/2q1n1bp/3p2p1/1pnPpp2/p1p1P2N/P1P1BN1P/1PB1QPP1/3RR1K1 w - f6 0 21";
const char* const RookEnding = "5r2/6kr/3p4/1p6/p2qp1P1/P1P2p1P/1P5R/4R1K1 w - - 0 47";
const char* const InCheck = "r1bqkbnr/pppp1ppp/2n5/1B2p3/4P3/5N2/PPPP1PPP/RNBQK2R b KQkq - 0 1";
// The pawn on b7 is one step from promotion, so b7b8q can turn up in a shallow variation.
const char* const PawnRace = "8/1P6/8/8/8/8/k7/4K3 w - - 0 1";
// The rook mates on a8 because Black's own pawns shut the king in, so tests can expect exactly
// "bestmove a1a8".
const char* const MateInOne = "6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1";
// White's king is in check from the rook on g1 and can only take it.
const char* const SingleMove = "6k1/pp4p1/2p5/2bp4/8/P5Pb/1P3r1P/2BRRNrK w - - 0 1";
// The queen on g7 gives check and is guarded by its king.
const char* const Checkmated = "7k/6Q1/6K1/8/8/8/8/8 b - - 0 1";
// The queen on f7 gives no check but, with its king, covers g8, g7 and h7.
const char* const Stalemated = "7k/5Q2/6K1/8/8/8/8/8 b - - 0 1";

// The pv of a PV line as separate moves.
std::vector<std::string> pv_moves(const std::string& line) {
    std::smatch m;
    // A line of another kind gives an empty list, so callers may pass in any output line, but must
    // make sure the list is not empty before they take its first move.
    if (!std::regex_match(line, m, pv_line())) return {};
    return words(m[7].str());
}

// Checks the report at the end of lines: "info nodes N" then a bestmove line
// whose move (and ponder move) is legal in fen.  Returns the best move.
std::string check_report(const std::vector<std::string>& lines, const char* fen) {
    // Works from the end of the output, so whatever lines come before the report do not matter. On
    // a missing report or bestmove line it records a failure and returns "", and the caller's test
    // goes on.
    std::smatch m;
    if (lines.size() < 2) {
        ADD_FAILURE() << "no report:\n" << joined(lines);
        return "";
    }
    EXPECT_TRUE(std::regex_match(lines[lines.size() - 2], nodes_line())) << joined(lines);
    const std::string& last = lines.back();
    if (!std::regex_match(last, m, bestmove_line())) {
        ADD_FAILURE() << "no bestmove line:\n" << joined(lines);
        return "";
    }
    std::vector<std::string> played = {m[1].str()};
    // The ponder move is optional. When present it is appended after the best move, so it is
    // checked as the reply in the position that the best move leads to, not in fen itself.
    if (m[2].matched) played.push_back(m[2].str());
    EXPECT_EQ(illegal_move_in(fen, played), "") << last;
    return m[1].str();
}

// How far beyond a node limit a search may go: the tree polls every few
// hundred moves when a node limit is set.
constexpr long long NodeLimitSlack = 1000;

// Each TEST_P on this fixture runs once for each build that builds_under_test() gives to the
// instantiation further down; binary names the engine under test.
class GoCommand : public BothBuilds {};

}  // namespace

TEST_P(GoCommand, Depth_Up_To_5_Prints_Depth_Lines_Then_One_Line_For_The_Best_Move) {
    // The depth is read from the whole token, however many digits it has.
    const std::string padded = std::string(40, '0') + "3";
    const struct {
        const char* fen;
        int depth;
        const char* text;  // the depth as sent, when not written plainly
    } cases[] = {{StartPosition, 1, nullptr}, {StartPosition, 5, nullptr}, {RookEnding, 3, nullptr},
                 {InCheck, 5, nullptr},       {Middlegame, 4, nullptr},    {StartPosition, 3, padded.c_str()},
                 {StartPosition, 2, "+2"}};
    for (const auto& c : cases) {
        const std::string depth_text = c.text ? c.text : std::to_string(c.depth);
        SCOPED_TRACE(std::string(c.fen) + " depth " + depth_text);
        // A process of its own for each case keeps the tables filled by one search from shortening
        // or changing the next.
        EngineProcess e;
        ASSERT_TRUE(start_quiet(e, binary));
        const std::vector<std::string> lines = search(e, position_line(c.fen) + "go depth " + depth_text + "\n");
        // One announcement for each depth, then the best move's line, the node count and bestmove:
        // depth 5 gives 5 + 3 = 8 lines. This exact count also rules out PV lines from the
        // iterations.
        ASSERT_EQ(lines.size(), static_cast<size_t>(c.depth + 3)) << joined(lines);
        for (int d = 1; d <= c.depth; d++) EXPECT_EQ(lines[d - 1], "info depth " + std::to_string(d));
        const std::string best = check_report(lines, c.fen);
        // No line of the iterations themselves: the one before the report
        // belongs to the best move and its depth.
        const std::string& last = lines[c.depth];
        std::smatch m;
        ASSERT_TRUE(std::regex_match(last, m, pv_line())) << last;
        EXPECT_EQ(std::stoi(m[1].str()), c.depth);
        EXPECT_FALSE(m[5].matched) << "the last iteration was completed: an exact score";
        ASSERT_FALSE(pv_moves(last).empty());
        EXPECT_EQ(pv_moves(last)[0], best);
        EXPECT_EQ(illegal_move_in(c.fen, pv_moves(last)), "");
        EXPECT_GT(report_nodes(lines), 0);
        // The best move's line and the report must show the same total: no nodes may be counted
        // between the two.
        EXPECT_EQ(line_figures(last).nodes, report_nodes(lines));
        EXPECT_EQ(quit_and_wait(e), 0);
    }
}

TEST_P(GoCommand, Depth_6_And_More_Prints_PV_Lines_Whose_Moves_Are_Legal_In_Turn) {
    const struct {
        const char* fen;
        int depth;
    } cases[] = {{StartPosition, 8}, {Middlegame, 7}, {RookEnding, 8}, {InCheck, 6}, {PawnRace, 9}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.fen) + " depth " + std::to_string(c.depth));
        EngineProcess e;
        ASSERT_TRUE(start_quiet(e, binary));
        const std::vector<std::string> lines =
            search(e, position_line(c.fen) + "go depth " + std::to_string(c.depth) + "\n");
        ASSERT_GE(lines.size(), 3u) << joined(lines);
        const std::string best = check_report(lines, c.fen);

        // State carried from line to line: the announced depth may repeat or rise by one but never
        // skip, each PV line must carry the depth announced last, and node counts must not fall.
        int depth_announced = 0, pv_lines = 0, last_exact_depth = 0;
        long long last_nodes = 0;
        std::string last_pv_line;
        // Stops short of the last two lines, the node count and bestmove, which check_report has
        // already examined.
        for (size_t i = 0; i + 2 < lines.size(); i++) {
            const std::string& l = lines[i];
            SCOPED_TRACE(l);
            std::smatch m;
            if (std::regex_match(l, m, depth_line())) {
                const int d = std::stoi(m[1].str());
                EXPECT_GE(d, depth_announced);
                EXPECT_LE(d, depth_announced + 1);
                depth_announced = d;
                continue;
            }
            ASSERT_TRUE(std::regex_match(l, m, pv_line())) << "unexpected line";
            pv_lines++;
            const int d = std::stoi(m[1].str());
            EXPECT_EQ(d, depth_announced) << "a PV line belongs to the depth being searched";
            EXPECT_GE(d, 6) << "no PV line below depth 6";
            const long long n = std::stoll(m[6].str());
            EXPECT_GE(n, last_nodes);
            last_nodes = n;
            // A score marked as a bound does not count as the result of its depth; the check after
            // the loop wants an unmarked one for the final depth.
            if (!m[5].matched) last_exact_depth = d;
            EXPECT_EQ(illegal_move_in(c.fen, words(m[7].str())), "");
            last_pv_line = l;
        }
        // PV lines start at depth 6, so a search to depth 8 owes at least three, for depths 6, 7
        // and 8. A depth may print more than one.
        EXPECT_GE(pv_lines, c.depth - 5);
        EXPECT_EQ(last_exact_depth, c.depth) << "the search ends with an exact line of the last depth";
        // The last variation must stand directly before the two report lines, with no depth
        // announced after it.
        EXPECT_EQ(lines[lines.size() - 3], last_pv_line);
        EXPECT_EQ(last_pv_line.find(" lowerbound "), std::string::npos);
        ASSERT_FALSE(pv_moves(last_pv_line).empty());
        EXPECT_EQ(pv_moves(last_pv_line)[0], best) << "the best move heads the last principal variation";
        // The report may count more nodes than the last PV line, since the search can go on after
        // printing it.
        EXPECT_GE(report_nodes(lines), last_nodes);
        EXPECT_EQ(quit_and_wait(e), 0);
    }
}

TEST_P(GoCommand, A_Promotion_In_The_Variation_Is_Written_With_Its_Letter) {
    EngineProcess e;
    ASSERT_TRUE(start_quiet(e, binary));
    const std::vector<std::string> lines = search(e, position_line(PawnRace) + "go depth 9\n");
    bool promotion_seen = false;
    for (const std::string& l : lines)
        for (const std::string& mv : pv_moves(l)) promotion_seen |= mv == "b7b8q";
    EXPECT_TRUE(promotion_seen) << joined(lines);
    EXPECT_EQ(quit_and_wait(e), 0);
}

TEST_P(GoCommand, Depth_Below_1_Searches_One_Ply) {
    EngineProcess reference;
    ASSERT_TRUE(start_quiet(reference, binary));
    // One ply searched on request is the model: the clamped depths must give the same lines, with
    // one message in front.
    const std::vector<std::string> one_ply = search(reference, position_line(Middlegame) + "go depth 1\n");
    EXPECT_EQ(quit_and_wait(reference), 0);
    for (const char* depth : {"0", "-3", "-99999999999"}) {
        SCOPED_TRACE(depth);
        EngineProcess e;
        ASSERT_TRUE(start_quiet(e, binary));
        const std::vector<std::string> lines = search(e, position_line(Middlegame) + "go depth " + depth + "\n");
        ASSERT_GE(lines.size(), 2u);
        // The message repeats the depth as it was sent, even for a number beyond 32 bits.
        EXPECT_EQ(lines[0], std::string("info string go depth is 1 to 118: ") + depth + " taken as 1");
        ASSERT_EQ(lines.size(), one_ply.size() + 1) << joined(lines);
        for (size_t i = 0; i < one_ply.size(); i++)
            if (!starts_with(one_ply[i], "info depth 1 ")) {
                EXPECT_EQ(lines[i + 1], one_ply[i]);
            }
        EXPECT_EQ(quit_and_wait(e), 0);
    }
}

TEST_P(GoCommand, Searches_Without_An_End_Of_Their_Own_Wait_For_Stop_Or_Ponderhit) {
    // The mate is found at once, so every iteration is short: a search
    // without a limit runs through 55 plies and then waits; an infinite or
    // pondering one also waits once a limit of its own is reached.
    const struct {
        const char* go;
        int last_depth;
        const char* end;
    } cases[] = {{"go infinite", 55, "stop"},
                 {"go", 55, "stop"},
                 {"go ponder wtime 1000 btime 1000", 55, "ponderhit"},
                 {"go infinite depth 3", 3, "stop"},
                 {"go depth 3 infinite", 3, "stop"},
                 {"go ponder depth 4", 4, "ponderhit"},
                 {"go ponder mate 1", 1, "ponderhit"},
                 {"go infinite mate 1", 1, "stop"}};
    for (const auto& c : cases) {
        // The expected last line depends on the depth. At 55 it is the PV line, told from the bare
        // announcement by "seldepth"; at 3 it is the announcement "info depth 3", because the PV
        // line is held back for the report.
        SCOPED_TRACE(c.go);
        EngineProcess e;
        ASSERT_TRUE(start_quiet(e, binary));
        send_raw(e, position_line(MateInOne) + c.go + "\n");
        // Depths below 6 show no line of their own until the report.
        const bool lines_shown = c.last_depth >= 6;
        const std::string last = "info depth " + std::to_string(c.last_depth) + (lines_shown ? " seldepth" : "");
        const std::vector<std::string> lines = read_until(e, last, ReplyTimeoutMs);
        ASSERT_FALSE(lines.empty());
        ASSERT_TRUE(starts_with(lines.back(), last)) << joined(lines);
        EXPECT_FALSE(any_starts_with(lines, "bestmove"));
        // Half a second of silence shows that the search has run out of depths and is waiting,
        // rather than pausing between two iterations.
        const std::vector<std::string> after = lines_within(e, 500);
        EXPECT_TRUE(after.empty()) << "nothing comes after the last depth:\n" << joined(after);
        const std::vector<std::string> report = search(e, std::string(c.end) + "\n");
        // With the PV line already read, the node count and bestmove remain. For a depth below 6
        // the held back PV line comes first, which makes three.
        ASSERT_EQ(report.size(), lines_shown ? 2u : 3u) << joined(report);
        if (!lines_shown) {
            EXPECT_TRUE(starts_with(report[0], last + " seldepth")) << report[0];
        }
        EXPECT_TRUE(std::regex_match(report[report.size() - 2], nodes_line()));
        EXPECT_EQ(report.back(), "bestmove a1a8");
        EXPECT_EQ(quit_and_wait(e), 0);
    }
}

// These run on the mate position as well, where a search without a limit stops at 55 plies and
// waits. A depth given explicitly goes past 55, up to 118, while a node limit too large to be
// reached ends at 55 and reports unasked.
TEST_P(GoCommand, Every_Search_With_A_Limit_Of_Its_Own_Ends_By_Itself) {
    const struct {
        const char* go;
        const char* first;  // the first line, when it is a message
        int last_depth;     // of the last line before the report; 0: not checked
    } cases[] = {
        {"go depth 56", nullptr, 56},
        {"go depth 60", nullptr, 60},
        {"go depth 118", nullptr, 118},
        {"go depth 1000", "info string go depth is 1 to 118: 1000 taken as 118", 118},
        {"go movestogo 10 depth 56", nullptr, 0},
        {"go mate 1", nullptr, 1},
        {"go nodes 100000000", nullptr, 55},
        {"go wtime 100000 btime 100000", nullptr, 0},
        {"go movetime 400", nullptr, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.go);
        EngineProcess e;
        ASSERT_TRUE(start_quiet(e, binary));
        const std::vector<std::string> lines = search(e, position_line(MateInOne) + c.go + "\n");
        // Guards the index of the third line from the end, which is the last line before the
        // report.
        ASSERT_GE(lines.size(), 3u) << joined(lines);
        EXPECT_EQ(lines.back(), "bestmove a1a8");
        if (c.first) {
            EXPECT_EQ(lines[0], c.first);
        }
        // The final depth is checked just where the command fixes it; under a clock it depends on
        // the speed of the machine.
        if (c.last_depth) {
            EXPECT_TRUE(
                starts_with(lines[lines.size() - 3], "info depth " + std::to_string(c.last_depth) + " seldepth"))
                << joined(lines);
        }
        EXPECT_EQ(quit_and_wait(e), 0);
    }
}

TEST_P(GoCommand, No_Legal_Move_Reports_Nodes_0_And_Bestmove_0000) {
    const struct {
        const char* go;
        const char* end;  // the command that asks for the report of a search that waits, or ""
    } cases[] = {{"go depth 5", ""},
                 {"go wtime 60000 btime 60000", ""},
                 {"go movetime 1000", ""},
                 {"go nodes 1000", ""},
                 {"go depth 1", ""},
                 {"go infinite", "stop"},
                 {"go infinite depth 2", "stop"},
                 {"go ponder wtime 1000 btime 1000", "ponderhit"}};
    for (const char* fen : {Checkmated, Stalemated})
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(fen) + " " + c.go);
            EngineProcess e;
            ASSERT_TRUE(start_quiet(e, binary));
            // Sent without reading up to bestmove, because the waiting searches would not print
            // one until their end command arrives.
            send_raw(e, position_line(fen) + c.go + "\n");
            if (c.end[0]) {
                EXPECT_TRUE(lines_within(e, 300).empty()) << "an infinite search reports only when asked";
                send_line(e, c.end);
            }
            const std::vector<std::string> lines = read_until(e, "bestmove", ReplyTimeoutMs);
            // Comparing the whole output shows that neither an announced depth nor a PV line is
            // printed when there is no move to search.
            EXPECT_EQ(joined(lines), "info nodes 0\nbestmove 0000\n");
            EXPECT_EQ(quit_and_wait(e), 0);
        }
}

TEST_P(GoCommand, Single_Legal_Move_Timed_Search_Reports_One_Line_Of_Depth_6) {
    for (const char* go :
         {"go wtime 60000 btime 60000", "go wtime 600000 btime 600000 movestogo 1", "go movetime 20000"}) {
        SCOPED_TRACE(go);
        EngineProcess e;
        ASSERT_TRUE(start_quiet(e, binary));
        const long long t0 = monotonic_ms();
        const std::vector<std::string> lines = search(e, position_line(SingleMove) + go + "\n");
        const long long elapsed = monotonic_ms() - t0;
        // The four lines are the announcement of depth 1, a PV line that already says depth 6, the
        // node count and bestmove. No announcements for depths 2 to 6 appear.
        ASSERT_EQ(lines.size(), 4u) << joined(lines);
        EXPECT_EQ(lines[0], "info depth 1");
        std::smatch m;
        ASSERT_TRUE(std::regex_match(lines[1], m, pv_line())) << lines[1];
        EXPECT_EQ(m[1].str(), "6");
        // A negative mate count means that the side to move is the one being mated: taking the
        // rook on g1 is forced and loses at once.
        EXPECT_EQ(m[3].str() + " " + m[4].str(), "mate -1");
        EXPECT_EQ(pv_moves(lines[1])[0], "h1g1");
        EXPECT_EQ(check_report(lines, SingleMove), "h1g1");
        // The bound also covers "go movetime 20000", which would take 20 seconds if the shortcut
        // did not apply to it.
        EXPECT_LT(elapsed, 10000) << "the move is played without spending the budget";
        EXPECT_EQ(quit_and_wait(e), 0);
    }
}

TEST_P(GoCommand, Single_Legal_Move_Untimed_Search_Runs_Its_Depths) {
    EngineProcess e;
    ASSERT_TRUE(start_quiet(e, binary));
    std::vector<std::string> lines = search(e, position_line(SingleMove) + "go depth 3\n");
    // The usual depth + 3 lines: without a clock the single move gets no shortcut, and all three
    // depths are announced.
    ASSERT_EQ(lines.size(), 6u) << joined(lines);
    EXPECT_EQ(lines[2], "info depth 3");
    EXPECT_TRUE(starts_with(lines[3], "info depth 3 seldepth")) << lines[3];
    EXPECT_EQ(check_report(lines, SingleMove), "h1g1");

    send_raw(e, "go infinite\n");
    // Reaching depth 7 shows that the search does not end at the depth 6 that the timed shortcut
    // reports. The process still holds the position from the search before.
    lines = read_until(e, "info depth 7", ReplyTimeoutMs);
    ASSERT_FALSE(lines.empty());
    EXPECT_TRUE(starts_with(lines.back(), "info depth 7")) << joined(lines);
    EXPECT_FALSE(any_starts_with(lines, "bestmove"));
    // Further depths may have been printed before the stop took effect; check_report looks at the
    // last two lines, so they do no harm.
    lines = search(e, "stop\n");
    EXPECT_EQ(check_report(lines, SingleMove), "h1g1");
    EXPECT_EQ(quit_and_wait(e), 0);
}

TEST_P(GoCommand, Timed_Search_Reports_Well_Within_The_Clock) {
    const struct {
        const char* position;
        const char* go;
        // The upper bound on the measured time, in ms. In the rows where Black has no time left it
        // is not a clock value but a margin chosen for the test.
        long long clock_ms;
    } cases[] = {
        {"position startpos\n", "go wtime 1000 btime 1000", 1000},
        {"position startpos\n", "go wtime 2000 btime 2000 winc 100 binc 100", 2000},
        {"position startpos\n", "go wtime 3000 btime 3000 movestogo 2", 3000},
        // Black has no clock of its own here: budgets of 0, ended at the first time test.
        {"position startpos moves e2e4\n", "go wtime 60000", 1000},
        {"position startpos moves e2e4\n", "go wtime -5000 btime -5000", 1000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.go);
        EngineProcess e;
        ASSERT_TRUE(start_quiet(e, binary));
        send_raw(e, c.position);
        // The position is sent before the measurement starts and the go command after it, so the
        // time covers the search and the exchange over the pipes, but not the start of the
        // process.
        const long long t0 = monotonic_ms();
        const std::vector<std::string> lines = search(e, std::string(c.go) + "\n");
        const long long elapsed = monotonic_ms() - t0;
        ASSERT_FALSE(lines.empty());
        ASSERT_TRUE(starts_with(lines.back(), "bestmove")) << joined(lines);
        EXPECT_LT(elapsed, c.clock_ms);
        EXPECT_EQ(quit_and_wait(e), 0);
    }
}

TEST_P(GoCommand, Movetime_Search_Uses_Its_Time_In_Full_And_Reports_Soon_After) {
    for (const int ms : {300, 1200}) {
        SCOPED_TRACE(ms);
        EngineProcess e;
        ASSERT_TRUE(start_quiet(e, binary));
        const long long t0 = monotonic_ms();
        const std::vector<std::string> lines = search(e, "go movetime " + std::to_string(ms) + "\n");
        const long long elapsed = monotonic_ms() - t0;
        check_report(lines, StartPosition);
        // The measurement begins before the command is sent, so it cannot come out shorter than
        // the time the engine itself spends.
        EXPECT_GE(elapsed, ms);
        EXPECT_LT(elapsed, ms + 2000);
        EXPECT_EQ(quit_and_wait(e), 0);
    }
}

TEST_P(GoCommand, Movetime_With_Ponder_Waits_For_Ponderhit_Then_Keeps_To_The_Time) {
    EngineProcess e;
    ASSERT_TRUE(start_quiet(e, binary));
    send_line(e, "go ponder movetime 200");
    // 800 ms is four times the move time, so a search that kept to it while pondering would have
    // reported by now.
    EXPECT_FALSE(any_starts_with(lines_within(e, 800), "bestmove")) << "pondering ignores the move time";
    const long long t0 = monotonic_ms();
    const std::vector<std::string> lines = search(e, "ponderhit\n");
    EXPECT_LT(monotonic_ms() - t0, 2000) << "the move time is long gone";
    check_report(lines, StartPosition);
    EXPECT_EQ(quit_and_wait(e), 0);
}

namespace {

// Searches the start position to 12 plies and gives the position line after
// the first two moves of its variation (the opponent played the expected
// reply), and in *answer the third, the move the tables hold for it.
std::string after_the_expected_reply(EngineProcess& e, std::string* answer) {
    // Has to run in the same process as the timed search that follows, since it is this search
    // that fills the tables.
    const std::vector<std::string> first = search(e, "go depth 12\n");
    EXPECT_GE(first.size(), 3u);
    // With fewer than three lines there is no third line from the end. The short list then stands
    // in for the variation, and the size check below turns it into a failure and an empty result.
    const std::vector<std::string> pv = first.size() < 3 ? first : pv_moves(first[first.size() - 3]);
    EXPECT_GE(pv.size(), 3u) << joined(first);
    if (pv.size() < 3) return "";
    *answer = pv[2];
    // A variation e2e4 e7e5 g1f3 gives "position startpos moves e2e4 e7e5" and the answer g1f3.
    // The empty string returned on failure is what the callers assert against, so they stop before
    // using *answer.
    return "position startpos moves " + pv[0] + " " + pv[1] + "\n";
}

}  // namespace

TEST_P(GoCommand, Timed_Search_Answers_From_The_PV_Hash_When_The_Last_Search_Saw_The_Position) {
    EngineProcess e;
    ASSERT_TRUE(start_quiet(e, binary));
    std::string answer;
    const std::string moves = after_the_expected_reply(e, &answer);
    ASSERT_FALSE(moves.empty());

    // A budget of a few ms is far below the time the last search spent.
    const std::vector<std::string> lines = search(e, moves + "go wtime 100 btime 100\n");
    // The PV line, the node count and bestmove. A real search would announce depth 1 first, which
    // is the mark the next tests look for.
    ASSERT_EQ(lines.size(), 3u) << "one line from the hash, no search:\n" << joined(lines);
    std::smatch m;
    ASSERT_TRUE(std::regex_match(lines[0], m, pv_line())) << lines[0];
    EXPECT_LE(std::stoi(m[1].str()), 12);
    EXPECT_GE(std::stoi(m[1].str()), 8);
    EXPECT_TRUE(std::regex_match(lines[1], nodes_line()));
    // Compared as a prefix, since a ponder move may follow the best move.
    EXPECT_TRUE(starts_with(lines[2], "bestmove " + answer)) << lines[2];
    EXPECT_EQ(pv_moves(lines[0])[0], answer);

    // The shortcut is taken once: the next timed search of the position searches.
    const std::vector<std::string> again = search(e, moves + "go wtime 100 btime 100\n");
    EXPECT_EQ(again.front(), "info depth 1") << joined(again);
    EXPECT_EQ(quit_and_wait(e), 0);
}

// The answer the tables hold is a move that searchmoves leaves out: the
// search searches, and every line begins with a move given.
TEST_P(GoCommand, Timed_Search_With_Searchmoves_Never_Answers_From_The_PV_Hash) {
    EngineProcess e;
    ASSERT_TRUE(start_quiet(e, binary));
    std::string answer;
    const std::string moves = after_the_expected_reply(e, &answer);
    ASSERT_FALSE(moves.empty());
    // If the tables' answer were one of the two moves given, an answer from the hash could satisfy
    // the checks below, and the test would prove nothing.
    ASSERT_TRUE(answer != "a2a3" && answer != "h2h3") << answer;
    // The clock is the same as in the test where the shortcut is taken, so searchmoves is the
    // difference that must keep the search from using it.
    const std::vector<std::string> lines = search(e, moves + "go wtime 100 btime 100 searchmoves a2a3 h2h3\n");
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.front(), "info depth 1") << joined(lines);
    for (const std::string& l : lines)
        if (std::regex_match(l, pv_line())) {
            const std::string head = pv_moves(l).at(0);
            EXPECT_TRUE(head == "a2a3" || head == "h2h3") << l;
        }
    EXPECT_TRUE(any_starts_with(lines, "bestmove a2a3") || any_starts_with(lines, "bestmove h2h3")) << joined(lines);
    EXPECT_EQ(quit_and_wait(e), 0);
}

TEST_P(GoCommand, Movetime_Search_Never_Answers_From_The_PV_Hash) {
    EngineProcess e;
    ASSERT_TRUE(start_quiet(e, binary));
    std::string answer;
    const std::string moves = after_the_expected_reply(e, &answer);
    ASSERT_FALSE(moves.empty());
    // The preparation is the same as for the shortcut, but a fixed move time has to be spent
    // searching: the output must open with depth 1.
    const std::vector<std::string> lines = search(e, moves + "go movetime 200\n");
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.front(), "info depth 1") << joined(lines);
    EXPECT_EQ(quit_and_wait(e), 0);
}

TEST_P(GoCommand, Node_Limit_Ends_The_Search_Close_To_The_Limit) {
    for (const long long limit : {1000LL, 20000LL, 30000LL, 123457LL})
        for (const char* fen : {Middlegame, StartPosition, RookEnding})
            for (const char* go :
                 {"go nodes %lld", "go depth 40 nodes %lld", "go nodes %lld wtime 600000 btime 600000"}) {
                // The longest command, with limit 123457 and both clocks, takes 41 characters, and
                // snprintf would cut a longer one instead of writing past the array.
                char text[96];
                std::snprintf(text, sizeof text, go, limit);
                SCOPED_TRACE(std::string(fen) + " " + text);
                EngineProcess e;
                ASSERT_TRUE(start_quiet(e, binary));
                const std::vector<std::string> lines = search(e, position_line(fen) + text + "\n");
                check_report(lines, fen);
                const long long n = report_nodes(lines);
                // The lower bound shows that it was the node limit that ended the search, not
                // depth 40 or the clock. With the slack, a limit of 1000 allows 1000 to 2000
                // nodes.
                EXPECT_GE(n, limit);
                EXPECT_LE(n, limit + NodeLimitSlack);
                EXPECT_EQ(quit_and_wait(e), 0);
            }
}

TEST_P(GoCommand, Node_Limit_Of_An_Analysis_Ends_The_Search_But_The_Report_Waits_For_Stop) {
    EngineProcess e;
    ASSERT_TRUE(start_quiet(e, binary));
    send_raw(e, position_line(Middlegame) + "go infinite nodes 30000\n");
    const std::vector<std::string> before = lines_within(e, 1500);
    EXPECT_FALSE(any_starts_with(before, "bestmove")) << joined(before);
    const std::vector<std::string> lines = search(e, "stop\n");
    check_report(lines, Middlegame);
    const long long n = report_nodes(lines);
    EXPECT_GE(n, 30000);
    // The count must stay within the slack although the engine waited 1.5 seconds for stop: the
    // tree is left at the limit, and the wait adds no nodes beyond it.
    EXPECT_LE(n, 30000 + NodeLimitSlack);
    EXPECT_EQ(quit_and_wait(e), 0);
}

// On this position a plain go waits for stop after depth 55; a node limit, even one that is never
// reached, must make the report come unasked.
TEST_P(GoCommand, Node_Limit_Search_Never_Waits_For_Stop) {
    EngineProcess e;
    ASSERT_TRUE(start_quiet(e, binary));
    // Every depth is done long before the limit; the report comes anyway.
    const std::vector<std::string> lines = search(e, position_line(MateInOne) + "go nodes 100000000\n");
    ASSERT_GE(lines.size(), 3u);
    EXPECT_TRUE(starts_with(lines[lines.size() - 3], "info depth 55 seldepth")) << joined(lines);
    EXPECT_EQ(lines.back(), "bestmove a1a8");
    EXPECT_EQ(quit_and_wait(e), 0);
}

TEST_P(GoCommand, Ponder_Search_Keeps_Its_Node_Limit_For_After_Ponderhit) {
    const struct {
        const char* fen;
        const char* bestmove;  // when known
    } cases[] = {{StartPosition, nullptr},
                 // every depth is done long before the limit
                 {MateInOne, "a1a8"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fen);
        EngineProcess e;
        ASSERT_TRUE(start_quiet(e, binary));
        send_raw(e, position_line(c.fen) + "go ponder nodes 20000\n");
        EXPECT_FALSE(any_starts_with(lines_within(e, 800), "bestmove")) << "no bestmove while pondering";
        const long long t0 = monotonic_ms();
        const std::vector<std::string> lines = search(e, "ponderhit\n");
        EXPECT_LT(monotonic_ms() - t0, 2000);
        const std::string best = check_report(lines, c.fen);
        // The mate position runs out of depths before 20000 nodes, so its move is checked there
        // instead of the count. From the start position the count must have reached the limit.
        if (c.bestmove) {
            EXPECT_EQ(best, c.bestmove);
        } else {
            EXPECT_GE(report_nodes(lines), 20000) << "the search went on while pondering";
        }
        EXPECT_EQ(quit_and_wait(e), 0);
    }
}

TEST_P(GoCommand, Ponder_Search_Ignores_The_Clock_Until_Ponderhit) {
    EngineProcess e;
    ASSERT_TRUE(start_quiet(e, binary));
    // A hard budget of 166 ms, long gone when ponderhit comes.
    send_line(e, "go ponder wtime 1000 btime 1000");
    // A second of waiting is about six times the hard budget, so a clock that ran while pondering
    // would have ended the search.
    EXPECT_FALSE(any_starts_with(lines_within(e, 1000), "bestmove"));
    const long long t0 = monotonic_ms();
    const std::vector<std::string> lines = search(e, "ponderhit\n");
    EXPECT_LT(monotonic_ms() - t0, 2000);
    check_report(lines, StartPosition);
    EXPECT_EQ(quit_and_wait(e), 0);
}

TEST_P(GoCommand, Early_Ponderhit_Lets_The_Search_Go_On_Under_The_Clock) {
    EngineProcess e;
    ASSERT_TRUE(start_quiet(e, binary));
    // soft 1552 ms, hard 19666 ms: no time test can end the search before
    // 388 ms (a quarter of the soft budget), however its flags stand.
    const long long t0 = monotonic_ms();
    send_line(e, "go ponder wtime 60000 btime 60000");
    // 100 ms lies well below the 388 ms minimum, so ponderhit arrives while the search still has
    // time to use.
    EXPECT_FALSE(any_starts_with(lines_within(e, 100), "bestmove"));
    const std::vector<std::string> lines = search(e, "ponderhit\n");
    const long long elapsed = monotonic_ms() - t0;
    check_report(lines, StartPosition);
    // Measured from the go command, not from ponderhit, as the budgets are compared with the time
    // since the search began. The upper bound adds 5 seconds to the hard limit for a slow machine.
    EXPECT_GE(elapsed, 388);
    EXPECT_LT(elapsed, 19666 + 5000);
    EXPECT_EQ(quit_and_wait(e), 0);
}

TEST_P(GoCommand, Stop_During_A_Ponder_Search_Reports_At_Once) {
    EngineProcess e;
    ASSERT_TRUE(start_quiet(e, binary));
    send_line(e, "go ponder wtime 60000 btime 60000");
    // Lets the search run for 300 ms; the lines read meanwhile are dropped, as the check below
    // needs just the report.
    lines_within(e, 300);
    const long long t0 = monotonic_ms();
    const std::vector<std::string> lines = search(e, "stop\n");
    // The hard budget for this clock is 19666 ms, so a report within 2 seconds comes from the
    // stop.
    EXPECT_LT(monotonic_ms() - t0, 2000);
    check_report(lines, StartPosition);
    EXPECT_EQ(quit_and_wait(e), 0);
}

INSTANTIATE_TEST_SUITE_P(Builds, GoCommand, testing::ValuesIn(builds_under_test()), build_name);

#if BRISEL_CROSS_TESTS
// The two word sizes search the same tree: every line of a fixed-depth or
// node-limited search is the same.
TEST(GoCommandAcrossBuilds, Search_Output_Is_The_Same_In_The_64_And_32_Bit_Builds) {
    REQUIRE_CONFIGURED(*peer_binary(), "the other word size's build (BRISEL_PEER_BINARY)");
    const struct {
        const char* fen;
        const char* go;
    } cases[] = {{StartPosition, "go depth 9"},
                 {Middlegame, "go depth 8"},
                 {PawnRace, "go depth 10"},
                 {RookEnding, "go nodes 60000"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.fen) + " " + c.go);
        // One output for each word size, indexed as binary_of_build counts them.
        std::vector<std::string> out[2];
        for (int b = 0; b < 2; b++) {
            EngineProcess e;
            ASSERT_TRUE(start_quiet(e, binary_of_build(b)));
            out[b] = search(e, position_line(c.fen) + c.go + "\n");
            EXPECT_EQ(quit_and_wait(e), 0);
        }
        ASSERT_FALSE(out[0].empty());
        // Two outputs that are broken in the same way would compare equal, so the first is checked
        // on its own before the comparison.
        EXPECT_TRUE(starts_with(out[0].back(), "bestmove"));
        // Times and speeds differ between any two runs, so they are taken out before the lines are
        // compared.
        EXPECT_EQ(without_clock_figures(out[0]), without_clock_figures(out[1]));
    }
}
#endif
