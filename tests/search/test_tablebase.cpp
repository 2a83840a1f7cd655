// Syzygy tablebases: the engine's probes against an independent prober's
// verdicts (tests/data/syzygy_probes.txt), the tables of a path as it is set,
// changed, cleared and refused, the root's ranking and its scores, and
// through the real binary of both word sizes the options, the search's
// probes, tbhits and the score forms, with four threads (and under
// ThreadSanitizer).  The tables are BRISEL_SYZYGY_TABLES (3 and 4 pieces);
// without them, or in a build without the probing library, the tests skip,
// and under CI fail.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "board/board.h"
#include "movegen/movegen.h"
#include "protocol/protocol.h"
#include "search/search.h"
#include "search/tablebase.h"
#include "uci_session.h"

using namespace uci_session;

namespace {

const std::string TablesPath = BRISEL_SYZYGY_TABLES;

bool tables_present() {
    return !TablesPath.empty() && std::ifstream(TablesPath + "/KQvK.rtbw").good() &&
           std::ifstream(TablesPath + "/KQvKR.rtbz").good();
}

#define REQUIRE_TABLES()                                                                                      \
    do {                                                                                                      \
        REQUIRE_CONFIGURED(tablebases_in_build(), "the probing library (scripts/fathom.sh)");                 \
        REQUIRE_CONFIGURED(tables_present(), "the Syzygy tables (BRISEL_SYZYGY_TABLES: " + TablesPath + ")"); \
    } while (0)

// The legal moves of the current position as text.
std::vector<std::string> legal_moves_text() {
    Move legal[LegalListSize];
    const int n = gen_legal(legal);
    std::vector<std::string> moves;
    for (int i = 0; i < n; i++) {
        char text[8];
        move_to_text(legal[i], text);
        moves.push_back(text);
    }
    return moves;
}

int move_of_text(const std::string& text) {
    Move legal[LegalListSize];
    const int n = gen_legal(legal);
    for (int i = 0; i < n; i++) {
        char t[8];
        move_to_text(legal[i], t);
        if (text == t) return legal[i];
    }
    return 0;
}

// The tables' verdict after a move from fen, from the mover's view: a move
// that keeps the position's best result has the same verdict as the
// position.  (Both verdicts count the fifty-move counter.)
int verdict_after(const std::string& fen, const std::string& move) {
    setup_position(fen.c_str());
    const int m = move_of_text(move);
    if (!m) return 99;
    do_move(m);
    const TablebaseVerdict after = probe_tablebases();
    undo_move(m);
    return after.found ? -after.wdl : 99;
}

int verdict_of(const std::string& fen) {
    setup_position(fen.c_str());
    const TablebaseVerdict v = probe_tablebases();
    return v.found ? v.wdl : 99;
}

class Tablebases : public testing::Test {
  protected:
    void SetUp() override {
        REQUIRE_TABLES();
        ASSERT_EQ(open_tablebases(TablesPath.c_str()).outcome, TablebasesOpened);
    }
    void TearDown() override {
        open_tablebases("<empty>");
        tablebase_settings = {DefaultProbeDepth, DefaultProbeLimit, true};
        end_tablebase_probes();
        setup_position(StartFen);
    }
};

}  // namespace

