// The command loop through the real binary, and the options in-process.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "board/board.h"
#include "engine_process.h"
#include "protocol/protocol.h"
#include "search/control.h"
#include "search/search.h"
#include "search/tt.h"

// Drives the command loop from two sides. Sessions with the real binary feed raw input through
// run_session and compare its whole output, or the parts of it that are fixed, with the exit
// status. The in-process tests pass one line at a time through command to execute_command, capture
// stdout and then look at the engine's globals: the option variables, the Hash table, the stop
// flag and the position stack. Those globals outlive a test, so a test sets the ones it depends on
// and mostly puts back what it changed. This comparison serves the checks on table entries.
static bool operator==(const HashEntry& a, const HashEntry& b) {
    // Field by field, so that any padding bytes stay out of the comparison. A field added to
    // HashEntry has to be added here too, or a difference in it goes unnoticed.
    return a.check == b.check && a.date == b.date && a.move == b.move && a.low == b.low && a.high == b.high &&
           a.low_depth == b.low_depth && a.high_depth == b.high_depth;
}

namespace {

// A session is expected to open with this text before any reply, so a transcript with an empty
// output still expects the banner alone.
const std::string Banner = "Brisel 1.0a\n\n";

// The reply to uci, with the greatest Hash of the build's word size; the
// tablebase options where the build has the probing library, else a line
// that says it has none.
std::string uci_reply(int max_hash_mb = MaxHashMB) {
    // The text is compared character by character, so the order and spelling of the options count.
    // The defaults are fixed words, not the current values: with MultiPV set to 5 the reply still
    // says default 1. Whether the tablebase lines belong in it is asked of the build this test is
    // linked with.
    return "id name Brisel 1.0a\n"
           "id author Tolvane\n"
           "option name Hash type spin min 4 max " +
           std::to_string(max_hash_mb) +
           " default 64\n"
           "option name Ponder type check default false\n"
           "option name MultiPV type spin min 1 max 64 default 1\n"
           "option name Skill Level type spin default 20 min 0 max 20\n"
           "option name Threads type spin default 1 min 1 max 256\n"
           "option name Clear Hash type button\n"
           "option name Move Overhead type spin min 0 max 5000 default 0\n"
           "option name UCI_Chess960 type check default false\n"
           "option name UCI_LimitStrength type check default false\n"
           "option name UCI_Elo type spin default 1350 min 1350 max 2000\n" +
           (tablebases_in_build() ? std::string("option name SyzygyPath type string default <empty>\n"
                                                "option name SyzygyProbeDepth type spin min 1 max 100 default 1\n"
                                                "option name Syzygy50MoveRule type check default true\n"
                                                "option name SyzygyProbeLimit type spin min 0 max 7 default 7\n")
                                  : std::string(NoTablebasesNote) + "\n") +
           "uciok\n";
}

// The other word size's greatest Hash: far beyond any machine's memory on
// 64-bit systems, what a 32-bit address space has room for.
constexpr int PeerMaxHashMB = UINTPTR_MAX > 0xFFFFFFFFu ? 1024 : 33554432;

// Runs one line in-process exactly as the command loop would.
void command(const char* line) {
    // strncpy fills the rest of the buffer with zeros after a short line, so nothing of the
    // previous command remains, but writes no terminator when the line takes up the whole count;
    // the next statement sets one for that case.
    std::strncpy(input_line, line, InputLineSize - 1);
    input_line[InputLineSize - 1] = 0;
    execute_command(input_line);
}

// Transcripts whose output is fixed: input, expected output after the banner.
struct Transcript {
    // Shown by SCOPED_TRACE when the row fails; it takes no part in the session.
    const char* name;
    std::string input;
    std::string output;
};

// The limit is a parameter because the uci reply is the one answer here that changes with the word
// size. Inputs are raw bytes: a CR, a missing LF or commands after quit are part of what a row
// tests.
std::vector<Transcript> transcripts(int max_hash_mb = MaxHashMB) {
    const std::string UciReply = uci_reply(max_hash_mb);
    // Some outputs are shorter than the input suggests. A last line without LF is dropped, so two
    // isready of which one is ended give one readyok. In the row with uci x, isready x and quit x
    // the additional word is ignored and quit x ends the session, so the last isready gets no
    // answer. Without the word value the rest of a setoption line is the name, hence the refused
    // option Hash valu 8.
    return {
        {"quit", "quit\n", ""},
        {"uci", "uci\nquit\n", UciReply},
        {"isready", "isready\nquit\n", "readyok\n"},
        {"nothing after quit", "quit\nisready\nuci\n", ""},
        {"end of input", "isready\n", "readyok\n"},
        {"last line without LF", "isready\nisready", "readyok\n"},
        {"only a line without LF", "isready", ""},
        // Commands by their first word, with white space anywhere.
        {"white space around and between words", " uci\n\tisready\nisready \n  quit  \nisready\n",
         UciReply + "readyok\nreadyok\n"},
        {"a command word with more text is no other command", "uci x\nisready x\nquit x\nisready\n",
         UciReply + "readyok\n"},
        {"near misses are unknown commands",
         "UCI\nIsready\nquitx\ngoodbye\ngopher\ngo_home\nbenchmark\nperftx 2\nisready\n",
         "info string unknown command: UCI\ninfo string unknown command: Isready\n"
         "info string unknown command: quitx\ninfo string unknown command: goodbye\n"
         "info string unknown command: gopher\ninfo string unknown command: go_home\n"
         "info string unknown command: benchmark\ninfo string unknown command: perftx\nreadyok\n"},
        {"truncated command words are unknown commands, not the commands they begin",
         "u\nuc\nucinewgam\nisread\npositio startpos\ng depth 1\nsto\nponderhi\nqui\nbenc\nperf 2\n"
         "setoptio name Hash value 8\ndebu on\nisready\n",
         "info string unknown command: u\ninfo string unknown command: uc\n"
         "info string unknown command: ucinewgam\ninfo string unknown command: isread\n"
         "info string unknown command: positio\ninfo string unknown command: g\n"
         "info string unknown command: sto\ninfo string unknown command: ponderhi\n"
         "info string unknown command: qui\ninfo string unknown command: benc\n"
         "info string unknown command: perf\ninfo string unknown command: setoptio\n"
         "info string unknown command: debu\nreadyok\n"},
        {"truncated words inside a command are refused",
         "setoption nam Hash value 8\nsetoption name Has value 8\nsetoption name Hash valu 8\n"
         "setoption name Clear Has\nsetoption name MultiPV value\ndebug o\nisready\n",
         "info string setoption needs: setoption name <name> [value <value>]\n"
         "info string no such option: Has\ninfo string no such option: Hash valu 8\n"
         "info string no such option: Clear Has\n"
         "info string not a number, value kept for option MultiPV: (none)\n"
         "info string debug needs on or off\nreadyok\n"},
        {"CR LF lines", "isready\r\nuci\r\nquit\r\nisready\r\n", "readyok\n" + UciReply},
        {"stop and ponderhit before any search", "stop\nponderhit\nquit\n", ""},
        {"options print nothing",
         "setoption name Hash value 8\nsetoption name Ponder value true\nsetoption name MultiPV value 2\n"
         "setoption name Move Overhead value 30\nsetoption name Clear Hash\nsetoption name UCI_AnalyseMode value "
         "true\nsetoption name UCI_ShowCurrLine value false\nucinewgame\nisready\n",
         "readyok\n"},
        {"option names and words by any case",
         "setoption NAME multipv VALUE 3\nsetoption name PONDER value TRUE\nsetoption name move overhead value "
         "10\nsetoption name clear hash\nisready\n",
         "readyok\n"},
        {"unknown commands and options are answered",
         "hello\n\n   \nxyzzy 1 2 3\nsetoption name Nothing value 3\nsetoption Hash value 8\ndebug on\n"
         "register later\nisready\n",
         "info string unknown command: hello\ninfo string unknown command: xyzzy\n"
         "info string no such option: Nothing\n"
         "info string setoption needs: setoption name <name> [value <value>]\nreadyok\n"},
    };
}

}  // namespace

