// The node trace: a build with BRISEL_TRACE writes a line to standard error
// at every entry into and return from a searcher; otherwise it compiles away.
#pragma once

#ifdef BRISEL_TRACE
// "> NAME PLY DEPTH ALPHA BETA FLAGS NODES"
void trace_enter(const char* name, int depth, int alpha, int beta, const char* flags);
// "< NAME PLY VALUE MOVE"; returns value.
int trace_leave(const char* name, int value);
// The flag bits of a zero-window searcher's third argument, in hexadecimal.
const char* trace_flags(int flags);
// A move in coordinate notation, "0000" for none.
const char* trace_move(int move);
#define TRACE_ENTER(name, depth, alpha, beta, flags) trace_enter(name, depth, alpha, beta, flags)
#define TRACE_LEAVE(name, value) trace_leave(name, value)
#else
#define TRACE_ENTER(name, depth, alpha, beta, flags) static_cast<void>(0)
#define TRACE_LEAVE(name, value) (value)
#endif
