// Input polling during a search: the time tests that end a search inside and
// between iterations, the ponderhit decision, and commands that arrive while
// the real binary searches.
#include <gtest/gtest.h>
#include <unistd.h>

#include <csetjmp>
#include <cstring>
#include <string>
#include <vector>

#include "board/board.h"
#include "platform/platform.h"
#include "protocol/protocol.h"
#include "search/control.h"
#include "search/report.h"
#include "search/root.h"
#include "search/search.h"
#include "uci_session.h"

using namespace uci_session;

namespace {

// Standard input becomes an empty pipe that stays open, so that the poll
// finds nothing to read.
class QuietInput {
  public:
    QuietInput() {
        saved_ = dup(0);
        if (pipe(fds_) == 0) dup2(fds_[0], 0);
    }
    ~QuietInput() {
        dup2(saved_, 0);
        close(saved_);
        close(fds_[0]);
        close(fds_[1]);
    }

  private:
    int saved_ = -1;
    int fds_[2] = {-1, -1};
};

// The search-control state that the poll reads, as a search would leave it.
struct PollState {
    int hard, soft, elapsed;
    int best_changed, best_stable, easy_move, score_dropped;
    int untimed, fixed_time;
};

// The limits of the search the poll tests stand in for.
SearchLimits limits;

void set_up(const PollState& s) {
    limits = SearchLimits{};
    limits.hard_limit = s.hard;
    limits.soft_limit = s.soft;
    limits.fixed_time = s.fixed_time != 0;
    limits.start_time = now_ms() - static_cast<uint32_t>(s.elapsed);
    start_control(limits, false);
    control.untimed = s.untimed != 0;
    use_hooks(UciHooks);
    root.best_changed = s.best_changed;
    root.best_stable = s.best_stable;
    root.easy_move = s.easy_move;
    root.score_dropped = s.score_dropped;
    searching = 1;
    benchmark_running = 0;
    pending_info[0] = 0;
    start_polling(now_ms());
}

// Whether the poll ends the search (jumps to the driver).
bool poll_ends_search(int in_search) {
    if (setjmp(root.jump) != 0) return true;
    poll_search(in_search);
    return false;
}

void restore_idle_state() {
    end_control();
    control.untimed = true;
    control.pondering = false;
    control.stop = false;
    searching = 0;
    benchmark_running = 0;
    root.best_changed = root.best_stable = root.easy_move = root.score_dropped = 0;
    root.iteration_time = 0;
    node_count = 0;
}

}  // namespace

