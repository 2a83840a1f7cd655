// A soak of the real binary: one long session generated from a fixed seed
// (positions from real openings and random play, every kind of search with
// stops and ponderhits at random moments, MultiPV, Hash and Threads changes
// (a third of the session with helper threads), commands and every option
// during searches, garbage, over-long lines, a move list longer than the key
// history).  In the sanitizer build the binary runs under AddressSanitizer
// and UndefinedBehaviorSanitizer.  The session must end with status 0,
// nothing on standard error, every output line in one of the engine's forms,
// and every best move and ponder move legal in the engine's position, which
// this process follows by executing the same position lines itself and
// checks with gen_legal.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "board/board.h"
#include "engine_process.h"
#include "movegen/movegen.h"
#include "output_forms.h"
#include "protocol/protocol.h"

namespace {

using output_forms::well_formed;

constexpr int Rounds = 700;             // positions searched
constexpr int SearchTimeoutMs = 60000;  // a search that takes longer has hung
constexpr int ReplyTimeoutMs = 30000;

uint64_t rng_state = 0x9E3779B97F4A7C15ULL;

uint32_t next_random() {
    rng_state = rng_state * 6364136223846793005ULL + 1442695040888963407ULL;
    return static_cast<uint32_t>(rng_state >> 33);
}

int random_in(int lo, int hi) { return lo + static_cast<int>(next_random() % static_cast<uint32_t>(hi - lo + 1)); }

std::vector<std::string> read_openings() {
    std::vector<std::string> fens;
    std::ifstream in(std::string(BRISEL_TEST_DATA) + "/openings.epd");
    std::string line;
    while (std::getline(in, line))
        if (!line.empty()) fens.push_back(line);
    return fens;
}

struct Soak {
    EngineProcess engine;
    std::vector<std::string> faults;
    int lines_sent = 0, lines_read = 0, searches = 0, positions = 0, best_moves = 0;
    bool in_eval = false;  // the eval command's table is free text up to its last line

    void fault(const std::string& what) {
        if (faults.size() < 20) faults.push_back(what);
    }

    std::vector<std::string> recent;  // the last lines sent, for the report of a fault

    // An infinite search that has run through its last depth waits, idle,
    // for stop: commands meant to be ignored during the search then act.
    bool saw_last_depth = false;

    void send(const std::string& line) {
        if (line.compare(0, 2, "go") == 0) saw_last_depth = false;
        send_line(engine, line);
        lines_sent++;
        recent.push_back(line.substr(0, 120));
        if (recent.size() > 6) recent.erase(recent.begin());
    }

    std::string last_sent() const {
        std::string s;
        for (const std::string& l : recent) s += "\n    " + l;
        return s;
    }

    // Executes a line in this process too, so that the position here follows
    // the engine's.  Lines that can change the position only.
    static void follow(const std::string& line) {
        std::snprintf(input_line, InputLineSize, "%s", line.c_str());
        execute_command(input_line);
        std::fflush(stdout);
    }

    void send_followed(const std::string& line) {
        send(line);
        follow(line);
    }

    // Whether a move text is one of the legal moves of the followed position
    // (0000 exactly when there is none).
    static bool legal_here(const std::string& text) {
        Move legal[LegalListSize];
        const int n = gen_legal(legal);
        if (text == "0000") return n == 0;
        for (int i = 0; i < n; i++) {
            char buffer[8];
            move_to_text(legal[i], buffer);
            if (text == buffer) return true;
        }
        return false;
    }

    void check_best_move(const std::string& line) {
        best_moves++;
        const std::string best = line.substr(9, line.find(' ', 9) - 9);
        if (!legal_here(best)) {
            fault("illegal best move: " + line + last_sent());
            return;
        }
        const size_t p = line.find(" ponder ");
        if (p == std::string::npos) return;
        const int m = move_from_text(best.c_str());
        do_move(m);
        const bool ok = legal_here(line.substr(p + 8));
        undo_move(m);
        current_record = PositionStack;
        if (!ok) fault("illegal ponder move: " + line + last_sent());
    }

