# The Windows build (cross-compiled with a toolchain file from this folder):
# the engine alone, statically linked so that brisel.exe needs no DLL beyond
# the system's, and a launcher, brisel-wine, that runs it under Wine from the
# build tree when Wine is installed.
if(BRISEL_M32 OR BRISEL_SANITIZE OR BRISEL_FUZZ OR BRISEL_TRACE)
  message(FATAL_ERROR "The Windows build takes none of BRISEL_M32, BRISEL_SANITIZE, BRISEL_FUZZ, BRISEL_TRACE: "
                      "the toolchain file chooses the word size")
endif()
# Its tests run under Wine from the Linux build (scripts/test.sh).
set(BRISEL_TESTS OFF CACHE BOOL "Build the tests" FORCE)
set(BRISEL_BENCHMARKS OFF CACHE BOOL "Build the micro-benchmarks (needs Google Benchmark)" FORCE)
add_link_options(-static)
if(BRISEL_WINDOWS_LINK_WITH_GCC)
  # Compiled by clang, linked by MinGW-w64's GCC driver, which knows where its
  # C++ library, threads and start-up files are (cmake/mingw-w64.cmake).
  set(CMAKE_CXX_LINK_EXECUTABLE "${MINGW_GXX} <CMAKE_CXX_LINK_FLAGS> <LINK_FLAGS> <OBJECTS> -o <TARGET> <LINK_LIBRARIES>")
endif()

if(CMAKE_SYSTEM_PROCESSOR STREQUAL "x86_64")
  set(WINE_LOADER_NAME wine64)
else()
  set(WINE_LOADER_NAME wine)
endif()
# Debian keeps the loader of each word size in /usr/lib/wine; elsewhere it is
# on the path.
find_program(BRISEL_WINE NAMES ${WINE_LOADER_NAME} PATHS /usr/lib/wine NO_DEFAULT_PATH)
find_program(BRISEL_WINE NAMES ${WINE_LOADER_NAME})
set(BRISEL_WINE_PREFIX ${CMAKE_BINARY_DIR}/wine-prefix CACHE PATH "The Wine prefix brisel-wine uses unless WINEPREFIX is set")
if(BRISEL_WINE)
  set(LAUNCHER "#!/bin/sh
# Runs brisel.exe of this build under Wine (written by cmake/windows.cmake).
: \"\${WINEPREFIX:=${BRISEL_WINE_PREFIX}}\" \"\${WINEDEBUG:=-all}\" \"\${WINEDLLOVERRIDES:=mscoree,mshtml=}\"
export WINEPREFIX WINEDEBUG WINEDLLOVERRIDES
exec '${BRISEL_WINE}' '$<TARGET_FILE:brisel>' \"\$@\"
")
  file(GENERATE OUTPUT ${CMAKE_BINARY_DIR}/brisel-wine CONTENT "${LAUNCHER}"
    FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
endif()
