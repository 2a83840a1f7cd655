// Compiled ahead of the probing library's source (CMakeLists.txt forces it
// in): the library's perror calls go to tablebase_library_error
// (search/tablebase.cpp), which drops them.  The library reports every
// successful unmapping of a table as a failure on standard error, and the
// engine's standard error stays clean.  <cstdio> comes first, as it undefines
// the name.
#pragma once

#include <cstdio>

extern "C" void tablebase_library_error(const char* what);
#define perror tablebase_library_error
