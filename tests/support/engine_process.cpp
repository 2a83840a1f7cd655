// Runs the real engine binary as a child process with pipes to its standard
// input and output (see engine_process.h).
#include "engine_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {

// Milliseconds since an unspecified start, so only differences between two calls mean anything; a
// change of the wall clock cannot stretch or cut a timeout.
long long monotonic_ms() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec * 1000LL + ts.tv_nsec / 1000000;
}

}  // namespace

const char* engine_binary() { return BRISEL_BINARY; }
const char* peer_binary() { return BRISEL_PEER_BINARY; }

bool start_engine(EngineProcess& e, const char* binary, const char* stderr_path) {
    // Writing to a pipe whose reader has exited would otherwise end the test program; with the
    // signal ignored, write fails and send_raw returns.
    signal(SIGPIPE, SIG_IGN);
    int in[2], out[2];
    if (pipe(in) != 0) return false;
    if (pipe(out) != 0) return false;
    const pid_t pid = fork();
    if (pid < 0) return false;
    if (pid == 0) {
        dup2(in[0], 0);
        dup2(out[1], 1);
        // The child must drop the original ends once they are duplicated: holding in[1] itself, it
        // would never see the end of its input.
        close(in[0]);
        close(in[1]);
        close(out[0]);
        close(out[1]);
        if (stderr_path) {
            const int fd = open(stderr_path, O_WRONLY | O_CREAT | O_TRUNC, 0644);
            if (fd >= 0) {
                dup2(fd, 2);
                close(fd);
            }
        }
        execl(binary, binary, static_cast<char*>(nullptr));
        // Reached only when execl fails. _exit skips the exit handlers and stdio buffers copied
        // from the test program; start_engine still returns true, and wait_exit later reports 127.
        _exit(127);
    }
    // The parent keeps only its own ends; with out[1] open here, reading would never come to the
    // end of output.
    close(in[0]);
    close(out[1]);
    e.pid = pid;
    e.to_engine = in[1];
    e.from_engine = out[0];
    e.pending.clear();
    return true;
}

// A pipe may take only part of the bytes, hence the loop. An error other than an interruption
// drops the rest without a report.
void send_raw(EngineProcess& e, const std::string& bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = write(e.to_engine, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        done += static_cast<size_t>(n);
    }
}

void send_line(EngineProcess& e, const std::string& line) { send_raw(e, line + "\n"); }

// The reset to -1 makes a second call harmless, as when wait_exit follows run_session's own call.
void close_input(EngineProcess& e) {
    if (e.to_engine >= 0) close(e.to_engine);
    e.to_engine = -1;
}

// Buffered text is served before the deadline is looked at, so a complete line is returned even
// after the output has closed. With "a\nb" pending, the line is "a" and "b" stays for the next
// call.
bool read_output_line(EngineProcess& e, std::string& line, int timeout_ms) {
    const long long deadline = monotonic_ms() + timeout_ms;
    for (;;) {
        const size_t lf = e.pending.find('\n');
        if (lf != std::string::npos) {
            line = e.pending.substr(0, lf);
            e.pending.erase(0, lf + 1);
            return true;
        }
        const long long left = deadline - monotonic_ms();
        if (left <= 0 || e.from_engine < 0) return false;
        pollfd pfd = {e.from_engine, POLLIN, 0};
        const int r = poll(&pfd, 1, static_cast<int>(left));
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) return false;
        char buf[65536];
        const ssize_t n = read(e.from_engine, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            // An unfinished line stays in pending, where read_all picks it up.
            close(e.from_engine);
            e.from_engine = -1;
            return false;
        }
        e.pending.append(buf, static_cast<size_t>(n));
    }
}

std::vector<std::string> read_until(EngineProcess& e, const std::string& prefix, int timeout_ms) {
    std::vector<std::string> lines;
    const long long deadline = monotonic_ms() + timeout_ms;
    std::string line;
    for (;;) {
        const long long left = deadline - monotonic_ms();
        // Each read gets only the time left, so timeout_ms bounds the whole call and not each
        // line.
        if (left <= 0 || !read_output_line(e, line, static_cast<int>(left))) return lines;
        lines.push_back(line);
        if (line.compare(0, prefix.size(), prefix) == 0) return lines;
    }
}

std::string read_all(EngineProcess& e, int timeout_ms) {
    const long long deadline = monotonic_ms() + timeout_ms;
    std::string all;
    std::string line;
    for (;;) {
        const long long left = deadline - monotonic_ms();
        if (left <= 0 || !read_output_line(e, line, static_cast<int>(left))) break;
        all += line;
        all += '\n';
    }
    all += e.pending;  // a last line without LF
    e.pending.clear();
    return all;
}

int wait_exit(EngineProcess& e, int timeout_ms) {
    if (e.pid < 0) return -1;
    const long long deadline = monotonic_ms() + timeout_ms;
    for (;;) {
        int status = 0;
        const pid_t r = waitpid(e.pid, &status, WNOHANG);
        if (r == e.pid) {
            // Once reaped, the pid may be given to another process, so it is forgotten; a further
            // call returns -1 at once.
            e.pid = -1;
            close_input(e);
            if (e.from_engine >= 0) close(e.from_engine);
            e.from_engine = -1;
            if (WIFEXITED(status)) return WEXITSTATUS(status);
            // For example, an engine ended by signal 11 gives 139.
            if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
            return -1;
        }
        if (monotonic_ms() > deadline) {
            kill(e.pid, SIGKILL);
            waitpid(e.pid, &status, 0);
            e.pid = -1;
            return -1;
        }
        usleep(1000);
    }
}

std::string run_session(const std::string& input, int* status, int timeout_ms, const char* binary) {
    EngineProcess e;
    if (!start_engine(e, binary)) {
        *status = -1;
        return "";
    }
    send_raw(e, input);
    close_input(e);
    // Output is drained before the wait, since a child blocked on a full pipe would never exit.
    const std::string out = read_all(e, timeout_ms);
    *status = wait_exit(e, 5000);
    return out;
}

std::vector<std::string> split_lines(const std::string& text) {
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t lf = text.find('\n', start);
        // A last line without LF counts, but a final LF adds no empty line: "a\n\nb\n" gives "a",
        // "" and "b".
        if (lf == std::string::npos) lf = text.size();
        lines.push_back(text.substr(start, lf - start));
        start = lf + 1;
    }
    return lines;
}