TEST(Uci, Fixed_Transcripts) {
    for (const Transcript& t : transcripts()) {
        SCOPED_TRACE(t.name);
        // Starts at a value that fails the check below, in case the session never reports a
        // status.
        int status = -1;
        const std::string out = run_session(t.input, &status);
        EXPECT_EQ(status, 0);
        EXPECT_EQ(out, Banner + t.output);
    }
}

#if BRISEL_CROSS_TESTS
// The same rows as for this build, with only the greatest Hash exchanged. The tablebase lines
// still follow the build of this test, so the two builds have to agree on the probing library.
TEST(Uci, Fixed_Transcripts_Of_The_Other_Word_Size) {
    REQUIRE_CONFIGURED(*peer_binary(), "the other word size's build (BRISEL_PEER_BINARY)");
    for (const Transcript& t : transcripts(PeerMaxHashMB)) {
        SCOPED_TRACE(t.name);
        int status = -1;
        const std::string out = run_session(t.input, &status, 60000, peer_binary());
        EXPECT_EQ(status, 0);
        EXPECT_EQ(out, Banner + t.output);
    }
}
#endif

TEST(Uci, Over_Long_Line_Is_Executed_In_Pieces_Of_65535) {
    // As long as the longest piece the loop takes at once, so what follows in the string is read
    // as the next line.
    const std::string filler(65535, 'x');
    // The reply quotes only the first 31 characters of an unknown word.
    const std::string unknown = "info string unknown command: " + std::string(31, 'x') + "\n";
    int status = -1;
    // The second piece of the line is a command of its own.
    std::string out = run_session(filler + "isready\n", &status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(out, Banner + unknown + "readyok\n");
    // Now the second piece is quit, so the isready on the next line must stay unanswered.
    out = run_session(filler + "quit\nisready\n", &status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(out, Banner + unknown);
    // One character less and the piece ends one character into the command.
    out = run_session(std::string(65534, 'x') + "isready\nisready\n", &status);
    EXPECT_EQ(status, 0);
    // 65534 fillers and the i of isready make up the first piece, which leaves sready as a command
    // of its own. The quoted 31 characters are the same as before, since the i is far behind them.
    EXPECT_EQ(out, Banner + unknown + "info string unknown command: sready\nreadyok\n");
}

TEST(Uci, Line_Of_70000_Characters_Does_No_Harm) {
    // The knights go out and back, so the position returns to the start every four plies and the
    // list can grow to any length with legal moves.
    std::string line = "position startpos moves";
    while (line.size() < 70000) line += " g1f3 g8f6 f3g1 f6g8";
    int status = -1;
    // The move list is longer than one piece and is cut inside a move: 23 characters, 3275 rounds
    // of 20 and 12 more make 65535, so the first piece ends in f and the next begins with 3g1. The
    // second line is nothing but spaces, also longer than one piece.
    const std::string out = run_session(line + "\n" + std::string(70000, ' ') + "\nisready\n", &status);
    EXPECT_EQ(status, 0);
    // Keeps the subtraction in the next line from wrapping below zero when the output is short.
    ASSERT_GE(out.size(), 8u);
    // Only the two ends are fixed; what the loop says about the cut move list in between is left
    // open.
    EXPECT_EQ(out.substr(out.size() - 8), "readyok\n");
    EXPECT_EQ(out.compare(0, Banner.size(), Banner), 0);
}

TEST(Uci, Uci_Prints_Its_Reply_And_Resets_The_Game_But_Not_The_Options) {
    // A value other than the default, so that a reset by uci would show.
    command("setoption name MultiPV value 5");
    ASSERT_EQ(multipv_option, 5);
    testing::internal::CaptureStdout();
    command("uci");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), uci_reply());
    EXPECT_EQ(multipv_option, 5) << "an option keeps the value the user set";
    multipv_option = 1;
    EXPECT_FALSE(stop_requested());
    // The same key that is expected after ucinewgame: both commands put the game back to one
    // position.
    EXPECT_EQ(PositionStack[0].key, 0xFE20AB45636FFACDULL);
}

