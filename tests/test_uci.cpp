// The command loop through the real binary, and the options in-process.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "board/board.h"
#include "engine_process.h"
#include "protocol/protocol.h"
#include "search/search.h"

namespace {

// Tests the text protocol by two routes. Whole sessions go to the engine binary through
// run_session, which returns its output and exit status for comparison with fixed text. Single
// commands go through command() into this process, after which the tests read the engine's
// globals, such as multipv, hash_size and search_stop. Those globals outlive a test, so many tests
// set what they depend on first or put the defaults back afterwards.
const std::string Banner = "Brisel 1.0a\n\n";

// Compared byte for byte, so the order of the option lines and each default count; an in-process
// uci must print just this, without the banner.
const std::string UciReply =
    "id name Brisel 1.0a\n"
    "id author Tolvane\n"
    "option name Hash type spin min 4 max 1024 default 64\n"
    "option name Ponder type check default false\n"
    "option name MultiPV type spin min 1 max 64 default 1\n"
    "uciok\n";

// Runs one line in-process exactly as the command loop would.
void command(const char* line) {
    std::strncpy(input_line, line, InputLineSize - 1);
    // strncpy writes no terminator when the text fills the space it is given, so the last byte is
    // set by hand.
    input_line[InputLineSize - 1] = 0;
    execute_command(input_line);
}

// Transcripts whose output is fixed: input, expected output after the banner.
struct Transcript {
    const char* name;
    // Sent as it stands, line ends included, because a last line without LF must not be executed.
    std::string input;
    std::string output;
};

std::vector<Transcript> transcripts() {
    // Commands must match the whole line: a leading or trailing space or another case makes them
    // unknown, and unknown lines are silent. A CR before the LF is tolerated. Running out of input
    // ends the session as cleanly as quit does.
    return {
        {"quit", "quit\n", ""},
        {"uci", "uci\nquit\n", UciReply},
        {"isready", "isready\nquit\n", "readyok\n"},
        {"nothing after quit", "quit\nisready\nuci\n", ""},
        {"end of input", "isready\n", "readyok\n"},
        {"last line without LF", "isready\nisready", "readyok\n"},
        {"only a line without LF", "isready", ""},
        {"near misses are ignored", " uci\nUCI\nuci x\nuci \nisready x\nIsready\nquitx\n quit\nisready\n", "readyok\n"},
        {"CR LF lines", "isready\r\nuci\r\nquit\r\nisready\r\n", "readyok\n" + UciReply},
        {"stop and ponderhit before any search", "stop\nponderhit\nquit\n", ""},
        {"options print nothing",
         "setoption name Hash value 8\nsetoption name Ponder value true\nsetoption name MultiPV value 2\n"
         "setoption name Nothing value 3\nucinewgame\nisready\n",
         "readyok\n"},
        {"unknown commands print nothing", "hello\n\n   \nxyzzy 1 2 3\nisready\n", "readyok\n"},
    };
}

}  // namespace

TEST(Uci, Fixed_Transcripts) {
    for (const Transcript& t : transcripts()) {
        SCOPED_TRACE(t.name);
        // Starts at a value that fails the check below, so a status that was never filled in can't
        // pass for success.
        int status = -1;
        const std::string out = run_session(t.input, &status);
        EXPECT_EQ(status, 0);
        EXPECT_EQ(out, Banner + t.output);
    }
}

#if BRISEL_CROSS_TESTS
TEST(Uci, Fixed_Transcripts_Of_The_Other_Word_Size) {
    // Tests the first character of the path, so an empty path counts as not configured.
    REQUIRE_CONFIGURED(*peer_binary(), "the other word size's build (BRISEL_PEER_BINARY)");
    for (const Transcript& t : transcripts()) {
        SCOPED_TRACE(t.name);
        int status = -1;
        // The binary is the fourth argument, so the third has to be written out here to reach it.
        const std::string out = run_session(t.input, &status, 60000, peer_binary());
        EXPECT_EQ(status, 0);
        EXPECT_EQ(out, Banner + t.output);
    }
}
#endif