TEST(TimeTests, Between_Iterations_The_Soft_Budget_Fractions_Depend_On_The_Flags) {
    QuietInput quiet;
    // Budgets large enough that a busy machine cannot push a case that goes on
    // over its threshold: hard 100 s, soft 10 s.
    constexpr int H = 100000, S = 10000;
    const struct {
        PollState s;
        bool ends;
        const char* what;
    } cases[] = {
        {{H, S, 9000, 1, 0, 0, 0, 0, 0}, false, "best move changed: the whole soft budget"},
        {{H, S, 10001, 1, 0, 0, 0, 0, 0}, true, "soft budget spent"},
        {{H, S, 7000, 0, 0, 0, 0, 0, 0}, false, "unchanged best move: three quarters"},
        {{H, S, 7501, 0, 0, 0, 0, 0, 0}, true, "unchanged best move past three quarters"},
        {{H, S, 5000, 1, 1, 0, 0, 0, 0}, false, "stable best move: nine sixteenths"},
        {{H, S, 5626, 1, 1, 0, 0, 0, 0}, true, "stable best move past nine sixteenths"},
        {{H, S, 2000, 1, 0, 1, 0, 0, 0}, false, "easy move: a quarter"},
        {{H, S, 2501, 1, 0, 1, 0, 0, 0}, true, "easy move past a quarter"},
        {{H, S, 49000, 0, 1, 1, 1, 0, 0}, false, "score dropped: the soft tests are skipped"},
        {{H, S, 50001, 0, 1, 1, 1, 0, 0}, true, "score dropped, but half the hard budget is gone"},
        {{H, 2 * H, 50001, 1, 0, 0, 0, 0, 0}, true, "half the hard budget, whatever the soft one"},
        {{H, S, 200000, 0, 1, 1, 0, 1, 0}, false, "no time test in an infinite search"},
        {{2 * S, 2 * S, 19000, 0, 1, 1, 0, 0, 1}, false, "a move time is used in full"},
        {{2 * S, 2 * S, 20001, 0, 1, 1, 0, 0, 1}, true, "a move time ends with its hard budget"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        set_up(c.s);
        EXPECT_EQ(poll_ends_search(0), c.ends);
        EXPECT_EQ(control.stop, c.ends);
    }
    restore_idle_state();
}

TEST(TimeTests, Inside_An_Iteration_Only_The_Hard_Budget_Counts) {
    QuietInput quiet;
    constexpr int H = 100000, S = 10000;
    const struct {
        PollState s;
        bool ends;
    } cases[] = {
        {{H, S, 90000, 0, 1, 1, 0, 0, 0}, false},         {{H, S, 100001, 0, 1, 1, 0, 0, 0}, true},
        {{2 * S, 2 * S, 19000, 0, 1, 1, 0, 0, 1}, false}, {{2 * S, 2 * S, 20001, 0, 1, 1, 0, 0, 1}, true},
        {{H, S, 200000, 0, 1, 1, 0, 1, 0}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.s.elapsed);
        set_up(c.s);
        EXPECT_EQ(poll_ends_search(1), c.ends);
    }
    restore_idle_state();
}

TEST(TimeTests, A_Stop_Request_Or_The_Node_Limit_Ends_Any_Search) {
    QuietInput quiet;
    const PollState infinite_search = {0, 0, 0, 0, 1, 1, 0, 1, 0};
    set_up(infinite_search);
    request_stop();
    EXPECT_TRUE(poll_ends_search(1));

    for (const int in_search : {0, 1}) {
        SCOPED_TRACE(in_search);
        set_up(infinite_search);
        limits.nodes = 1000;
        node_count = 999;
        EXPECT_FALSE(poll_ends_search(in_search));
        node_count = 1000;
        EXPECT_TRUE(poll_ends_search(in_search));
    }
    restore_idle_state();
}

TEST(TimeTests, Commands_During_The_Benchmark_Have_No_Search_To_End) {
    restore_idle_state();
    benchmark_running = 1;
    for (const char* text : {"stop", "ponderhit", "setoption name MultiPV value 3", "setoption name MultiPV value 1"}) {
        SCOPED_TRACE(text);
        char line[64];
        std::strcpy(line, text);
        execute_command(line);
        EXPECT_FALSE(stop_requested());
        EXPECT_TRUE(control.untimed);
    }
    restore_idle_state();
}

TEST(Ponderhit, Ends_The_Search_When_The_Pondering_Time_Already_Covers_The_Budget) {
    const struct {
        int iteration_time, soft;
        int best_changed, best_stable, easy_move;
        int stop_before;
        int movetime;
        bool stops;
        const char* what;
    } cases[] = {
        {900, 1000, 1, 0, 0, 0, 0, false, "within the soft budget"},
        {1000, 1000, 1, 0, 0, 0, 0, false, "exactly the soft budget"},
        {1001, 1000, 1, 0, 0, 0, 0, true, "beyond the soft budget"},
        {750, 1000, 0, 0, 0, 0, 0, false, "unchanged best move, three quarters"},
        {751, 1000, 0, 0, 0, 0, 0, true, "unchanged best move past three quarters"},
        {562, 1000, 1, 1, 0, 0, 0, false, "stable best move, nine sixteenths"},
        {563, 1000, 1, 1, 0, 0, 0, true, "stable best move past nine sixteenths"},
        {250, 1000, 1, 0, 1, 0, 0, false, "easy move, a quarter"},
        {251, 1000, 1, 0, 1, 0, 0, true, "easy move past a quarter"},
        {0, 1000, 1, 0, 0, 1, 0, true, "a stop already requested stays"},
        // A fixed move time (go ponder movetime) is used in full: only its
        // hard limit, applied by the next poll, ends the search.
        {999, 1000, 0, 1, 1, 0, 1, false, "move time, every fraction passed"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // While searching, ponderhit prints nothing itself.
        searching = 1;
        limits = SearchLimits{};
        limits.soft_limit = c.soft;
        limits.fixed_time = c.movetime != 0;
        limits.clock = c.movetime == 0;  // go ponder with a clock, or with a move time
        start_control(limits, true);
        root.iteration_time = c.iteration_time;
        root.best_changed = c.best_changed;
        root.best_stable = c.best_stable;
        root.easy_move = c.easy_move;
        control.stop = c.stop_before != 0;
        char line[] = "ponderhit";
        execute_command(line);
        EXPECT_FALSE(control.untimed) << "the clock applies from now on";
        EXPECT_FALSE(control.pondering);
        EXPECT_EQ(control.stop, c.stops);
    }
    restore_idle_state();
}

namespace {
class InputPolling : public BothBuilds {};
}  // namespace

TEST_P(InputPolling, Infinite_Search_Reports_Only_After_Stop_And_Promptly) {
    EngineProcess e;
    ASSERT_TRUE(start_quiet(e, binary));
    send_line(e, "go infinite");
    const std::vector<std::string> before = lines_within(e, 1500);
    EXPECT_FALSE(any_starts_with(before, "bestmove"));
    EXPECT_FALSE(any_starts_with(before, "info nodes"));
    const long long t0 = monotonic_ms();
    const std::vector<std::string> report = search(e, "stop\n");
    EXPECT_LT(monotonic_ms() - t0, 2000);
    ASSERT_GE(report.size(), 2u);
    EXPECT_TRUE(std::regex_match(report[report.size() - 2], nodes_line()));
    std::smatch m;
    ASSERT_TRUE(std::regex_match(report.back(), m, bestmove_line())) << report.back();
    std::vector<std::string> played = {m[1].str()};
    if (m[2].matched) played.push_back(m[2].str());
    EXPECT_EQ(illegal_move_in(StartFen, played), "");
    EXPECT_EQ(quit_and_wait(e), 0);
}

TEST_P(InputPolling, Isready_During_A_Search_Is_Answered_While_The_Search_Goes_On) {
    EngineProcess e;
    ASSERT_TRUE(start_quiet(e, binary));
    send_raw(e, "go infinite\nisready\n");
    std::vector<std::string> lines = read_until(e, "readyok", ReplyTimeoutMs);
    ASSERT_FALSE(lines.empty());
    ASSERT_EQ(lines.back(), "readyok");
    int depth_at_readyok = 0;
    std::smatch m;
    for (const std::string& l : lines)
        if (std::regex_match(l, m, depth_line())) depth_at_readyok = std::stoi(m[1].str());
    EXPECT_FALSE(any_starts_with(lines, "bestmove"));
    // Deeper iterations follow the answer.
    const std::string next_depth = "info depth " + std::to_string(depth_at_readyok + 2);
    lines = read_until(e, next_depth, ReplyTimeoutMs);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), next_depth);
    EXPECT_FALSE(any_starts_with(lines, "bestmove"));
    lines = search(e, "stop\n");
    EXPECT_TRUE(starts_with(lines.back(), "bestmove"));
    EXPECT_EQ(quit_and_wait(e), 0);
}

