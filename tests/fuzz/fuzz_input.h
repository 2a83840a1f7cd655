// The fuzz build's platform layer (fuzz_input.cpp), which takes the place of
// platform/posix.cpp: commands come from the fuzzer's bytes, the clock is
// virtual, and the end of the process is a jump back to the fuzzer.
#pragma once

#include <csetjmp>
#include <cstddef>
#include <cstdint>

// Where end_process (quit, end of input) lands.  The harness sets it before
// it runs the command loop.
extern jmp_buf fuzz_exit_jump;

// Makes the bytes the input of the next session, with the clock at zero.
void fuzz_input_begin(const uint8_t* data, size_t size);

// A search that has made this many moves is ended by a "stop" from the
// input, as an impatient interface would send it.
constexpr uint64_t FuzzNodeCap = 16384;
