// Drives the real engine binary through its standard input and output.
#pragma once

#include <sys/types.h>

#include <cstdlib>
#include <string>
#include <vector>

struct EngineProcess {
    pid_t pid = -1;
    int to_engine = -1;    // write end of the engine's standard input
    int from_engine = -1;  // read end of the engine's standard output
    std::string pending;   // output read but not yet returned as lines
};

// The engine under test, and the other word size's build when configured.
const char* engine_binary();
const char* peer_binary();  // "" when none was configured

// A test that needs another build (the other word size, a trace build) skips
// where that build is not configured, except under CI (the variable CI set),
// where every build is configured and a missing one is a fault.
inline bool running_under_ci() {
    const char* ci = std::getenv("CI");
    return ci != nullptr && *ci != 0;
}
#define REQUIRE_CONFIGURED(present, what)                                                  \
    do {                                                                                   \
        if (!(present)) {                                                                  \
            if (running_under_ci()) FAIL() << what << " is not configured, and CI is set"; \
            GTEST_SKIP() << what << " is not configured";                                  \
        }                                                                                  \
    } while (0)

// stderr_path: where the engine's standard error goes (nullptr: inherited).
bool start_engine(EngineProcess& e, const char* binary = engine_binary(), const char* stderr_path = nullptr);
void send_line(EngineProcess& e, const std::string& line);  // appends LF
void send_raw(EngineProcess& e, const std::string& bytes);
void close_input(EngineProcess& e);

// One line of output without its LF; false on timeout or end of output.
bool read_output_line(EngineProcess& e, std::string& line, int timeout_ms);
// Lines up to and including the first that starts with prefix; the last
// element is not that line when the timeout or end of output came first.
std::vector<std::string> read_until(EngineProcess& e, const std::string& prefix, int timeout_ms);
// Everything the engine writes until it closes its output.
std::string read_all(EngineProcess& e, int timeout_ms);

// Waits for the process; its exit status, 128 + signal, or -1 on timeout (the
// process is then killed).
int wait_exit(EngineProcess& e, int timeout_ms);

// Writes input, closes standard input and collects all output until exit.
std::string run_session(const std::string& input, int* status, int timeout_ms = 60000,
                        const char* binary = engine_binary());

std::vector<std::string> split_lines(const std::string& text);