TEST_P(InputPolling, Commands_That_Would_Change_The_Search_Are_Ignored_During_It) {
    EngineProcess e;
    ASSERT_TRUE(start_quiet(e, binary));
    send_line(e, "go infinite");
    lines_within(e, 200);
    send_raw(e,
             "position startpos moves e2e4\nucinewgame\ngo depth 1\nbench\nsetoption name Hash value 8\n"
             "isready\n");
    std::vector<std::string> lines = read_until(e, "readyok", ReplyTimeoutMs);
    ASSERT_FALSE(lines.empty());
    ASSERT_EQ(lines.back(), "readyok");
    EXPECT_FALSE(any_starts_with(lines, "bestmove"));
    EXPECT_FALSE(any_starts_with(lines, "Positions parsed"));
    const std::vector<std::string> report = search(e, "stop\n");
    ASSERT_GE(report.size(), 2u);
    std::smatch m;
    ASSERT_TRUE(std::regex_match(report.back(), m, bestmove_line())) << report.back();
    EXPECT_EQ(illegal_move_in(StartFen, {m[1].str()}), "") << "the search kept its position";
    // One bestmove per go: a second stop has nothing to report.
    send_raw(e, "stop\nisready\n");
    lines = read_until(e, "readyok", ReplyTimeoutMs);
    EXPECT_EQ(joined(lines), "readyok\n");
    EXPECT_EQ(quit_and_wait(e), 0);
}