TEST(Uci, Hash_Option_Sizes_The_Table_To_Any_Number_Of_Megabytes) {
    const std::string range = "info string option Hash is 4 to " + std::to_string(MaxHashMB) + ": ";
    struct Case {
        const char* line;
        int megabytes;
        std::string reply;
    };
    // The megabytes are what the table must have after the line. For a clamped value that is the
    // bound, for a refused one the 64 set before each row. Sizes such as 100 and 15 are no powers
    // of two and must be taken exactly.
    const Case cases[] = {
        {"setoption name Hash value 100", 100, ""},
        {"setoption name Hash value 1024", 1024, ""},
        {"setoption name Hash value 4", 4, ""},
        {"setoption name Hash value 8", 8, ""},
        {"setoption name Hash value 15", 15, ""},
        {"setoption name hash VALUE 16", 16, ""},
        {"setoption   name  Hash\tvalue   32  ", 32, ""},
        {"setoption name Hash value 3", 4, range + "3 taken as 4\n"},
        {"setoption name Hash value -7", 4, range + "-7 taken as 4\n"},
#if UINTPTR_MAX <= 0xFFFFFFFFu
        {"setoption name Hash value 5000", 1024, range + "5000 taken as 1024\n"},
#endif
        // Not a number: the table stays as it was.
        {"setoption name Hash value abc", 64, "info string not a number, value kept for option Hash: abc\n"},
        {"setoption name Hash value 64MB", 64, "info string not a number, value kept for option Hash: 64MB\n"},
        {"setoption name Hash value", 64, "info string not a number, value kept for option Hash: (none)\n"},
        {"setoption name Hash", 64, "info string not a number, value kept for option Hash: (none)\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        // Each row starts from 64, a size no accepted row asks for, so a table that was kept can
        // be told from one that was resized.
        command("setoption name Hash value 64");
        testing::internal::CaptureStdout();
        command(c.line);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.reply);
        // hash_size counts slots, not bytes: 65536 to the megabyte, which makes 16 bytes a slot.
        // 15 MB are 983040 slots.
        EXPECT_EQ(hash_size, size_t(c.megabytes) * 65536);
        // The table has to begin on a 64-byte boundary, so that four slots of 16 bytes fill one
        // such block and no slot lies across two.
        EXPECT_EQ(reinterpret_cast<uintptr_t>(Hash) % 64, 0u);
        // Reading the last slot checks that the memory reaches as far as hash_size says and that
        // it is clear up to the end.
        EXPECT_EQ(read_entry(Hash[hash_size - 1]).check, 0u);
    }
    // A resize to the same size clears the table too.
    HashEntry e = {12345, 0, 0, 0, 0, 0, 0};
    write_entry(Hash[0], e);
    e = {0, 7, 0, 0, 0, 0, 0};
    write_entry(Hash[hash_size - 1], e);
    command("setoption name Hash value 4");
    EXPECT_EQ(read_entry(Hash[0]).check, 0u);
    EXPECT_EQ(read_entry(Hash[hash_size - 1]).date, 0u);
}