TEST(Uci, Over_Long_Line_Is_Executed_In_Pieces_Of_65535) {
    // Exactly one full piece of an unknown command, so whatever follows it on the line starts the
    // next piece and is read as a command.
    const std::string filler(65535, 'x');
    int status = -1;
    // The second piece of the line is a command of its own.
    std::string out = run_session(filler + "isready\n", &status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(out, Banner + "readyok\n");
    out = run_session(filler + "quit\nisready\n", &status);
    EXPECT_EQ(status, 0);
    // The quit in the second piece ends the session, so the isready on the next line gets no
    // answer.
    EXPECT_EQ(out, Banner);
    // One character less and the line is one piece.
    out = run_session(std::string(65534, 'x') + "isready\nisready\n", &status);
    EXPECT_EQ(status, 0);
    // Only the second line answers: with one x fewer, no piece of the first line reads exactly
    // isready.
    EXPECT_EQ(out, Banner + "readyok\n");
}

TEST(Uci, Line_Of_70000_Characters_Does_No_Harm) {
    // Each round moves the knights out and back, so the moves stay legal however often they
    // repeat. The line grows by 20 characters a round from 23 and stops at 70003, past the length
    // of one piece.
    std::string line = "position startpos moves";
    while (line.size() < 70000) line += " g1f3 g8f6 f3g1 f6g8";
    int status = -1;
    const std::string out = run_session(line + "\n" + std::string(70000, ' ') + "\nisready\n", &status);
    EXPECT_EQ(status, 0);
    // Has to stop the test on failure, since size() - 8 below would wrap around for a shorter
    // output.
    ASSERT_GE(out.size(), 8u);
    // Only the end and the beginning of the output are checked; text in between is left open.
    EXPECT_EQ(out.substr(out.size() - 8), "readyok\n");
    EXPECT_EQ(out.compare(0, Banner.size(), Banner), 0);
}

TEST(Uci, Uci_Prints_Its_Reply_And_Resets_The_Game_But_Not_The_Options) {
    command("setoption name MultiPV value 5");
    ASSERT_EQ(multipv, 5);
    testing::internal::CaptureStdout();
    command("uci");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), UciReply);
    EXPECT_EQ(multipv, 5) << "an option keeps the value the user set";
    // Put back by hand, because uci leaves options alone and later tests share this variable.
    multipv = 1;
    EXPECT_EQ(search_stop, 0);
    // The same key is expected after ucinewgame further down, so both commands must lead to the
    // same root position.
    EXPECT_EQ(PositionStack[0].key, 0xFE20AB45636FFACDULL);
}

TEST(Uci, Hash_Option_Sizes_The_Table_To_A_Power_Of_Two_Megabytes) {
    struct Case {
        const char* line;
        int megabytes;
    };
    // Sizes round down to a power of two, so 100 gives 64 and 15 gives 8, within 4 to 1024. A
    // missing or negative value ends at the minimum, and extra spaces between the words don't
    // matter.
    static const Case cases[] = {
        {"setoption name Hash value 100", 64},
        {"setoption name Hash value 3", 4},
        {"setoption name Hash value 5000", 1024},
        {"setoption name Hash value 1024", 1024},
        {"setoption name Hash value 4", 4},
        {"setoption name Hash value 8", 8},
        {"setoption name Hash value 15", 8},
        {"setoption name Hash value -7", 4},
        {"setoption name Hash value", 4},
        {"setoption name Hash", 4},
        {"setoption   name  Hash value 16", 16},
        {"setoption name Hash value   32", 32},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        command("setoption name Hash value 64");
        command(c.line);
        // 65536 entries to the megabyte, which makes 16 bytes an entry; 4 MB gives 262144 entries.
        EXPECT_EQ(hash_size, c.megabytes * 65536);
        // Subtracting 4 leaves the two lowest bits of the mask clear, so a masked index is a
        // multiple of four and never passes the last group of four entries.
        EXPECT_EQ(hash_mask, hash_size - 4);
        // With 16-byte entries, this alignment puts each group of four in a single 64-byte block.
        EXPECT_EQ(reinterpret_cast<uintptr_t>(Hash) % 64, 0u);
        EXPECT_EQ(Hash[hash_size - 1].check, 0u);
    }
    // A resize to the same size clears the table too.
    Hash[0].check = 12345;
    Hash[hash_size - 1].date = 7;
    command("setoption name Hash value 4");
    EXPECT_EQ(Hash[0].check, 0u);
    EXPECT_EQ(Hash[hash_size - 1].date, 0u);
}