namespace {

const char* const Middlegame = "2b1rrk1/2q1n1bp/3p2p1/1pnPpp2/p1p1P2N/P1P1BN1P/1PB1QPP1/3RR1K1 w - f6 0 21";

std::vector<std::string> info_strings(const std::vector<std::string>& lines) {
    std::vector<std::string> out;
    for (const std::string& l : lines)
        if (starts_with(l, "info string")) out.push_back(l);
    return out;
}

// The lines "info string thread K ..." of a report with debug on: one per
// thread that searched.
int thread_lines(const std::vector<std::string>& lines) {
    int n = 0;
    for (const std::string& l : lines) n += starts_with(l, "info string thread ") ? 1 : 0;
    return n;
}

}  // namespace

// Every option set during a search, at one thread and at four: the search
// goes on with its tables, threads and notation, the options that would
// change them say that they wait for its end and apply then (Clear Hash
// among them, which must never touch the tables of a running search).
TEST_P(InputPolling, Options_Set_During_A_Search_Wait_For_Its_End_And_Say_So) {
    const char* const options =
        "setoption name Hash value 8\nsetoption name Clear Hash\nsetoption name Threads value %d\n"
        "setoption name UCI_Chess960 value true\nsetoption name MultiPV value 2\nsetoption name Ponder value true\n"
        "setoption name Move Overhead value 10\nsetoption name UCI_AnalyseMode value true\n"
        "setoption name UCI_ShowCurrLine value true\nsetoption name Clear Hash\nisready\n";
    for (const int threads : {1, 4})
        for (const char* go : {"go infinite", "go depth 40", "go ponder wtime 60000 btime 60000"}) {
            const int later = threads == 1 ? 2 : 1;  // the Threads value sent during the search
            SCOPED_TRACE(std::to_string(threads) + " threads, " + go);
            EngineProcess e;
            ASSERT_TRUE(start_quiet(e, binary));
            send_raw(e, "setoption name Threads value " + std::to_string(threads) + "\ndebug on\n" +
                            position_line(Middlegame) + go + "\n");
            lines_within(e, 200);
            char text[1024];
            std::snprintf(text, sizeof text, options, later);
            send_raw(e, text);
            std::vector<std::string> lines = read_until(e, "readyok", ReplyTimeoutMs);
            ASSERT_FALSE(lines.empty());
            ASSERT_EQ(lines.back(), "readyok");
            EXPECT_FALSE(any_starts_with(lines, "bestmove")) << joined(lines);
            std::vector<std::string> expected = {"info string option Hash applies when the search ends",
                                                 "info string option Clear Hash applies when the search ends",
                                                 "info string option Threads applies when the search ends",
                                                 "info string option UCI_Chess960 applies when the search ends",
                                                 "info string option Clear Hash applies when the search ends"};
            // An analysis shows the new count of lines from its next iteration.
            if (std::string(go) == "go depth 40")
                expected.insert(expected.begin() + 4, "info string option MultiPV applies when the search ends");
            EXPECT_EQ(info_strings(lines), expected);

            const std::vector<std::string> report = search(e, "stop\n");
            ASSERT_GE(report.size(), 2u);
            std::smatch m;
            ASSERT_TRUE(std::regex_match(report.back(), m, bestmove_line())) << joined(report);
            EXPECT_EQ(illegal_move_in(Middlegame, {m[1].str()}), "") << "the search kept its position";
            EXPECT_EQ(thread_lines(report), threads) << "the search kept its threads:\n" << joined(report);

            // Then they apply: castling as the king takes its rook, the new
            // threads, two lines.
            send_raw(e, "position fen r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1 moves e1h1\nisready\n");
            lines = read_until(e, "readyok", ReplyTimeoutMs);
            EXPECT_EQ(joined(lines), "readyok\n") << "Chess960 castling";
            lines = search(e, "setoption name UCI_Chess960 value false\n" + position_line(Middlegame) + "go depth 6\n");
            EXPECT_EQ(thread_lines(lines), later) << joined(lines);
            EXPECT_TRUE(any_starts_with(lines, "info multipv 2 depth 6")) << joined(lines);
            EXPECT_EQ(quit_and_wait(e), 0);
        }
}