    // One output line: its form, and the legality of a best move.
    bool take(std::string& line, int timeout_ms) {
        if (!read_output_line(engine, line, timeout_ms)) return false;
        lines_read++;
        if (in_eval) {
            if (line.compare(0, 17, "Final evaluation:") == 0) in_eval = false;
            return true;
        }
        if (line.compare(0, 22, "info depth 55 seldepth") == 0 ||
            (line.compare(0, 13, "info multipv ") == 0 && line.find(" depth 55 ") != std::string::npos))
            saw_last_depth = true;
        if (!well_formed(line)) fault("malformed line: " + line.substr(0, 200) + last_sent());
        if (line.compare(0, 9, "bestmove ") == 0) check_best_move(line);
        return true;
    }

    // Output up to and including the first line that starts with prefix.
    std::vector<std::string> until(const std::string& prefix, int timeout_ms, const std::string& context) {
        std::vector<std::string> lines;
        std::string line;
        for (;;) {
            if (!take(line, timeout_ms)) {
                fault("no \"" + prefix + "\" (hang or exit) after: " + context.substr(0, 200) + last_sent());
                return lines;
            }
            lines.push_back(line);
            if (line.compare(0, prefix.size(), prefix) == 0) return lines;
        }
    }

    std::vector<std::string> sync(const std::string& context) {
        send("isready");
        return until("readyok", ReplyTimeoutMs, context);
    }

    static bool any_starts(const std::vector<std::string>& lines, const std::string& prefix) {
        for (const std::string& l : lines)
            if (l.compare(0, prefix.size(), prefix) == 0) return true;
        return false;
    }
};

// The position line of an opening with a few random legal plies after it.
std::string random_position_line(const std::string& fen) {
    Soak::follow("position fen " + fen);
    std::string line = "position fen " + fen;
    const int plies = random_in(0, 24);
    std::string moves;
    for (int i = 0; i < plies; i++) {
        Move legal[LegalListSize];
        const int n = gen_legal(legal);
        if (n == 0) break;
        const int m = legal[next_random() % static_cast<uint32_t>(n)];
        char text[8];
        move_to_text(m, text);
        moves += ' ';
        moves += text;
        do_move(m);
        PositionStack[0] = *current_record;
        current_record = PositionStack;
    }
    if (!moves.empty()) line += " moves" + moves;
    return line;
}

std::string garbage_line(int length) {
    static const char first[] = "#xyzXYZ!@%^&*(~";
    std::string s(1, first[next_random() % (sizeof first - 1)]);
    while (static_cast<int>(s.size()) < length) {
        const char c = static_cast<char>(random_in(1, 255));
        if (c != '\n') s += c;
    }
    return s;
}

std::string knight_shuffle(int plies) {
    static const char* const cycle[4] = {"g1f3", "g8f6", "f3g1", "f6g8"};
    std::string line = "position startpos moves";
    for (int i = 0; i < plies; i++) {
        line += ' ';
        line += cycle[i % 4];
    }
    return line;
}

// Options sent while a search runs (or has just ended): up to three of every
// kind, Clear Hash and the tablebases' among them; Threads only where the session has helper
// threads (helpers), UCI_Chess960 set and taken back, so that the notation
// stays the one this process follows.  Returns whether MultiPV was among them.
bool options_during_search(Soak& s, bool helpers) {
    bool multipv = false;
    for (int n = random_in(0, 3); n > 0; n--) {
        switch (random_in(0, 9)) {
            case 0: s.send("setoption name Clear Hash"); break;
            case 1: s.send("setoption name Hash value " + std::to_string(random_in(1, 64))); break;
            case 2:
                s.send("setoption name UCI_Chess960 value true");
                s.send("setoption name UCI_Chess960 value false");
                break;
            case 3: s.send("setoption name Move Overhead value " + std::to_string(random_in(0, 50))); break;
            case 4:
                s.send("setoption name MultiPV value " + std::to_string(random_in(1, 4)));
                multipv = true;
                break;
            case 5:
                if (helpers) s.send("setoption name Threads value " + std::to_string(random_in(2, 4)));
                break;
            case 6: s.send("setoption name UCI_AnalyseMode value true"); break;
            case 7: {
                // The tables, none, or a folder that does not exist.
                const char* const paths[] = {BRISEL_SYZYGY_TABLES, "<empty>", "/no/such/folder"};
                s.send(std::string("setoption name SyzygyPath value ") + paths[random_in(0, 2)]);
                break;
            }
            case 8:
                s.send("setoption name SyzygyProbeDepth value " + std::to_string(random_in(1, 4)));
                s.send("setoption name SyzygyProbeLimit value " + std::to_string(random_in(0, 7)));
                s.send(std::string("setoption name Syzygy50MoveRule value ") + (random_in(0, 1) ? "true" : "false"));
                break;
            default: s.send("setoption name Clear Hash"); break;
        }
    }
    return multipv;
}

}  // namespace