TEST(Uci, MultiPV_Option_Sets_The_Count_Unclamped) {
    struct Case {
        const char* line;
        int value;
    };
    // The value is stored as read, even outside the 1 to 64 offered in the uci reply. Text that
    // isn't a number gives 0, and anything after the number is ignored.
    static const Case cases[] = {
        {"setoption name MultiPV value 3", 3},
        {"setoption name MultiPV value 100", 100},
        {"setoption name MultiPV value 0", 0},
        {"setoption name MultiPV value", 0},
        {"setoption name MultiPV value x", 0},
        {"setoption name MultiPV value 2 name Ponder value true", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        multipv = 1;
        search_stop = 0;
        command(c.line);
        EXPECT_EQ(multipv, c.value);
        EXPECT_EQ(search_stop, 0) << "no search to end";
    }
    // The last row leaves 2 behind, which would change what later tests in this process see.
    multipv = 1;
    search_stop = 0;
    ponder_option = 0;
}

TEST(Uci, Ponder_Option_Is_On_Only_For_A_Value_Beginning_With_t) {
    struct Case {
        const char* line;
        int value;
    };
    // Only the first letter counts and its case matters: t is enough, True is not, and a missing
    // value switches the option off.
    static const Case cases[] = {
        {"setoption name Ponder value true", 1},
        {"setoption name Ponder value false", 0},
        {"setoption name Ponder value t", 1},
        {"setoption name Ponder value True", 0},
        {"setoption name Ponder value", 0},
        {"setoption name Ponder", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        // Starts from the opposite of the expected value, so a command that changed nothing would
        // fail.
        ponder_option = 1 - c.value;
        search_stop = 0;
        command(c.line);
        EXPECT_EQ(ponder_option, c.value);
        EXPECT_EQ(search_stop, 0);
    }
    ponder_option = 0;
}

TEST(Uci, Unknown_Options_And_Option_Words_Change_Nothing) {
    multipv = 1;
    ponder_option = 0;
    search_stop = 0;
    // Compared with whatever size is in force now, since earlier tests may have resized the table.
    const int size = hash_size;
    command("setoption name Threads value 4");
    // Uses the keywords themselves as the option's name and value, to see that parsing copes with
    // them.
    command("setoption name value name value");
    command("setoption");
    EXPECT_EQ(multipv, 1);
    EXPECT_EQ(ponder_option, 0);
    EXPECT_EQ(search_stop, 0);
    EXPECT_EQ(hash_size, size);
}

TEST(Uci, Ucinewgame_Resets_The_Position_But_Not_The_Options) {
    // A position with bare kings makes the reset visible in the key; nullptr means that the setup
    // succeeded.
    ASSERT_EQ(setup_position("4k3/8/8/8/8/8/8/4K3 w - - 0 1"), nullptr);
    multipv = 7;
    command("ucinewgame");
    EXPECT_EQ(multipv, 7);
    multipv = 1;
    EXPECT_EQ(PositionStack[0].key, 0xFE20AB45636FFACDULL);
    // The pointer to the current position must return to the bottom of the stack, not just the
    // contents of its first entry.
    EXPECT_EQ(current, PositionStack);
}

TEST(Uci, Parse_Number_Reads_A_Signed_Decimal_Prefix) {
    struct Case {
        const char* text;
        int value;
    };
    // Reading skips leading blanks and stops at the first character that isn't a digit, so 12 34
    // gives 12 and a lone minus gives 0. Numbers too large for an int stop at its limits. The
    // lowest is written as a subtraction because 2147483648 itself doesn't fit an int.
    static const Case cases[] = {
        {"42", 42},     {"  42", 42},       {"-42", -42},         {"+7x", 7},
        {"", 0},        {"x1", 0},          {"12 34", 12},        {"99999999999", 2147483647},
        {"\t5", 5},     {"-", 0},           {"-99999999999", -2147483647 - 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(parse_number(c.text), c.value);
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
        // An ignored signal stays ignored across fork and exec, so the default is set explicitly
        // in case the test runner ignores SIGPIPE.
        signal(SIGPIPE, SIG_DFL);
        dup2(in[0], 0);
        dup2(out[1], 1);
        close(in[0]);
        // If the child kept this write end, its own input would never reach end of file.
        close(in[1]);
        close(out[0]);
        close(out[1]);
        execl(engine_binary(), engine_binary(), static_cast<char*>(nullptr));
        // Reached only when execl fails; _exit leaves without flushing the output buffers copied
        // from the test process, and 127 fails the status check.
        _exit(127);
    }
    close(in[0]);
    close(out[1]);
    // With the read end closed here and in the child, whatever the engine writes meets a broken
    // pipe. This comes before the input is sent, so no reply can slip through earlier.
    close(out[0]);
    const std::string input = "uci\nisready\nstop\nquit\n";
    ASSERT_EQ(write(in[1], input.data(), input.size()), static_cast<ssize_t>(input.size()));
    close(in[1]);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status)) << "ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
    // The exit code means something only after a normal exit; -1 stands in otherwise and fails the
    // check.
    EXPECT_EQ(WIFEXITED(status) ? WEXITSTATUS(status) : -1, 0);
}

TEST(Uci, Stop_And_Ponderhit_While_Idle_Print_Nothing) {
    // After a search has given its report, and before any search.
    for (const char* line : {"stop", "ponderhit", "stop"}) {
        SCOPED_TRACE(line);
        testing::internal::CaptureStdout();
        command(line);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
        EXPECT_EQ(search_stop, 0);
        // A ponderhit must not turn a search that isn't running into a timed one, so the flag has
        // to stay set after each of the three commands.
        EXPECT_EQ(search_untimed, 1) << "the clock of no search is switched on";
    }
}