// Hash and Clear Hash sent during a search take effect when it has ended:
// the next search is a fresh engine's with that table size, although the
// search went on filling its tables after they came.
TEST_P(InputPolling, Hash_And_Clear_Hash_During_A_Search_Apply_When_It_Ends) {
    const std::string probe = position_line(Middlegame) + "go depth 9\n";
    EngineProcess fresh;
    ASSERT_TRUE(start_quiet(fresh, binary));
    const std::vector<std::string> expected = search(fresh, "setoption name Hash value 4\n" + probe);
    EXPECT_EQ(quit_and_wait(fresh), 0);

    EngineProcess used;
    ASSERT_TRUE(start_quiet(used, binary));
    send_raw(used, position_line(Middlegame) + "go infinite\n");
    lines_within(used, 200);
    send_raw(used, "setoption name Hash value 4\nsetoption name Clear Hash\n");
    lines_within(used, 300);
    search(used, "stop\n");
    EXPECT_EQ(without_clock_figures(search(used, probe)), without_clock_figures(expected));
    EXPECT_EQ(quit_and_wait(used), 0);
}

// quit during a search ends it with the report of what it has searched (the
// line of the best move before it, as at every report) and then the program,
// at once: also a search with a limit still far off, an analysis, a ponder
// search, and one that waits for stop after its last depth.
TEST_P(InputPolling, Quit_During_A_Search_Reports_What_Was_Searched_And_Ends_At_Once) {
    const struct {
        const char* go;
        int wait_ms;  // before quit; 0: quit comes with the go line, as from a script
    } cases[] = {
        {"go depth 3", 0},
        {"go depth 30", 300},
        {"go wtime 600000 btime 600000", 300},
        {"go infinite", 300},
        {"go ponder wtime 60000 btime 60000", 300},
        {"go infinite depth 2", 300},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.go);
        EngineProcess e;
        ASSERT_TRUE(start_quiet(e, binary));
        send_raw(e, std::string("position startpos\n") + c.go + "\n" + (c.wait_ms ? "" : "quit\n"));
        std::vector<std::string> lines = lines_within(e, c.wait_ms);
        const long long t0 = monotonic_ms();
        if (c.wait_ms) send_line(e, "quit");
        const std::vector<std::string> rest = split_lines(read_all(e, ReplyTimeoutMs));
        EXPECT_EQ(wait_exit(e, ReplyTimeoutMs), 0);
        EXPECT_LT(monotonic_ms() - t0, 2000);
        lines.insert(lines.end(), rest.begin(), rest.end());
        ASSERT_GE(lines.size(), 3u);
        std::smatch best;
        ASSERT_TRUE(std::regex_match(lines.back(), best, bestmove_line())) << joined(lines);
        EXPECT_TRUE(std::regex_match(lines[lines.size() - 2], nodes_line())) << joined(lines);
        EXPECT_EQ(illegal_move_in(StartFen, {best[1].str()}), "");
        int reports = 0;
        std::string last_line;  // the pv of the last line with a score
        std::smatch m;
        for (const std::string& l : lines) {
            reports += starts_with(l, "bestmove") ? 1 : 0;
            if (std::regex_match(l, m, pv_line())) last_line = m[7].str();
        }
        EXPECT_EQ(reports, 1);
        ASSERT_FALSE(last_line.empty()) << joined(lines);
        EXPECT_EQ(words(last_line).at(0), best[1].str()) << "the last line begins with the best move";
    }
}