TEST_F(Tablebases, Probes_Equal_The_Independent_Provers_Verdicts) {
    std::ifstream in(std::string(BRISEL_TEST_DATA) + "/syzygy_probes.txt");
    ASSERT_TRUE(in.good());
    int rows = 0, en_passant = 0, castling = 0, high_counter = 0;
    for (std::string line; std::getline(in, line);) {
        if (line.empty() || line[0] == '#') continue;
        const size_t bar = line.find('|'), bar2 = line.find('|', bar + 1);
        const std::string fen = line.substr(0, bar), wdl = line.substr(bar + 1, bar2 - bar - 1),
                          dtz = line.substr(bar2 + 1);
        SCOPED_TRACE(line);
        ASSERT_EQ(setup_position(fen.c_str()), nullptr);
        const TablebaseVerdict v = probe_tablebases();
        rows++;
        if (wdl == "none") {
            castling++;
            EXPECT_FALSE(v.found);
            EXPECT_FALSE(v.search_found);
            continue;
        }
        en_passant += current_record->ep_square != 0;
        high_counter += current_record->fifty != 0;
        ASSERT_TRUE(v.found);
        EXPECT_EQ(v.wdl, std::stoi(wdl));
        EXPECT_EQ(v.dtz, std::stoi(dtz));
        // The search's probe, with the counter at 0, agrees.
        EXPECT_EQ(v.search_found, current_record->fifty == 0);
        if (v.search_found) {
            EXPECT_EQ(v.search_wdl, v.wdl);
        }
    }
    // The file holds every kind of row it promises.
    EXPECT_GE(rows, 300);
    EXPECT_GT(en_passant, 10);
    EXPECT_GT(castling, 4);
    EXPECT_GT(high_counter, 10);
}

TEST_F(Tablebases, A_Path_Is_Set_Changed_Cleared_And_Set_Again) {
    // A folder of the WDL tables alone, and a path of more folders than the
    // engine takes.
    char wdl_only[] = "/tmp/brisel-wdl-XXXXXX";
    ASSERT_NE(mkdtemp(wdl_only), nullptr);
    for (const char* name : {"KQvK", "KRvK", "KPvK", "KQvKR"}) {
        const std::string from = TablesPath + "/" + name + ".rtbw", to = std::string(wdl_only) + "/" + name + ".rtbw";
        ASSERT_EQ(symlink(from.c_str(), to.c_str()), 0);
    }
    std::string many = TablesPath;
    for (int i = 0; i < 64; i++) many += ":/tmp";

    const struct {
        std::string path;
        TablebaseOutcome outcome;
        int wdl, dtz, largest;  // the tables in use afterwards
    } steps[] = {
        {"/no/such/folder", TablebasesNotFound, 35, 35, 4},  // the tables set up stay
        {"<empty>", TablebasesClosed, 0, 0, 0},
        {"/no/such/folder", TablebasesNotFound, 0, 0, 0},
        {TablesPath, TablebasesOpened, 35, 35, 4},
        {"", TablebasesClosed, 0, 0, 0},
        {"/no/such/folder::" + TablesPath + ":", TablebasesOpened, 35, 35, 4},
        {wdl_only, TablebasesOpened, 4, 0, 4},
        {many, TablebasesRefused, 4, 0, 4},
        {std::string(wdl_only) + ":" + TablesPath, TablebasesOpened, 35, 35, 4},
        {TablesPath, TablebasesOpened, 35, 35, 4},
    };
    const std::string kqvk = "8/8/8/8/8/2k5/8/KQ6 w - - 0 1", kbvk = "8/8/8/8/8/2k5/8/KB6 w - - 0 1";
    for (const auto& step : steps) {
        SCOPED_TRACE(step.path.substr(0, 80));
        const TablebasePath result = open_tablebases(step.path.c_str());
        EXPECT_EQ(result.outcome, step.outcome);
        const TablebaseFiles used = tablebases_in_use();
        EXPECT_EQ(used.wdl, step.wdl);
        EXPECT_EQ(used.dtz, step.dtz);
        EXPECT_EQ(used.largest, step.largest);
        // The tables in use answer, and only they: the search's probe from
        // the WDL tables, the root's from the DTZ tables.
        for (const auto& [fen, wdl] : {std::pair<std::string, int>{kqvk, 2}, {kbvk, 0}}) {
            setup_position(fen.c_str());
            const TablebaseVerdict v = probe_tablebases();
            const bool held = step.wdl == 35 || (step.wdl && fen == kqvk);
            EXPECT_EQ(v.search_found, held);
            EXPECT_EQ(v.found, held && step.dtz);
            if (v.search_found) {
                EXPECT_EQ(v.search_wdl, wdl);
            }
        }
    }
    for (const char* name : {"KQvK", "KRvK", "KPvK", "KQvKR"})
        unlink((std::string(wdl_only) + "/" + name + ".rtbw").c_str());
    rmdir(wdl_only);
}

