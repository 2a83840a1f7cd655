// Compiled ahead of the probing library's source (CMakeLists.txt forces it
// in), as C++ or as C: the library's perror calls go to
// tablebase_library_error (search/tablebase.cpp), which drops them.  The
// library reports every successful unmapping of a table as a failure on
// standard error, and the engine's standard error stays clean.  The standard
// header comes first, as C++'s <cstdio> undefines the name.
#pragma once

#ifdef __cplusplus
#include <cstdio>
extern "C" void tablebase_library_error(const char* what);
#else
#include <stdio.h>
void tablebase_library_error(const char* what);
#endif
#define perror tablebase_library_error