// BRISEL_SOAK_SEED in the environment draws another session (to hunt for rare
// faults by hand); the suite runs the fixed one.
TEST(Soak, Scripted_Session_Ends_Cleanly_With_Legal_Best_Moves) {
    if (const char* seed = std::getenv("BRISEL_SOAK_SEED")) rng_state = std::strtoull(seed, nullptr, 10);
    const std::vector<std::string> openings = read_openings();
    ASSERT_GE(openings.size(), 100u) << "tests/data/openings.epd";

    char stderr_path[] = "/tmp/brisel-soak-stderr-XXXXXX";
    const int fd = mkstemp(stderr_path);
    ASSERT_GE(fd, 0);
    close(fd);

    Soak s;
    ASSERT_TRUE(start_engine(s.engine, engine_binary(), stderr_path));
    s.send_followed("uci");
    s.until("uciok", ReplyTimeoutMs, "uci");
    s.sync("start");

    // The benchmark leaves its last position on the board.
    s.send("bench 5");
    s.until("nodes = ", SearchTimeoutMs, "bench 5");
    s.follow("position fen 1r2r2k/4Npbp/p2pb3/q3p2Q/1nB1Pp2/NP6/P4PPP/2R2RK1 w - - 0 21");
    s.send("go depth 3");
    s.searches++;
    s.until("bestmove", SearchTimeoutMs, "go after bench");

    // Positions without a legal move answer 0000, also after an infinite search.
    for (const char* fen : {"7k/5Q2/6K1/8/8/8/8/8 b - - 0 1", "R5k1/5ppp/8/8/8/8/8/6K1 b - - 0 1"}) {
        s.send_followed(std::string("position fen ") + fen);
        s.send("go depth 3");
        s.until("bestmove", SearchTimeoutMs, fen);
        s.send("go infinite");
        usleep(20000);
        s.send("stop");
        s.until("bestmove", SearchTimeoutMs, fen);
        s.searches += 2;
    }

    // A move list longer than the key history holds stops short with a note.
    {
        const std::string line = knight_shuffle(2200);
        s.send_followed(line);
        if (!Soak::any_starts(s.sync("long move list"), "info string move list too long"))
            s.fault("no note for a move list beyond the key history");
        s.send("go depth 5");
        s.until("bestmove", SearchTimeoutMs, "long move list, go depth 5");
        s.send("go infinite");
        usleep(50000);
        s.send("stop");
        s.until("bestmove", SearchTimeoutMs, "long move list, go infinite");
        s.searches += 2;
    }

    for (int round = 0; round < Rounds; round++) {
        // The middle third of the session searches with helper threads.
        if (round == Rounds / 3) s.send_followed("setoption name Threads value 3");
        if (round == 2 * Rounds / 3) s.send_followed("setoption name Threads value 1");
        // Between searches: options, garbage and refused input.
        const int extra = random_in(0, 19);
        if (extra == 0) {
            s.send("setoption name Hash value " + std::to_string(random_in(0, 6) == 0 ? 100000 : random_in(1, 64)));
            s.sync("Hash");
        } else if (extra == 1) {
            s.send(garbage_line(random_in(1, 300)));
            s.sync("garbage");
        } else if (extra == 2 && round % 40 == 2) {
            // Over-long lines run in pieces of 65535 characters: the second
            // piece here is an isready of its own.
            s.send(std::string(65535, 'y') + "isready");
            s.until("readyok", ReplyTimeoutMs, "over-long line");
            s.send(std::string(70000 + random_in(0, 9999), 'x'));
            s.sync("over-long garbage");
        } else if (extra == 3) {
            s.send_followed("position fen rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBN w KQkq - 0 1");
            if (!Soak::any_starts(s.sync("refused FEN"), "info string")) s.fault("no note for a refused FEN");
        } else if (extra == 4) {
            s.send("stop");  // while idle: the last report again, if it still fits
            s.sync("idle stop");
        } else if (extra == 5) {
            s.send("perft " + std::to_string(random_in(0, 2)));
            s.until("Nodes searched:", SearchTimeoutMs, "perft");
        } else if (extra == 6) {
            s.send("eval");
            s.in_eval = true;
            s.until("Final evaluation:", ReplyTimeoutMs, "eval");
        } else if (extra == 7) {
            s.send_followed("ucinewgame");
        } else if (extra == 8 && round > Rounds / 3 && round < 2 * Rounds / 3) {
            s.send_followed("setoption name Threads value " + std::to_string(random_in(2, 4)));
        } else if (extra == 9) {
            // A weakened level (or full strength) for the searches that follow.
            s.send_followed("setoption name Skill Level value " + std::to_string(random_in(0, 20)));
        } else if (extra == 10) {
            s.send_followed("setoption name UCI_Elo value " + std::to_string(random_in(1300, 3000)));
            s.send_followed(std::string("setoption name UCI_LimitStrength value ") +
                            (random_in(0, 1) ? "true" : "false"));
        }

        const std::string line = random_position_line(openings[next_random() % openings.size()]);
        s.send_followed(line);
        s.positions++;
        s.searches++;

        const int kind = random_in(0, 8);
        const bool helpers = round > Rounds / 3 && round < 2 * Rounds / 3;
        bool multipv_sent = false;
        if (kind == 0) {
            s.send("go depth " + std::to_string(random_in(1, 6)));
        } else if (kind == 1) {
            s.send("go nodes " + std::to_string(random_in(1, 40000)));
        } else if (kind == 2) {
            s.send("go movetime " + std::to_string(random_in(1, 80)));
        } else if (kind == 3) {
            s.send("go infinite");
            usleep(static_cast<useconds_t>(random_in(0, 80)) * 1000);
            s.send("isready");
            s.until("readyok", ReplyTimeoutMs, "isready during a search: " + line);
            s.send("position startpos");  // ignored while searching
            multipv_sent = options_during_search(s, helpers);
            s.send("stop");
        } else if (kind == 4) {
            const int t = random_in(200, 3000);
            s.send("setoption name Ponder value true");
            s.send("go ponder wtime " + std::to_string(t) + " btime " + std::to_string(t) + " winc 20 binc 20");
            usleep(static_cast<useconds_t>(random_in(0, 80)) * 1000);
            multipv_sent = options_during_search(s, helpers);
            s.send("ponderhit");
            s.send("setoption name Ponder value false");
        } else if (kind == 5) {
            const int t = random_in(100, 4000);
            std::string go = "go wtime " + std::to_string(t) + " btime " + std::to_string(t + random_in(-50, 50)) +
                             " winc " + std::to_string(random_in(0, 100)) + " binc " +
                             std::to_string(random_in(0, 100));
            if (random_in(0, 2) == 0) go += " movestogo " + std::to_string(random_in(1, 40));
            s.send(go);
            multipv_sent = options_during_search(s, helpers);
        } else if (kind == 6) {
            s.send("setoption name MultiPV value " + std::to_string(random_in(2, 6)));
            s.send("go depth " + std::to_string(random_in(1, 5)));
        } else if (kind == 7) {
            s.send("setoption name MultiPV value " + std::to_string(random_in(2, 4)));
            s.send("go infinite");
            usleep(static_cast<useconds_t>(random_in(0, 60)) * 1000);
            // A MultiPV change during an analysis applies from its next
            // iteration, without a report: the stop ends it.
            s.send("setoption name MultiPV value 1");
            s.send("stop");
        } else {
            s.send("go");
            usleep(static_cast<useconds_t>(random_in(0, 40)) * 1000);
            s.send("ucinewgame");                   // ignored while searching
            s.send("setoption name Hash value 8");  // applied when the search ends
            multipv_sent = options_during_search(s, helpers);
            s.send("stop");
        }
        if (kind == 3 || kind == 7 || kind == 8) {
            const std::vector<std::string> lines = s.sync(line);
            if (!Soak::any_starts(lines, "bestmove")) {
                // Only a search that waited for stop (through its last depth,
                // or at once without a legal move) lets the position change
                // first; the report then has no move for the new position.
                if (!(s.saw_last_depth || Soak::legal_here("0000")) || kind == 7)
                    s.fault("no bestmove after the end of an infinite search: " + line + s.last_sent());
                else if (kind == 3)
                    Soak::follow("position startpos");
                else
                    Soak::follow("ucinewgame");
            }
        } else {
            s.until("bestmove", SearchTimeoutMs, line);
        }
        if (kind == 6 || kind == 7 || multipv_sent) s.send("setoption name MultiPV value 1");
    }

    s.send("quit");
    const int status = wait_exit(s.engine, ReplyTimeoutMs);

    std::ifstream err_file(stderr_path);
    const std::string err((std::istreambuf_iterator<char>(err_file)), std::istreambuf_iterator<char>());
    std::remove(stderr_path);

    std::printf("soak: %d positions, %d searches, %d best moves, %d lines sent, %d lines read\n", s.positions,
                s.searches, s.best_moves, s.lines_sent, s.lines_read);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(err, "") << "standard error of " << engine_binary();
    for (const std::string& f : s.faults) ADD_FAILURE() << f;
    EXPECT_GE(s.best_moves, s.searches);
}