// At the end of input a search with an end of its own runs to it and
// reports; one that would wait for stop or ponderhit reports at once.  Then
// the process ends with status 0.
TEST_P(InputPolling, End_Of_Input_During_A_Search_Ends_After_Its_Report) {
    const struct {
        const char* go;
        int wait_ms;         // before the input is closed
        const char* expect;  // a line the output must hold
        long long at_most_ms;
    } cases[] = {
        {"go infinite", 300, "bestmove", 2000},
        {"go ponder wtime 60000 btime 60000", 300, "bestmove", 2000},
        {"go depth 9", 0, "info depth 9 seldepth", 60000},
        {"go nodes 200000", 0, "bestmove", 60000},
        {"go movetime 500", 0, "bestmove", 5000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.go);
        EngineProcess e;
        ASSERT_TRUE(start_quiet(e, binary));
        send_line(e, "position startpos");
        send_line(e, c.go);
        if (c.wait_ms) lines_within(e, c.wait_ms);
        const long long t0 = monotonic_ms();
        close_input(e);
        const std::string rest = read_all(e, ReplyTimeoutMs);
        EXPECT_EQ(wait_exit(e, ReplyTimeoutMs), 0);
        EXPECT_LT(monotonic_ms() - t0, c.at_most_ms);
        EXPECT_NE(rest.find(c.expect), std::string::npos) << rest;
        const std::vector<std::string> lines = split_lines(rest);
        ASSERT_FALSE(lines.empty());
        EXPECT_TRUE(std::regex_match(lines.back(), bestmove_line())) << rest;
    }
}

// Runs a search of about nine seconds.
TEST_P(InputPolling, Long_Current_Move_Lines_Come_After_5_Seconds_At_Most_Once_A_Second) {
    EngineProcess e;
    ASSERT_TRUE(start_quiet(e, binary));
    const long long t0 = monotonic_ms();
    send_line(e, "go infinite");
    static const std::regex currmove(R"(^info currmove ([a-h][1-8][a-h][1-8][qrbn]?) currmovenumber (\d+)$)");
    std::vector<long long> arrivals;
    std::string line;
    while (monotonic_ms() - t0 < 9000) {
        if (!read_output_line(e, line, 100)) continue;
        std::smatch m;
        if (!starts_with(line, "info currmove")) continue;
        ASSERT_TRUE(std::regex_match(line, m, currmove)) << line;
        EXPECT_EQ(illegal_move_in(StartFen, {m[1].str()}), "");
        const int number = std::stoi(m[2].str());
        EXPECT_GE(number, 1);
        EXPECT_LE(number, 20);
        arrivals.push_back(monotonic_ms() - t0);
    }
    send_line(e, "stop");
    read_until(e, "bestmove", ReplyTimeoutMs);
    ASSERT_FALSE(arrivals.empty()) << "a current-move line after 5 s";
    EXPECT_GT(arrivals.front(), 5000);
    // At most one a second; a line read late shortens the next gap.
    for (size_t i = 1; i < arrivals.size(); i++) EXPECT_GE(arrivals[i] - arrivals[i - 1], 700);
    EXPECT_LE(arrivals.size(), 4u) << "no more than one a second from 5 s to 9 s";
    EXPECT_EQ(quit_and_wait(e), 0);
}

INSTANTIATE_TEST_SUITE_P(Builds, InputPolling, testing::ValuesIn(builds_under_test()), build_name);