TEST(Uci, Ucinewgame_Clears_Tables_Of_Every_Size_With_Every_Thread) {
    // Each thread clears a part: an entry left in any part shows.
    const struct {
        const char* size;
        int threads;
    } rows[] = {{"setoption name Hash value 8", 1},
                {"setoption name Hash value 128", 1},
                {"setoption name Hash value 100", 3},
                {"setoption name Hash value 37", 4},
                {"setoption name Hash value 128", 8}};
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(row.size) + ", threads " + std::to_string(row.threads));
        command(row.size);
        // Set directly and not by the Threads option; an assertion, because with fewer threads the
        // row would not test the split it names.
        ASSERT_TRUE(set_search_threads(row.threads));
        const HashEntry written = {77, 3, 0x1234, 5, 6, 7, 8};
        // A sample is enough to reach every part: with 8 MB, 524288 slots, this writes 129 of
        // them. It comes after the resize, so that only ucinewgame can have cleared them.
        for (size_t i = 0; i < hash_size; i += 4093) write_entry(Hash[i], written);
        // The steps may miss the last slot, and that is where an uneven split would show: 100 MB
        // are 6553600 slots, which three threads cannot share equally, as one is left over.
        write_entry(Hash[hash_size - 1], written);
        command("ucinewgame");
        const HashEntry zero = {};
        bool cleared = read_entry(Hash[hash_size - 1]) == zero;
        // Stops at the first entry that survived, so a failure is reported once and not for each
        // slot.
        for (size_t i = 0; i < hash_size && cleared; i += 4093) cleared = read_entry(Hash[i]) == zero;
        EXPECT_TRUE(cleared);
    }
    // Back to one thread and a small table, so that later tests do not carry the load of the last
    // row.
    ASSERT_TRUE(set_search_threads(1));
    command("setoption name Hash value 4");
}