// The soak's line check has to be able to fail.
TEST(Soak, Output_Check_Knows_The_Engine_Forms) {
    const struct {
        const char* line;
        bool good;
    } rows[] = {
        {"info depth 7 seldepth 12 score cp -35 nodes 81234 nps 900000 hashfull 12 time 90 pv e2e4 e7e5 g1f3", true},
        {"info depth 7 seldepth 12 score mate 3 lowerbound nodes 81234 nps 1 hashfull 0 time 0 pv e7e8q", true},
        {"info depth 7 seldepth 12 score cp 20 upperbound nodes 81234 nps 1 hashfull 0 time 0 pv e7e8q", true},
        {"info multipv 2 depth 4 score cp 0 nodes 12 nps 12000 hashfull 0 time 1 pv a7a8n b2b1r", true},
        {"info depth 7 seldepth 12 score cp -35 nodes 81234 pv e2e4 e7e5 g1f3", false},
        {"info depth 7 seldepth 12 score cp 20 upperbound lowerbound nodes 81234 nps 1 hashfull 0 time 0 pv e7e8q",
         false},
        {"info depth 7 seldepth 12 score cp -35 nodes 81234 nps -900000 hashfull 12 time 90 pv e2e4", false},
        {"nodes = 112680, time = 0.051000s, nps = -2209411", false},
        {"bestmove e1g1 ponder e8c8", true},
        {"bestmove e2e4", true},
        {"bestmove 0000", true},
        {"nodes = 112680, time = 0.051000s, nps = 2209411", true},
        {"Positions parsed: 10, nodes = 112680", true},
        {"e2e4: 20", true},
        {"info depth 7 seldepth 12 score cp 35 nodes 81234 pv ", false},
        {"info depth 7 seldepth 12 score cp 35 nodes 81234 pv e2e9", false},
        {"info depth 7 seldepth 12 score 35 nodes 81234 pv e2e4", false},
        {"info depth -1", false},
        {"bestmove e2e4 ponder", false},
        {"bestmove e2e4  ponder e7e5", false},
        {"bestmove e7e8k", false},
        {"info nodes 12 extra", false},
        {"readyok ", false},
        {"info string \x01", false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.line);
        EXPECT_EQ(well_formed(row.line), row.good);
    }
}
