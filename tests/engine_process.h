// Drives the real engine binary through its standard input and output.
#pragma once

#include <sys/types.h>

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

bool start_engine(EngineProcess& e, const char* binary = engine_binary());
// The same with the engine's standard error written to a file.
bool start_engine_with_stderr(EngineProcess& e, const char* binary, const char* stderr_path);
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