// A table the memory cannot hold: the old one stays as it was, entries and
// all, and a line says so.  The process's address space is capped for it.
TEST(Uci, A_Hash_Size_The_Memory_Cannot_Hold_Keeps_The_Old_Table) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "the sanitizers reserve more address space than any cap leaves";
#else
    command("setoption name Hash value 8");
    // The address is kept to show later that the table was not replaced by another of the same
    // size.
    HashSlot* const table = Hash;
    const HashEntry kept = {4321, 3, 0x0456, 7, 9, 20, 22};
    write_entry(Hash[hash_size - 1], kept);
    // The first number in statm is the size of the whole address space in pages, the same measure
    // that RLIMIT_AS limits.
    long pages = 0;
    FILE* statm = std::fopen("/proc/self/statm", "r");
    ASSERT_NE(statm, nullptr);
    ASSERT_EQ(std::fscanf(statm, "%ld", &pages), 1);
    std::fclose(statm);
    rlimit saved;
    ASSERT_EQ(getrlimit(RLIMIT_AS, &saved), 0);
    // Only the soft limit is lowered. The hard one stays, so the process may raise the soft limit
    // again without privileges.
    rlimit capped = saved;
    // What is mapped now plus 256 MB: room for the small allocations of the test itself, but not
    // for a table of 1000 MB.
    capped.rlim_cur = rlim_t(pages) * rlim_t(sysconf(_SC_PAGESIZE)) + (rlim_t(256) << 20);
    ASSERT_EQ(setrlimit(RLIMIT_AS, &capped), 0);
    testing::internal::CaptureStdout();
    command("setoption name Hash value 1000");
    const std::string reply = testing::internal::GetCapturedStdout();
    // Lifted before the results are checked. Nothing between the two setrlimit calls can leave the
    // test early, so the cap never stays on for the tests after it.
    ASSERT_EQ(setrlimit(RLIMIT_AS, &saved), 0);
    EXPECT_EQ(reply, "info string not enough memory for a Hash table of 1000 MB: the table has 8 MB\n");
    // Same address, same size and the marked entry still in the last slot: the old table was
    // neither freed nor cleared on the way to the refusal.
    EXPECT_EQ(Hash, table);
    EXPECT_EQ(hash_size, size_t(8) * 65536);
    EXPECT_TRUE(read_entry(Hash[hash_size - 1]) == kept);
    // With the memory there again, the size is taken.
    command("setoption name Hash value 1000");
    EXPECT_EQ(hash_size, size_t(1000) * 65536);
    // Gives the large table back before the next tests.
    command("setoption name Hash value 4");
#endif
}