TEST_F(Tablebases, The_Root_Keeps_The_Moves_Of_The_Best_Result) {
    constexpr int Unranked = 123;  // a search's score, which an unranked root keeps
    const struct {
        const char* fen;
        std::vector<std::string> searchmoves;
        bool rule50;
        std::set<std::string> kept;  // empty: every legal move
        int score;
    } cases[] = {
        // KQvK: every move but the four that let the king go free (or stalemate).
        {"8/8/8/8/8/2k5/8/KQ6 w - - 0 1",
         {},
         true,
         {"a1a2", "b1c1", "b1d1", "b1e1", "b1f1", "b1g1", "b1h1", "b1a2", "b1b2", "b1e4", "b1b5", "b1f5", "b1b6",
          "b1g6", "b1b7", "b1h7", "b1b8"},
         TbWinValue},
        // The counter high: only the move nearest the next zeroing move wins
        // in time, and the tables call it a draw all the same.
        {"8/8/8/8/8/2k5/8/KQ6 w - - 90 1", {}, true, {"b1e4"}, 49},
        {"8/3k4/8/8/8/4K3/8/R7 w - - 80 1", {}, true, {"a1a6"}, 49},
        // Without the rule the win counts, and its quickest way all the same.
        {"8/3k4/8/8/8/4K3/8/R7 w - - 80 1", {}, false, {"a1a6"}, TbWinValue},
        // KPvK: the king goes in front of its pawn.
        {"8/8/4k3/8/8/4K3/4P3/8 w - - 0 1", {}, true, {"e3d4", "e3e4", "e3f4"}, TbWinValue},
        // The defender of KPvK keeps the draw, or among the searchmoves given
        // the longest resistance.
        {"8/8/8/4k3/8/8/4PK2/8 b - - 0 1", {}, true, {"e5e4", "e5f4", "e5e6", "e5f6"}, 0},
        {"8/8/8/4k3/8/8/4PK2/8 b - - 0 1", {"e5d4", "e5d5", "e5e6"}, true, {"e5e6"}, 0},
        {"8/8/8/4k3/8/8/4PK2/8 b - - 0 1", {"e5d4", "e5d5"}, true, {"e5d4", "e5d5"}, -TbWinValue},
        // Lost everywhere: every move loses within the rule.
        {"8/8/8/8/8/2k5/8/KQ6 b - - 0 1", {}, true, {}, -TbWinValue},
        // A castling right keeps the tables out: not ranked.
        {"4k3/8/8/8/8/8/8/4K2R w K - 0 1", {}, true, {}, Unranked},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fen);
        ASSERT_EQ(setup_position(c.fen), nullptr);
        tablebase_settings.rule50 = c.rule50;
        SearchLimits limits = {};
        for (const std::string& m : c.searchmoves)
            limits.searchmoves[limits.searchmove_count++] = static_cast<uint16_t>(move_of_text(m));
        compute_attacks();
        start_tablebase_search(limits);
        std::set<std::string> kept;
        const std::vector<std::string> legal = legal_moves_text();
        for (const std::string& m : legal)
            if (tablebase_keeps_root_move(move_of_text(m))) kept.insert(m);
        if (c.kept.empty()) {
            EXPECT_EQ(kept.size(), legal.size());
        } else {
            EXPECT_EQ(kept, c.kept);
        }
        int score = Unranked;
        ScoreBound bound = BoundLower;
        tablebase_root_score(&score, &bound);
        EXPECT_EQ(score, c.score);
        // A mate the search found is shown as it is.
        int mate = MateValue - 5;
        tablebase_root_score(&mate, &bound);
        EXPECT_EQ(mate, MateValue - 5);
        // With the root ranked by distance the search needs no probe; a root
        // the tables do not cover is searched with them.
        EXPECT_EQ(tablebase_probe_pieces, c.score == Unranked ? 4 : 0);
    }
}

