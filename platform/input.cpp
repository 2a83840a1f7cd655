// The platform layer's part that every system shares: line input from
// standard input without losing sight of what is still unread, the
// non-blocking test for pending input, and the end of the process, over the
// raw reads of the system's own file (platform/system.h).
//
// Lines are read into a buffer of our own; a complete line already in that
// buffer counts as pending input, so a test of standard input alone never
// misses a command the engine has taken in but not yet executed.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/platform.h"
#include "platform/system.h"

int stdin_is_console;

namespace {

constexpr int BufferSize = 1 << 16;

char buffer[BufferSize];
int start;    // first unread byte
int end;      // one past the last byte read
bool at_eof;  // the last read met the end of input or failed

bool buffered_line() { return std::memchr(buffer + start, '\n', static_cast<size_t>(end - start)) != nullptr; }

// Reads more bytes into the buffer, blocking; false at end of input.
bool fill() {
    if (at_eof) return false;
    if (start > 0) {
        std::memmove(buffer, buffer + start, static_cast<size_t>(end - start));
        end -= start;
        start = 0;
    }
    const int n = read_stdin(buffer + end, BufferSize - end);
    if (n > 0) {
        end += n;
        return true;
    }
    at_eof = true;
    return false;
}

}  // namespace

void init_input() { stdin_is_console = init_stdin() ? 1 : 0; }

int read_line(char* out, int cap) {
    int len = 0;
    for (;;) {
        while (start < end) {
            const char ch = buffer[start++];
            if (ch == '\n') {
                if (len > 0 && out[len - 1] == '\r') len--;  // lines ended by CR LF
                out[len] = 0;
                return len;
            }
            out[len++] = ch;
            if (len == cap - 1) {  // an over-long line is executed in pieces
                out[len] = 0;
                return len;
            }
        }
        if (!fill()) return -1;  // a last line without LF is not executed
    }
}

bool input_pending() {
    if (buffered_line()) return true;
    if (at_eof) return true;
    return stdin_waiting();
}

void end_process(int status) {
    std::fflush(stdout);
    std::exit(status);
}
