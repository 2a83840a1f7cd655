// Checks of a build of the engine that runs through a launcher beside this
// Linux build (brisel.exe under Wine, tests/windows; the WebAssembly builds
// under node, tests/web), driven over pipes as an interface drives it: the
// same input must give the same output, clock figures aside, and commands
// during a search, quit and the end of input must act as they do here.
#pragma once

#include <string>
#include <vector>

namespace launched_builds {

// The time and speed a search or the benchmark prints depend on the clock.
std::string without_clock_figures(const std::string& text);

// One step of a session: lines to send, then read up to the first line that
// starts with until; with until empty, the input is closed and everything up
// to the end of the process is read.
struct Step {
    std::string send;
    std::string until;
};

struct Session {
    std::string output;  // clock figures removed
    int status = -1;
};

Session run_steps(const char* binary, const std::vector<Step>& steps);

// Transcripts of sessions (the handshake, CR LF and over-long lines, the end
// of input, bench, perft, position and go, MultiPV, Hash changes and a new
// game) through the launcher equal the Linux build's, once adjusted by
// expected (for what the build says of itself differently).
void expect_transcripts_equal_the_linux_builds(const char* launcher,
                                               std::string (*expected)(const std::string& linux_output) = nullptr);
// The reply to uci of a 32-bit build beside this 64-bit one: its greatest
// Hash is what its address space holds (the output unchanged where this
// build is 32-bit too).
std::string with_32_bit_hash_limit(const std::string& linux_output);
// go infinite: no report until stop, isready answered meanwhile while the
// search goes on, then one legal report soon after stop.
void expect_infinite_search_until_stop_with_isready_meanwhile(const char* launcher);
// quit and the end of input during a search end the program soon, with a
// report where the Linux build gives one.
void expect_quit_or_end_of_input_during_a_search_as_the_linux_build(const char* launcher);
// Searches started from idle answer without waiting for more input.
void expect_searches_started_from_idle_to_answer(const char* launcher);
// Four helper threads search and stop on command, and back at one thread
// the search is the Linux build's again.
void expect_helper_threads_to_search_and_stop(const char* launcher);

}  // namespace launched_builds
