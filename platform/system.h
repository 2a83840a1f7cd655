// What each system's file of the platform layer (platform/posix.cpp,
// platform/windows.cpp) gives the line input they share (platform/input.cpp):
// standard input as raw bytes.
#pragma once

// Classifies standard input once, before the first read, and prepares a
// console: true for a console or terminal, false for a pipe or a file.
bool init_stdin();
// Blocks until some bytes come; their count, or 0 at the end of input or on
// an error.
int read_stdin(char* buffer, int cap);
// Never blocks: true when unread bytes wait, and also when the input is
// closed or broken, so that the next read meets the end of input.
bool stdin_waiting();