// --- through the binary -------------------------------------------------------

namespace {

class TablebaseSession : public BothBuilds {
  protected:
    void SetUp() override {
        BothBuilds::SetUp();
        REQUIRE_TABLES();
    }
    // Standard error into a file of its own, which must stay empty: the
    // library reports each table it lets go of there unless kept from it.
    const ErrorFile err{"tables"};
    bool start(EngineProcess& e, int threads = 1) {
        if (!start_engine(e, binary, err.path.c_str())) return false;
        std::string line;
        if (!read_output_line(e, line, ReplyTimeoutMs) || !read_output_line(e, line, ReplyTimeoutMs)) return false;
        send_line(e, "setoption name Threads value " + std::to_string(threads));
        return true;
    }
};

// The score lines of a search, their last score and whether every one
// carries tbhits above 0.
struct Scores {
    int lines = 0, with_tbhits = 0;
    std::string kind;
    long long last = 0;
    std::string best;
};

Scores scores_of(const std::vector<std::string>& lines) {
    Scores s;
    std::smatch m;
    for (const std::string& l : lines) {
        if (std::regex_match(l, m, pv_line())) {
            s.kind = m[3].str();
            s.last = std::stoll(m[4].str());
        } else if (std::regex_match(l, m, multipv_line())) {
            if (m[1].str() == "1") {
                s.kind = m[3].str();
                s.last = std::stoll(m[4].str());
            }
        } else if (std::regex_match(l, m, bestmove_line())) {
            s.best = m[1].str();
            continue;
        } else {
            continue;
        }
        s.lines++;
        s.with_tbhits += line_figures(l).tbhits > 0;
    }
    return s;
}

const char* const KqvkLongest = "8/8/8/8/8/2k5/8/KQ6 w - - 0 1";
const char* const KrvkLong = "8/3k4/8/8/8/4K3/8/R7 w - - 0 1";
// A rook to take into a won KQPvK: five pieces, so the root is not ranked and
// the search finds the win by its probes.
const char* const TakeTheRook = "4k3/8/8/8/8/8/r3P3/Q3K3 w - - 0 1";

}  // namespace