TEST(Uci, Spin_And_Check_Options_Take_Numbers_In_Range_And_True_Or_False) {
    struct Case {
        const char* line;
        int multipv, ponder, overhead;
        const char* reply;
    };
    // Out of range and not a number are different cases: 9000 for Move Overhead is brought to
    // 5000, while abc leaves the value alone. For MultiPV a 0 and an abc both end at 1, so there
    // only the reply tells them apart. Names match in any case, but their spaces count:
    // MoveOverhead is no option.
    static const Case cases[] = {
        {"setoption name MultiPV value 3", 3, 0, 0, ""},
        {"setoption name MultiPV value 64", 64, 0, 0, ""},
        {"setoption name MultiPv value 5", 5, 0, 0, ""},
        {"setoption name MultiPV value 100", 64, 0, 0, "info string option MultiPV is 1 to 64: 100 taken as 64\n"},
        {"setoption name MultiPV value 0", 1, 0, 0, "info string option MultiPV is 1 to 64: 0 taken as 1\n"},
        {"setoption name MultiPV value -2", 1, 0, 0, "info string option MultiPV is 1 to 64: -2 taken as 1\n"},
        {"setoption name MultiPV value", 1, 0, 0, "info string not a number, value kept for option MultiPV: (none)\n"},
        {"setoption name MultiPV value abc", 1, 0, 0, "info string not a number, value kept for option MultiPV: abc\n"},
        {"setoption name Ponder value true", 1, 1, 0, ""},
        {"setoption name Ponder value TRUE", 1, 1, 0, ""},
        {"setoption name ponder value False", 1, 0, 0, ""},
        {"setoption name Ponder value t", 1, 0, 0,
         "info string true or false needed, value kept for option Ponder: t\n"},
        {"setoption name Ponder", 1, 0, 0, "info string true or false needed, value kept for option Ponder: (none)\n"},
        {"setoption name Move Overhead value 250", 1, 0, 250, ""},
        {"setoption name Move Overhead value 9000", 1, 0, 5000,
         "info string option Move Overhead is 0 to 5000: 9000 taken as 5000\n"},
        {"setoption name MoveOverhead value 10", 1, 0, 0, "info string no such option: MoveOverhead\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        // Every row starts from the defaults, so the numbers in a row do not depend on the rows
        // before it.
        multipv_option = 1;
        ponder_option = 0;
        move_overhead = 0;
        // Cleared first, so that a stop seen below can only come from the command.
        control.stop = false;
        testing::internal::CaptureStdout();
        command(c.line);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.reply);
        EXPECT_EQ(multipv_option, c.multipv);
        EXPECT_EQ(ponder_option, c.ponder);
        EXPECT_EQ(move_overhead, c.overhead);
        EXPECT_FALSE(stop_requested()) << "no search to end";
    }
    multipv_option = 1;
    ponder_option = 0;
    move_overhead = 0;
}

TEST(Uci, Unknown_Options_And_Option_Words_Change_Nothing) {
    multipv_option = 1;
    ponder_option = 0;
    control.stop = false;
    // Whatever size the earlier tests left; only a change matters here.
    const size_t size = hash_size;
    for (const char* line : {"setoption name Nothing value 4", "setoption name value name value", "setoption",
                             "setoption value 4", "setoption Hash value 8"}) {
        SCOPED_TRACE(line);
        testing::internal::CaptureStdout();
        command(line);
        // rfind with position 0 can match only at the very start, so this asks whether the reply
        // begins with the prefix. The wording after it is left to the other tests.
        EXPECT_EQ(testing::internal::GetCapturedStdout().rfind("info string ", 0), 0u);
    }
    EXPECT_EQ(multipv_option, 1);
    EXPECT_EQ(ponder_option, 0);
    EXPECT_FALSE(stop_requested());
    EXPECT_EQ(hash_size, size);
}

TEST(Uci, Ucinewgame_Resets_The_Position_But_Not_The_Options) {
    // Two lone kings, a position unlike the one expected after ucinewgame, so the key below shows
    // that the reset took place.
    ASSERT_EQ(setup_position("4k3/8/8/8/8/8/8/4K3 w - - 0 1"), nullptr);
    multipv_option = 7;
    command("ucinewgame");
    EXPECT_EQ(multipv_option, 7);
    multipv_option = 1;
    EXPECT_EQ(PositionStack[0].key, 0xFE20AB45636FFACDULL);
    // The pointer to the current record must be back at the first one as well, or the key just
    // checked would not be that of the current position.
    EXPECT_EQ(current_record, PositionStack);
}

