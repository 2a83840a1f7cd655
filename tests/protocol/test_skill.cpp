// Weakened levels (Skill Level, UCI_LimitStrength, UCI_Elo): the options and
// their scale in-process; through the real binary of both word sizes, the
// conduct of a weakened search (legal best and ponder moves, the last line on
// the move played, its budget of moves, the clock and the move time, MultiPV,
// threads, Chess960, pondering), the same moves for the same positions and
// level, and the defaults searching as the engine always has.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "board/board.h"
#include "protocol/protocol.h"
#include "search/search.h"
#include "search_test_util.h"
#include "uci_session.h"

using namespace uci_session;

namespace {

const char* const StartPosition = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";
const char* const Middlegame = "2b1rrk1/2q1n1bp/3p2p1/1pnPpp2/p1p1P2N/P1P1BN1P/1PB1QPP1/3RR1K1 w - f6 0 21";
const char* const RookEnding = "5r2/6kr/3p4/1p6/p2qp1P1/P1P2p1P/1P5R/4R1K1 w - - 0 47";
// A Chess960 start whose castling the engine writes as the king taking its rook.
const char* const Chess960Start = "bbqnnrkr/pppppppp/8/8/8/8/PPPPPPPP/BBQNNRKR w HFhf - 0 1";

// The options of a level, as an interface sends them.
std::string elo_level(int elo) {
    return "setoption name UCI_LimitStrength value true\nsetoption name UCI_Elo value " + std::to_string(elo) + "\n";
}
std::string skill_level(int level) { return "setoption name Skill Level value " + std::to_string(level) + "\n"; }

// How far beyond its budget a weakened search may go: the tree polls every
// few hundred moves of each thread when a budget is set.
constexpr long long BudgetSlack = 1000;

// The first move of the line of a score line (single or MultiPV form); "" for
// other lines.
std::string line_head(const std::string& line) {
    std::smatch m;
    if (std::regex_match(line, m, pv_line())) return words(m[7].str())[0];
    if (std::regex_match(line, m, multipv_line())) return words(m[6].str())[0];
    return "";
}

// A single line or the first line of a MultiPV block: the line an interface
// shows as the engine's best.
bool is_first_line(const std::string& line) {
    return std::regex_match(line, pv_line()) || starts_with(line, "info multipv 1 ");
}

// The report of a weakened search: one bestmove, after "info nodes", whose
// move and ponder move are legal in fen (in Chess960 mode when asked), and a
// last first line (single or MultiPV 1) that begins with that move; every
// line's variation legal.
// Returns the best move.
std::string check_report(const std::vector<std::string>& lines, const char* fen, bool chess960 = false) {
    set_chess960(chess960);
    std::smatch m;
    std::string last_head;
    int bestmoves = 0;
    for (const std::string& l : lines) {
        if (std::regex_match(l, m, pv_line())) {
            EXPECT_EQ(illegal_move_in(fen, words(m[7].str())), "") << l;
        } else if (std::regex_match(l, m, multipv_line())) {
            EXPECT_EQ(illegal_move_in(fen, words(m[6].str())), "") << l;
        }
        if (is_first_line(l)) last_head = line_head(l);
        bestmoves += starts_with(l, "bestmove") ? 1 : 0;
    }
    std::string best;
    if (lines.size() < 2 || !std::regex_match(lines.back(), m, bestmove_line())) {
        ADD_FAILURE() << "no report:\n" << joined(lines);
    } else {
        EXPECT_EQ(bestmoves, 1) << joined(lines);
        EXPECT_TRUE(std::regex_match(lines[lines.size() - 2], nodes_line())) << joined(lines);
        std::vector<std::string> played = {m[1].str()};
        if (m[2].matched) played.push_back(m[2].str());
        EXPECT_EQ(illegal_move_in(fen, played), "") << lines.back();
        EXPECT_EQ(last_head, m[1].str()) << "the last first line begins with the move played:\n" << joined(lines);
        best = m[1].str();
    }
    set_chess960(false);
    setup_position(StartFen);
    return best;
}

// The first moves of the MultiPV lines of a search.
std::set<std::string> shown_moves(const std::vector<std::string>& lines) {
    std::set<std::string> moves;
    std::smatch m;
    for (const std::string& l : lines)
        if (std::regex_match(l, m, multipv_line())) moves.insert(words(m[6].str())[0]);
    return moves;
}

// The greatest line number of the MultiPV lines of a search.
int shown_line_count(const std::vector<std::string>& lines) {
    int most = 0;
    std::smatch m;
    for (const std::string& l : lines)
        if (std::regex_match(l, m, multipv_line())) most = std::max(most, std::stoi(m[1].str()));
    return most;
}

// The budget ended the search: within a few hundred moves of it, or, when the
// first iteration alone took more, in the second.
void expect_budget_kept(const std::vector<std::string>& lines, uint64_t budget) {
    const long long nodes = report_nodes(lines);
    if (nodes > static_cast<long long>(budget) + BudgetSlack) {
        EXPECT_FALSE(std::find(lines.begin(), lines.end(), "info depth 3") != lines.end())
            << nodes << " moves for a budget of " << budget << ":\n"
            << joined(lines);
    } else {
        EXPECT_GE(nodes, static_cast<long long>(budget));
    }
}

class Skill : public BothBuilds {};

// The options of the levels at their defaults again.
void reset_level_options() {
    skill_level_option = FullSkillLevel;
    limit_strength_option = 0;
    uci_elo_option = MinLimitedElo;
}

}  // namespace