TEST_P(TablebaseSession, Options_Tbhits_And_Table_Scores_On_The_Score_Lines) {
    EngineProcess e;
    ASSERT_TRUE(start(e));
    send_line(e, "uci");
    const std::vector<std::string> reply = read_until(e, "uciok", ReplyTimeoutMs);
    for (const char* option : {"option name SyzygyPath type string default <empty>",
                               "option name SyzygyProbeDepth type spin min 1 max 100 default 1",
                               "option name Syzygy50MoveRule type check default true",
                               "option name SyzygyProbeLimit type spin min 0 max 7 default 7"})
        EXPECT_NE(std::find(reply.begin(), reply.end(), option), reply.end()) << option;

    // Without tables: no tbhits, and the designed scores.
    Scores s = scores_of(search(e, position_line(TakeTheRook) + "go depth 8\n"));
    EXPECT_EQ(s.with_tbhits, 0);
    EXPECT_LT(s.last, TbWinValue - StackSize);

    send_line(e, "setoption name SyzygyPath value " + TablesPath);
    send_line(e, "isready");
    std::vector<std::string> said = read_until(e, "readyok", ReplyTimeoutMs);
    EXPECT_EQ(said.front(), "info string Syzygy tablebases: 35 tables of up to 4 pieces, 35 with DTZ");

    // The search probes: a table win after the capture, shown in centipawns
    // above every evaluation, and tbhits on every line.
    s = scores_of(search(e, position_line(TakeTheRook) + "go depth 8\n"));
    EXPECT_EQ(s.best, "a1a2");
    EXPECT_EQ(s.kind, "cp");
    EXPECT_GT(s.last, TbWinValue - StackSize);
    EXPECT_LE(s.last, TbWinValue);
    EXPECT_EQ(s.with_tbhits, s.lines);
    EXPECT_GT(s.lines, 0);

    // A probe limit of 0: no probe.
    send_line(e, "setoption name SyzygyProbeLimit value 0");
    s = scores_of(search(e, "ucinewgame\n" + position_line(TakeTheRook) + "go depth 8\n"));
    EXPECT_EQ(s.with_tbhits, 0);
    EXPECT_LT(s.last, TbWinValue - StackSize);
    send_line(e, "setoption name SyzygyProbeLimit value 7");

    // A ranked root shows the tables' verdict, a found mate its mate, and in
    // every line the hits of the ranking.
    s = scores_of(search(e, position_line(KrvkLong) + "go depth 6\n"));
    EXPECT_EQ(s.kind, "cp");
    EXPECT_EQ(s.last, TbWinValue);
    EXPECT_EQ(s.with_tbhits, s.lines);
    s = scores_of(search(e, position_line("k7/8/2K5/8/8/8/8/1Q6 w - - 0 1") + "go depth 6\n"));
    EXPECT_EQ(s.kind, "mate");
    EXPECT_EQ(s.last, 1);
    s = scores_of(search(e, position_line("8/8/8/8/8/2k5/8/KQ6 b - - 0 1") + "go depth 6\n"));
    EXPECT_EQ(s.kind, "cp");
    EXPECT_EQ(s.last, -TbWinValue);
    s = scores_of(search(e, position_line("8/8/8/4k3/8/8/4PK2/8 b - - 0 1") + "go depth 10\n"));
    EXPECT_EQ(s.last, 0);

    // A folder that does not exist leaves the tables in use; <empty> clears them.
    send_line(e, "setoption name SyzygyPath value /no/such/folder");
    send_line(e, "isready");
    said = read_until(e, "readyok", ReplyTimeoutMs);
    EXPECT_EQ(
        said.front(),
        "info string Syzygy tablebases: no table in /no/such/folder, the 35 tables of up to 4 pieces stay in use");
    send_line(e, "setoption name SyzygyPath value <empty>");
    send_line(e, "isready");
    said = read_until(e, "readyok", ReplyTimeoutMs);
    EXPECT_EQ(said.front(), "info string Syzygy tablebases: none in use");
    s = scores_of(search(e, position_line(KrvkLong) + "go depth 6\n"));
    EXPECT_EQ(s.with_tbhits, 0);
    EXPECT_LT(s.last, TbWinValue - StackSize);
    expect_clean_quit(e, err);
}

