// Checks of a build that runs through a launcher beside this Linux build
// (tests/support/launched_builds.h).
#include "launched_builds.h"

#include <gtest/gtest.h>

#include <regex>

#include "search/search.h"
#include "uci_session.h"

using namespace uci_session;

namespace launched_builds {

std::string without_clock_figures(const std::string& text) {
    // The separator is captured and put back, so "time 12 nps 34000" becomes "time * nps *" and
    // "time = 1.5s" becomes "time = *". The word boundary leaves a word such as "movetime" alone.
    static const std::regex figures(R"(\b(time|nps)( = | )[0-9.]+s?)");
    return std::regex_replace(text, figures, "$1$2*");
}

// An engine that cannot be started gives empty output and status -1. A step whose awaited line
// does not come adds whatever was read before the timeout, and the session goes on, so the
// difference shows up in the compared output.
Session run_steps(const char* binary, const std::vector<Step>& steps) {
    Session s;
    EngineProcess e;
    if (!start_engine(e, binary)) return s;
    for (const Step& step : steps) {
        send_raw(e, step.send);
        if (step.until.empty()) {
            // The input must close before read_all, which reads until the engine closes its
            // output. Steps after this one are not run.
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

namespace {

// The name only labels failures; the steps go to run_steps unchanged for both builds.
struct Transcript {
    const char* name;
    std::vector<Step> steps;
};

// Defined before Transcripts because its initialiser copies this string, and objects in one source
// file are initialised in order. With "isready" joined on, the line is 65542 characters long
// before its LF.
const std::string LongLine(65535, 'x');

// Every list ends with a step whose until is empty, so run_steps always closes the input and
// collects the output to its end. Text printed after quit, or in reply to a command behind it, is
// therefore compared too.
const std::vector<Transcript> Transcripts = {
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

}  // namespace

std::string with_32_bit_hash_limit(const std::string& linux_output) {
    const std::string hash = "option name Hash type spin min 4 max ";
    // The space after the number is part of the match, so a longer number that merely begins with
    // the same digits is left alone.
    const std::string native = hash + std::to_string(MaxHashMB) + " ";
    const std::string narrow = hash + "1024 ";
    std::string out = linux_output;
    for (size_t at = out.find(native); at != std::string::npos; at = out.find(native, at))
        out.replace(at, native.size(), narrow);
    return out;
}

void expect_transcripts_equal_the_linux_builds(const char* launcher,
                                               std::string (*expected)(const std::string& linux_output)) {
    for (const Transcript& t : Transcripts) {
        SCOPED_TRACE(t.name);
        const Session linux_session = run_steps(engine_binary(), t.steps);
        const Session launched_session = run_steps(launcher, t.steps);
        // Only the Linux output is adjusted; without a function the two outputs must be equal as
        // they stand.
        const std::string expected_output = expected ? expected(linux_session.output) : linux_session.output;
        // A Linux session that failed is no reference, so this ends the whole check, whereas a bad
        // status from the launched build still lets its output be compared.
        ASSERT_EQ(linux_session.status, 0) << linux_session.output;
        EXPECT_EQ(launched_session.status, 0);
        EXPECT_EQ(launched_session.output, expected_output);
    }
}

void expect_infinite_search_until_stop_with_isready_meanwhile(const char* launcher) {
    EngineProcess e;
    ASSERT_TRUE(start_quiet(e, launcher));
    send_line(e, "go infinite");
    // These lines are kept, since the depth reached is worked out below from them together with
    // those read before readyok.
    std::vector<std::string> lines = lines_within(e, 1000);
    EXPECT_FALSE(any_starts_with(lines, "bestmove"));
    send_line(e, "isready");
    const std::vector<std::string> more = read_until(e, "readyok", ReplyTimeoutMs);
    // read_until may return nothing, and back() needs at least one element.
    ASSERT_FALSE(more.empty());
    ASSERT_EQ(more.back(), "readyok");
    EXPECT_FALSE(any_starts_with(more, "bestmove"));
    lines.insert(lines.end(), more.begin(), more.end());
    // The search goes on: a deeper iteration after the answer.
    int depth = 0;
    std::smatch m;
    // The last matching line wins, so depth is the latest iteration reported so far, or 0 if none
    // was.
    for (const std::string& l : lines)
        if (std::regex_match(l, m, depth_line())) depth = std::stoi(m[1].str());
    const std::string deeper = "info depth " + std::to_string(depth + 1);
    lines = read_until(e, deeper, ReplyTimeoutMs);
    ASSERT_FALSE(lines.empty());
    // read_until matches only a prefix: waiting for "info depth 2" would also stop at "info depth
    // 20", so the whole line is compared here.
    EXPECT_EQ(lines.back(), deeper);
    const long long t0 = monotonic_ms();
    lines = search(e, "stop\n");
    EXPECT_LT(monotonic_ms() - t0, 2000);
    // The nodes line is looked up at size() - 2, just before the report, so two lines are needed.
    ASSERT_GE(lines.size(), 2u);
    EXPECT_TRUE(std::regex_match(lines[lines.size() - 2], nodes_line())) << joined(lines);
    ASSERT_TRUE(std::regex_match(lines.back(), m, bestmove_line())) << lines.back();
    // The match refers to the text in lines, so the moves are copied out while that vector is
    // unchanged. The second move is optional and is checked as the reply to the first, both played
    // in order from the starting position.
    std::vector<std::string> played = {m[1].str()};
    if (m[2].matched) played.push_back(m[2].str());
    EXPECT_EQ(illegal_move_in(StartFen, played), "");
    EXPECT_EQ(quit_and_wait(e), 0);
}

void expect_quit_or_end_of_input_during_a_search_as_the_linux_build(const char* launcher) {
    for (const bool end_of_input : {false, true}) {
        SCOPED_TRACE(end_of_input ? "end of input" : "quit");
        // Index 0 holds the Linux build's output and index 1 the launched build's.
        std::string rest[2];
        const char* binaries[2] = {engine_binary(), launcher};
        for (int i = 0; i < 2; i++) {
            EngineProcess e;
            ASSERT_TRUE(start_quiet(e, binaries[i]));
            send_line(e, "go infinite");
            // Lets the search run for a while before it is interrupted; the lines read here are
            // not compared.
            lines_within(e, 500);
            const long long t0 = monotonic_ms();
            if (end_of_input)
                close_input(e);
            else
                send_line(e, "quit");
            // Reading to the end comes before the wait for exit, and the 2000 ms limit below
            // covers both.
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
void expect_searches_started_from_idle_to_answer(const char* launcher) {
    // Three engines over 30 rounds make 90 searches, the total given in the failure message.
    constexpr int Engines = 3;
    constexpr int Rounds = 30;
    constexpr int AnswerMs = 5000;  // the searches take 20 ms
    const char* const commands[] = {"position startpos\ngo movetime 20\n",
                                    "position startpos moves e2e4\ngo ponder movetime 20\nponderhit\n"};
    EngineProcess e[Engines];
    for (EngineProcess& engine : e) ASSERT_TRUE(start_quiet(engine, launcher));
    int unanswered = 0;
    for (int round = 0; round < Rounds; round++) {
        // Every engine gets its commands before any answer is read, so that the searches overlap.
        // Even rounds use a plain timed search, odd rounds a ponder search turned into a timed one
        // by ponderhit.
        for (EngineProcess& engine : e) send_raw(engine, commands[round % 2]);
        for (EngineProcess& engine : e) {
            const std::vector<std::string> lines = read_until(engine, "bestmove", AnswerMs);
            if (!lines.empty() && starts_with(lines.back(), "bestmove")) continue;
            unanswered++;
            // Any line gets a waiting engine going again.
            send_line(engine, "isready");
            // Takes the late answer out of the pipe; left there, it would pass for the answer of
            // the next round and hide a second failure.
            read_until(engine, "bestmove", AnswerMs);
        }
    }
    EXPECT_EQ(unanswered, 0) << "searches that answered only after more input, of " << Engines * Rounds;
    for (EngineProcess& engine : e) EXPECT_EQ(quit_and_wait(engine), 0);
}

// Helper threads come from the platform layer: four threads search and stop
// on command, and back at one thread the search is the Linux build's again.
void expect_helper_threads_to_search_and_stop(const char* launcher) {
    // The same position as fen below, as a complete command with its LF. The two must stay equal,
    // since legality is judged from fen.
    const std::string position = "position fen r1bq1rk1/pp2ppbp/2np1np1/8/3NP3/2N1BP2/PPPQ2PP/R3KB1R w KQ - 0 9\n";
    const std::string fen = "r1bq1rk1/pp2ppbp/2np1np1/8/3NP3/2N1BP2/PPPQ2PP/R3KB1R w KQ - 0 9";
    EngineProcess e;
    ASSERT_TRUE(start_quiet(e, launcher));
    send_line(e, "setoption name Threads value 4");
    // The first search ends by itself at its depth, the second only on stop. Both are checked for
    // a legal report alone; their other lines are not compared with the Linux build.
    for (const char* go : {"go depth 10\n", "go infinite\n"}) {
        SCOPED_TRACE(go);
        std::vector<std::string> lines;
        // The conversion to a string makes this compare text and not pointers.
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
    // The hash table still holds entries from the four-thread searches, which could change the
    // lines of this one. It is cleared so that the search starts as the freshly started Linux
    // build does.
    const std::string single = "setoption name Clear Hash\n" + position + "go depth 9\n";
    const std::vector<std::string> lines = search(e, single);
    EngineProcess linux_build;
    ASSERT_TRUE(start_quiet(linux_build, engine_binary()));
    const std::vector<std::string> expected = search(linux_build, position + "go depth 9\n");
    EXPECT_EQ(without_clock_figures(joined(lines)), without_clock_figures(joined(expected)));
    EXPECT_EQ(quit_and_wait(e), 0);
    EXPECT_EQ(quit_and_wait(linux_build), 0);
}

}  // namespace launched_builds