// ---------------------------------------------------------------------------
// The options and the scale, in-process
// ---------------------------------------------------------------------------

TEST(SkillOptions, Take_Numbers_In_Range_And_True_Or_False_As_Other_Options) {
    const std::string elo_range = "is " + std::to_string(MinLimitedElo) + " to " + std::to_string(MaxLimitedElo) + ": ";
    const struct {
        const char* line;
        int skill, limit, elo;
        std::string reply;
    } cases[] = {
        {"setoption name Skill Level value 0", 0, 0, MinLimitedElo, ""},
        {"setoption name skill level value 13", 13, 0, MinLimitedElo, ""},
        {"setoption name Skill Level value 21", 20, 0, MinLimitedElo,
         "info string option Skill Level is 0 to 20: 21 taken as 20\n"},
        {"setoption name Skill Level value -1", 0, 0, MinLimitedElo,
         "info string option Skill Level is 0 to 20: -1 taken as 0\n"},
        {"setoption name Skill Level value five", 20, 0, MinLimitedElo,
         "info string not a number, value kept for option Skill Level: five\n"},
        {"setoption name SkillLevel value 5", 20, 0, MinLimitedElo, "info string no such option: SkillLevel\n"},
        {"setoption name UCI_LimitStrength value true", 20, 1, MinLimitedElo, ""},
        {"setoption name uci_limitstrength value FALSE", 20, 0, MinLimitedElo, ""},
        {"setoption name UCI_LimitStrength value 1", 20, 0, MinLimitedElo,
         "info string true or false needed, value kept for option UCI_LimitStrength: 1\n"},
        {"setoption name UCI_Elo value 1800", 20, 0, 1800, ""},
        {"setoption name UCI_Elo value 1000", 20, 0, MinLimitedElo,
         "info string option UCI_Elo " + elo_range + "1000 taken as " + std::to_string(MinLimitedElo) + "\n"},
        {"setoption name UCI_Elo value 3000", 20, 0, MaxLimitedElo,
         "info string option UCI_Elo " + elo_range + "3000 taken as " + std::to_string(MaxLimitedElo) + "\n"},
        {"setoption name UCI_Elo value", 20, 0, MinLimitedElo,
         "info string not a number, value kept for option UCI_Elo: (none)\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        reset_level_options();
        EXPECT_EQ(command(c.line), c.reply);
        EXPECT_EQ(skill_level_option, c.skill);
        EXPECT_EQ(limit_strength_option, c.limit);
        EXPECT_EQ(uci_elo_option, c.elo);
    }
    reset_level_options();
}

TEST(SkillOptions, UCI_Elo_Decides_The_Level_When_Strength_Is_Limited_And_Skill_Level_Otherwise) {
    const struct {
        const char* lines;
        int elo;  // of the level played; 0: full strength
    } cases[] = {
        {"", 0},
        {"setoption name Skill Level value 20", 0},
        {"setoption name UCI_Elo value 1800", 0},
        {"setoption name Skill Level value 0", MinLimitedElo},
        {"setoption name Skill Level value 19", MaxLimitedElo},
        {"setoption name UCI_LimitStrength value true", MinLimitedElo},
        {"setoption name UCI_LimitStrength value true\nsetoption name UCI_Elo value 1800", 1800},
        {"setoption name Skill Level value 3\nsetoption name UCI_LimitStrength value true\n"
         "setoption name UCI_Elo value 2000",
         2000},
        {"setoption name UCI_Elo value 2000\nsetoption name Skill Level value 20\n"
         "setoption name UCI_LimitStrength value true\nsetoption name UCI_LimitStrength value false",
         0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.lines);
        reset_level_options();
        for (const std::string& line : split_lines(c.lines)) EXPECT_EQ(command(line), "");
        EXPECT_EQ(playing_strength().elo, c.elo);
    }
    reset_level_options();
}

TEST(SkillOptions, Stronger_Levels_Search_More_And_Choose_Closer_To_The_Best) {
    StrengthLimit previous = elo_strength(MinLimitedElo);
    EXPECT_GT(previous.nodes, 0u);
    EXPECT_GE(previous.lines, 2);
    for (int elo = MinLimitedElo + 1; elo <= MaxLimitedElo; elo++) {
        SCOPED_TRACE(elo);
        const StrengthLimit s = elo_strength(elo);
        EXPECT_EQ(s.elo, elo);
        EXPECT_GE(s.nodes, previous.nodes);
        EXPECT_LE(s.margin, previous.margin);
        EXPECT_GE(s.margin, 0);
        previous = s;
    }
    // The Skill Levels climb the same scale in steps.
    for (int level = MinSkillLevel + 1; level < FullSkillLevel; level++)
        EXPECT_GT(skill_level_strength(level).elo, skill_level_strength(level - 1).elo) << level;
}

// ---------------------------------------------------------------------------
// Through the binary
// ---------------------------------------------------------------------------

TEST_P(Skill, The_Reply_To_Uci_Offers_The_Levels_In_The_Usual_Form) {
    EngineProcess e;
    ASSERT_TRUE(start_quiet(e, binary));
    send_line(e, "uci");
    const std::vector<std::string> reply = read_until(e, "uciok", ReplyTimeoutMs);
    const std::string text = joined(reply);
    EXPECT_NE(text.find("option name Skill Level type spin default 20 min 0 max 20\n"), std::string::npos) << text;
    EXPECT_NE(text.find("option name UCI_LimitStrength type check default false\n"), std::string::npos) << text;
    EXPECT_NE(text.find("option name UCI_Elo type spin default " + std::to_string(MinLimitedElo) + " min " +
                        std::to_string(MinLimitedElo) + " max " + std::to_string(MaxLimitedElo) + "\n"),
              std::string::npos)
        << text;
    EXPECT_EQ(quit_and_wait(e), 0);
}

TEST_P(Skill, Searches_Of_Every_Kind_Play_A_Legal_Move_Their_Last_Line_Begins_With) {
    const struct {
        const char* fen;
        std::string options;
        const char* go;
        bool chess960;
    } cases[] = {
        {Middlegame, skill_level(0), "go wtime 2000 btime 2000 winc 50 binc 50", false},
        {Middlegame, elo_level(1800), "go movetime 300", false},
        {RookEnding, skill_level(10), "go depth 4", false},
        {StartPosition, elo_level(MaxLimitedElo), "go nodes 20000", false},
        {RookEnding, skill_level(5) + "setoption name MultiPV value 6\n", "go wtime 5000 btime 5000", false},
        {Middlegame, elo_level(2000) + "setoption name Threads value 3\n", "go wtime 3000 btime 3000", false},
        {Chess960Start, "setoption name UCI_Chess960 value true\n" + skill_level(2), "go wtime 3000 btime 3000", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.options + c.go);
        EngineProcess e;
        ASSERT_TRUE(start_quiet(e, binary));
        const std::vector<std::string> lines = search(e, c.options + position_line(c.fen) + c.go + "\n");
        const std::string best = check_report(lines, c.fen, c.chess960);
        EXPECT_FALSE(any_starts_with(lines, "info string")) << joined(lines);
        // The candidates are searched as MultiPV lines, at least four, and
        // the move played is one of them.
        EXPECT_GE(shown_line_count(lines), 4) << joined(lines);
        EXPECT_EQ(shown_moves(lines).count(best), 1u) << joined(lines);
        EXPECT_EQ(quit_and_wait(e), 0);
    }
}

TEST_P(Skill, MultiPV_Shows_The_Lines_Asked_For_And_At_Least_The_Candidates) {
    for (const int lines_asked : {1, 3, 7}) {
        SCOPED_TRACE(lines_asked);
        EngineProcess e;
        ASSERT_TRUE(start_quiet(e, binary));
        const std::vector<std::string> lines =
            search(e, skill_level(8) + "setoption name MultiPV value " + std::to_string(lines_asked) + "\n" +
                          position_line(Middlegame) + "go depth 3\n");
        check_report(lines, Middlegame);
        EXPECT_EQ(shown_line_count(lines), std::max(lines_asked, elo_strength(MinLimitedElo).lines)) << joined(lines);
        EXPECT_EQ(quit_and_wait(e), 0);
    }
}

TEST_P(Skill, MultiPV_Lowered_During_An_Analysis_Keeps_The_Candidates) {
    EngineProcess e;
    ASSERT_TRUE(start_quiet(e, binary));
    send_raw(e, elo_level(MaxLimitedElo) + position_line(Middlegame) + "go infinite\n");
    std::vector<std::string> lines = read_until(e, "info depth 3", ReplyTimeoutMs);
    ASSERT_EQ(lines.back(), "info depth 3") << joined(lines);
    send_line(e, "setoption name MultiPV value 1");
    // The iterations after the change still search four lines.
    std::vector<std::string> after = read_until(e, "info depth 8", ReplyTimeoutMs);
    ASSERT_EQ(after.back(), "info depth 8") << joined(after);
    const std::vector<std::string> report = search(e, "stop\n");
    after.insert(after.end(), report.begin(), report.end());
    EXPECT_FALSE(std::any_of(after.begin(), after.end(), [](const std::string& l) {
        return std::regex_match(l, pv_line());
    })) << joined(after);
    EXPECT_TRUE(std::any_of(after.begin(), after.end(), [](const std::string& l) {
        return starts_with(l, "info multipv 4 depth 7 ");
    })) << joined(after);
    lines.insert(lines.end(), after.begin(), after.end());
    check_report(lines, Middlegame);
    EXPECT_EQ(quit_and_wait(e), 0);
}

TEST_P(Skill, The_Budget_Of_Moves_Ends_The_Search_Long_Before_A_Long_Clock_Or_Move_Time) {
    for (const int elo : {MinLimitedElo, 1500, 1800})
        for (const char* go : {"go wtime 600000 btime 600000", "go movetime 60000"}) {
            SCOPED_TRACE(std::to_string(elo) + " " + go);
            EngineProcess e;
            ASSERT_TRUE(start_quiet(e, binary));
            const long long t0 = monotonic_ms();
            const std::vector<std::string> lines = search(e, elo_level(elo) + position_line(Middlegame) + go + "\n");
            EXPECT_LT(monotonic_ms() - t0, 30000);
            check_report(lines, Middlegame);
            expect_budget_kept(lines, elo_strength(elo).nodes);
            EXPECT_EQ(quit_and_wait(e), 0);
        }
}

TEST_P(Skill, A_Short_Clock_Or_Move_Time_Ends_The_Search_Before_The_Budget) {
    const struct {
        const char* go;
        long long within_ms;  // the clock, or the move time with room for the report
    } cases[] = {
        {"go wtime 300 btime 300", 300},
        {"go wtime 1000 btime 1000 winc 10 binc 10", 1000},
        {"go movetime 100", 100 + 2000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.go);
        EngineProcess e;
        ASSERT_TRUE(start_quiet(e, binary));
        // Four threads share the budget of the strongest level: the clock
        // comes first.
        send_raw(e, elo_level(MaxLimitedElo) + "setoption name Threads value 4\n" + position_line(Middlegame));
        const long long t0 = monotonic_ms();
        const std::vector<std::string> lines = search(e, std::string(c.go) + "\n");
        EXPECT_LT(monotonic_ms() - t0, c.within_ms);
        check_report(lines, Middlegame);
        EXPECT_EQ(quit_and_wait(e), 0);
    }
}

TEST_P(Skill, Pondering_Keeps_The_Budget_And_Waits_For_Ponderhit_Or_Stop) {
    for (const char* end : {"ponderhit", "stop"}) {
        SCOPED_TRACE(end);
        EngineProcess e;
        ASSERT_TRUE(start_quiet(e, binary));
        send_raw(e, skill_level(4) + position_line(Middlegame) + "go ponder wtime 60000 btime 60000\n");
        // The budget is spent long before this: the move waits.
        std::vector<std::string> lines = lines_within(e, 1000);
        EXPECT_FALSE(any_starts_with(lines, "bestmove")) << "no bestmove while pondering";
        const long long t0 = monotonic_ms();
        const std::vector<std::string> report = search(e, std::string(end) + "\n");
        EXPECT_LT(monotonic_ms() - t0, 2000);
        lines.insert(lines.end(), report.begin(), report.end());
        check_report(lines, Middlegame);
        expect_budget_kept(lines, skill_level_strength(4).nodes);
        // One bestmove for the go: the next command finds no search.
        send_raw(e, "stop\nponderhit\nisready\n");
        EXPECT_EQ(read_until(e, "readyok", ReplyTimeoutMs), std::vector<std::string>{"readyok"});
        EXPECT_EQ(quit_and_wait(e), 0);
    }
}

// The first positions of the openings, searched in turn by one engine at a
// level after a new game: the output of each search.  With `end` (stop or
// ponderhit) the search is left to run for a while and then ended by it.
std::vector<std::vector<std::string>> searches_of_openings(const char* binary, const std::string& options,
                                                           const char* go, const char* end = nullptr,
                                                           int positions = 16) {
    std::ifstream in(std::string(BRISEL_TEST_DATA) + "/openings.epd");
    EngineProcess e;
    EXPECT_TRUE(start_quiet(e, binary));
    send_raw(e, options + "ucinewgame\n");
    std::vector<std::vector<std::string>> searches;
    std::string fen;
    for (int i = 0; i < positions && std::getline(in, fen); i++) {
        std::vector<std::string> lines;
        if (end) {
            send_raw(e, position_line(fen.c_str()) + go + "\n");
            lines = lines_within(e, 300);
            EXPECT_FALSE(any_starts_with(lines, "bestmove")) << "the report waits for " << end;
            const std::vector<std::string> report = search(e, std::string(end) + "\n");
            lines.insert(lines.end(), report.begin(), report.end());
        } else {
            lines = search(e, position_line(fen.c_str()) + go + "\n");
        }
        check_report(lines, fen.c_str());
        searches.push_back(lines);
    }
    EXPECT_EQ(quit_and_wait(e), 0);
    return searches;
}

TEST_P(Skill, The_Same_Positions_At_The_Same_Level_Give_The_Same_Moves) {
    // A long clock: the budget ends every search, in the sanitizers' build too.
    const char* const go = "go wtime 600000 btime 600000";
    for (const std::string& options : {skill_level(0), elo_level(1700)}) {
        SCOPED_TRACE(options);
        // Everything but the figures of time and speed.
        const auto fixed = [&](const char* engine) {
            std::vector<std::string> texts;
            for (const std::vector<std::string>& lines : searches_of_openings(engine, options, go))
                texts.push_back(without_clock_figures(lines));
            return texts;
        };
        const std::vector<std::string> first = fixed(binary);
        EXPECT_EQ(fixed(binary), first);
        if (peer_binary()[0]) {
            EXPECT_EQ(fixed(peer_binary()), first) << "the same in both word sizes";
        }
    }
}

TEST_P(Skill, A_Report_That_Waits_For_Stop_Or_Ponderhit_Plays_The_Levels_Choice) {
    // The budget ends each search within the pause, so that the report
    // waits; the move must be the one the same search under a clock plays.
    const auto moves = [&](const char* go, const char* end) {
        std::vector<std::string> played;
        for (const std::vector<std::string>& lines : searches_of_openings(binary, skill_level(0), go, end, 8))
            played.push_back(words(lines.back())[1]);
        return played;
    };
    const std::vector<std::string> timed = moves("go wtime 600000 btime 600000", nullptr);
    EXPECT_EQ(moves("go ponder wtime 600000 btime 600000", "ponderhit"), timed);
    EXPECT_EQ(moves("go infinite", "stop"), timed);
}

TEST_P(Skill, A_Low_Level_Plays_Worse_Moves_Within_Its_Margin_Of_The_Best) {
    const StrengthLimit level = elo_strength(MinLimitedElo);
    int worse = 0;
    for (const std::vector<std::string>& lines : searches_of_openings(binary, elo_level(MinLimitedElo), "go depth 1")) {
        SCOPED_TRACE(joined(lines));
        ASSERT_GE(lines.size(), 4u);
        std::smatch m;
        // The block of the one depth, then the line of the move played when
        // it is another than the block's first.
        const std::string best = words(lines.back())[1];
        std::map<std::string, int> block;  // move -> score
        int head_score = 0;
        std::string head;
        for (size_t i = 0; i + 2 < lines.size(); i++) {
            if (!std::regex_match(lines[i], m, multipv_line())) continue;
            ASSERT_EQ(m[3].str(), "cp");
            const int score = std::stoi(m[4].str());
            if (m[1].str() == "1" && !head.empty() && i + 3 == lines.size()) {
                EXPECT_EQ(line_head(lines[i]), best);
                EXPECT_EQ(block.count(best), 1u) << "the move played is one of the candidates";
                EXPECT_EQ(score, block[best]) << "with its score";
                EXPECT_GT(score, head_score - level.margin) << "within the margin";
                worse++;
            } else {
                if (m[1].str() == "1") {
                    block.clear();
                    head = line_head(lines[i]);
                    head_score = score;
                }
                block[line_head(lines[i])] = score;
            }
        }
    }
    EXPECT_GE(worse, 1) << "the level does not merely play its best line";
}

TEST_P(Skill, Full_Strength_Searches_As_The_Engine_Always_Has) {
    const std::string go = position_line(Middlegame) + "go depth 9\n";
    EngineProcess plain;
    ASSERT_TRUE(start_quiet(plain, binary));
    const std::string expected = without_clock_figures(search(plain, go));
    EXPECT_EQ(quit_and_wait(plain), 0);
    for (const std::string& options :
         {skill_level(20), std::string("setoption name UCI_Elo value 1500\n"),
          elo_level(1500) + "setoption name UCI_LimitStrength value false\n" + skill_level(20),
          skill_level(3) + skill_level(20)}) {
        SCOPED_TRACE(options);
        EngineProcess e;
        ASSERT_TRUE(start_quiet(e, binary));
        EXPECT_EQ(without_clock_figures(search(e, options + go)), expected);
        EXPECT_EQ(quit_and_wait(e), 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Builds, Skill, testing::ValuesIn(builds_under_test()), build_name);