// Every kind of search from table positions with four threads, the path
// changed, cleared and set again between them and during a search (which
// keeps its tables: the change counts from the next go): every best move
// keeps the tables' result.
TEST_P(TablebaseSession, Every_Kind_Of_Search_Keeps_The_Tables_Result_With_Four_Threads) {
    EngineProcess e;
    ASSERT_TRUE(start(e, 4));
    const struct {
        const char* fen;
        const char* commands;
    } cases[] = {
        {KqvkLongest, "go depth 9\n"},
        {"8/8/8/8/8/2k5/8/KQ6 w - - 90 1", "go movetime 300\n"},
        {"8/8/4k3/8/8/4K3/4P3/8 w - - 0 1", "go wtime 2000 btime 2000 winc 20 binc 20\n"},
        {"8/8/8/4k3/8/8/4PK2/8 b - - 0 1", "go nodes 50000\n"},
        {"8/8/8/4k3/8/8/4PK2/8 b - - 0 1", "go depth 8 searchmoves e5d4 e5e6 e5d5\n"},
        {"8/3k4/8/8/8/4K3/8/R7 w - - 80 1", "setoption name MultiPV value 3\ngo depth 8\n"},
        {"k7/8/2K5/8/8/8/8/1Q6 w - - 0 1", "setoption name MultiPV value 1\ngo mate 2\n"},
        {"8/8/8/8/3b4/8/1k3P2/3K4 w - - 0 1", "go infinite\n"},
        {"8/8/8/8/3b4/8/1k3P2/3K4 b - - 0 1", "go ponder wtime 1000 btime 1000\n"},
        {"8/8/8/5k2/8/8/8/4K2R w K - 0 1", "go depth 8\n"},
    };
    const std::string set = "setoption name SyzygyPath value ";
    const std::string changes[] = {"/no/such/folder", "<empty>", TablesPath};
    int i = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.fen) + " " + c.commands);
        const std::string commands = c.commands;
        send_raw(e, set + changes[i++ % 3] + "\n" + set + TablesPath + "\n" + position_line(c.fen) + commands);
        const bool waits =
            commands.find("infinite") != std::string::npos || commands.find("ponder") != std::string::npos;
        if (waits) {
            lines_within(e, 300);
            send_line(e, set + "<empty>");
            send_line(e, commands.find("infinite") != std::string::npos ? "stop" : "ponderhit");
        }
        const std::vector<std::string> lines = read_until(e, "bestmove", ReplyTimeoutMs);
        const Scores s = scores_of(lines);
        ASSERT_FALSE(s.best.empty()) << joined(lines);
        const int before = verdict_of(c.fen);
        if (before != 99) {
            EXPECT_EQ(verdict_after(c.fen, s.best), before) << s.best;
            EXPECT_GT(s.with_tbhits, 0);
        }
        if (waits) send_line(e, set + TablesPath);  // the path cleared during the search, opened again
    }
    expect_clean_quit(e, err);
}

INSTANTIATE_TEST_SUITE_P(Builds, TablebaseSession, testing::ValuesIn(builds_under_test()), build_name);

#if BRISEL_CROSS_TESTS
// Probes of four threads at once from a cold start, the path changed,
// cleared and set again between searches: ThreadSanitizer reports nothing.
TEST(ThreadSanitizer, Four_Threads_Probing_The_Tables_Report_Nothing) {
    REQUIRE_CONFIGURED(BRISEL_TSAN_BINARY[0], "the ThreadSanitizer build (BRISEL_TSAN_BINARY)");
    REQUIRE_TABLES();
    const ErrorFile err("tsan-tables");
    EngineProcess e;
    ASSERT_TRUE(start_under_thread_sanitizer(e, BRISEL_TSAN_BINARY, err));
    const std::string set = "setoption name SyzygyPath value " + TablesPath + "\n";
    const std::string steps[] = {
        "setoption name Threads value 4\n" + set + position_line(TakeTheRook) + "go depth 9\n",
        "setoption name SyzygyPath value <empty>\n" + set + position_line("8/8/8/2k5/8/8/1P6/1K1N4 w - - 0 1") +
            "go depth 10\n",
        set + position_line(KqvkLongest) + "go movetime 300\n",
        set + "setoption name SyzygyProbeDepth value 3\n" + position_line("4k3/8/8/3p4/8/2Q5/r7/4K3 w - - 0 1") +
            "go depth 9\n",
    };
    for (const std::string& step : steps) {
        SCOPED_TRACE(step);
        send_raw(e, step);
        const std::vector<std::string> lines = read_until(e, "bestmove", ReplyTimeoutMs * 4);
        ASSERT_FALSE(lines.empty());
        EXPECT_TRUE(starts_with(lines.back(), "bestmove")) << joined(lines);
    }
    expect_clean_quit(e, err);  // no ThreadSanitizer report
}
#endif