// Values too long for the range are still numbers, but stop at 2 to the power of 62 in either
// direction; 4611686018427387903, one below that bound, comes out exactly. Leading zeros do not
// count towards the size, and a single stray character refuses the whole word.
TEST(CommandText, Numbers_Are_Signed_Decimals_And_Nothing_Else) {
    const struct {
        const char* text;
        bool number;
        int64_t value;
    } cases[] = {
        {"42", true, 42},
        {"-42", true, -42},
        {"+7", true, 7},
        {"0000000000000000000000000000000000000003", true, 3},
        {"99999999999999999999999", true, int64_t(1) << 62},
        {"2144444444444444444444", true, int64_t(1) << 62},
        {"4611686018427387903", true, 4611686018427387903LL},
        {"-99999999999999999999999", true, -(int64_t(1) << 62)},
        {"+7x", false, 0},
        {"", false, 0},
        {"x1", false, 0},
        {"-", false, 0},
        {"1.5", false, 0},
        {"abc", false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // A token is a pointer and a length; here it covers the whole text.
        const Token t = {c.text, static_cast<int>(std::strlen(c.text))};
        // No row expects -1, so a parser that reports success without storing a value fails the
        // comparison.
        int64_t v = -1;
        EXPECT_EQ(parse_integer(t, &v), c.number);
        if (c.number) {
            EXPECT_EQ(v, c.value);
        }
    }
}

TEST(CommandText, White_Space_Becomes_Single_Spaces_With_None_At_The_Ends) {
    const struct {
        const char* line;
        const char* normalized;
    } cases[] = {
        {"isready", "isready"},
        {"isready ", "isready"},
        {"\tisready", "isready"},
        {"  go   depth\t\t5  ", "go depth 5"},
        {"position\tfen 8/8/8/8/8/8/8/8  w - -", "position fen 8/8/8/8/8/8/8/8 w - -"},
        {" \t \r ", ""},
        {"", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        // normalize_line works in place, so each text is copied out of its constant first. A new
        // row has to fit these 128 bytes with its terminator.
        char line[128];
        std::strcpy(line, c.line);
        normalize_line(line);
        EXPECT_STREQ(line, c.normalized);
    }
}

TEST(Uci, Closed_Output_Does_Not_Kill_The_Engine) {
    // Started with the default action for SIGPIPE, as a shell would start it,
    // and with nobody reading its output.
    int in[2], out[2];
    ASSERT_EQ(pipe(in), 0);
    ASSERT_EQ(pipe(out), 0);
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        // An ignored signal stays ignored across exec. Without this line the engine could inherit
        // that from the test process, and the test would pass without the engine doing anything
        // about SIGPIPE itself.
        signal(SIGPIPE, SIG_DFL);
        dup2(in[0], 0);
        dup2(out[1], 1);
        // The copies on 0 and 1 are enough. If the engine kept the write end of its own input, it
        // would never see the end of that input.
        close(in[0]);
        close(in[1]);
        close(out[0]);
        close(out[1]);
        execl(engine_binary(), engine_binary(), static_cast<char*>(nullptr));
        // Reached only when exec fails. _exit skips the exit handlers and buffers copied from the
        // test process, and 127 fails the status check below.
        _exit(127);
    }
    close(in[0]);
    close(out[1]);
    // The last read end of the output pipe: the child closes its own copy, so the engine's writes
    // meet a pipe without a reader.
    close(out[0]);
    const std::string input = "uci\nisready\nstop\nquit\n";
    // 22 bytes fit into the pipe at once, so this does not wait for the engine to read.
    ASSERT_EQ(write(in[1], input.data(), input.size()), static_cast<ssize_t>(input.size()));
    close(in[1]);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status)) << "ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
    // WEXITSTATUS means something only after a normal exit; for an end by signal -1 stands in and
    // fails the comparison.
    EXPECT_EQ(WIFEXITED(status) ? WEXITSTATUS(status) : -1, 0);
}

// The second stop comes after a ponderhit, so neither word may leave anything behind that makes
// the other speak.
TEST(Uci, Stop_And_Ponderhit_While_Idle_Print_Nothing) {
    // After a search has given its report, and before any search.
    for (const char* line : {"stop", "ponderhit", "stop"}) {
        SCOPED_TRACE(line);
        testing::internal::CaptureStdout();
        command(line);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
        EXPECT_FALSE(stop_requested());
        // A ponderhit during a search starts its clock; with no search running the flag has to
        // stay as it is.
        EXPECT_TRUE(control.untimed) << "the clock of no search is switched on";
    }
}
