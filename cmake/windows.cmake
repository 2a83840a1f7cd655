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
  set(WINE_PACKAGE "wine64")
else()
  set(WINE_LOADER_NAME wine)
  set(WINE_PACKAGE "wine32, of the i386 architecture")
endif()
# Debian keeps the loader of each word size in /usr/lib/wine; elsewhere it is
# on the path.  Debian's /usr/bin/wine is no loader of its own: it falls back
# to wine64, which runs no 32-bit program and exits with status 0 without a
# word, so where /usr/lib/wine is, only the loader there counts.
find_program(BRISEL_WINE_LOADER NAMES ${WINE_LOADER_NAME} PATHS /usr/lib/wine NO_DEFAULT_PATH)
if(NOT EXISTS /usr/lib/wine)
  find_program(BRISEL_WINE_LOADER NAMES ${WINE_LOADER_NAME})
endif()
if(BRISEL_WINE_LOADER)
  set(WINE_LOADER ${BRISEL_WINE_LOADER})
else()
  set(WINE_LOADER /usr/lib/wine/${WINE_LOADER_NAME})
endif()
set(BRISEL_WINE_PREFIX ${CMAKE_BINARY_DIR}/wine-prefix CACHE PATH "The Wine prefix brisel-wine uses unless WINEPREFIX is set")
# The launcher is written whether or not Wine is installed: without Wine's
# loader (installed later, it counts at once) it says so and fails.
set(LAUNCHER "#!/bin/sh
# Runs brisel.exe of this build under Wine (written by cmake/windows.cmake);
# where it cannot, it says why and exits with status 127.
loader='${WINE_LOADER}'
exe='$<TARGET_FILE:brisel>'
if [ ! -x \"\$loader\" ]; then
  echo \"brisel-wine: cannot run \$exe: Wine's loader \$loader is missing (Debian package ${WINE_PACKAGE})\" >&2
  exit 127
fi
if [ ! -f \"\$exe\" ]; then
  echo \"brisel-wine: \$exe is not built\" >&2
  exit 127
fi
: \"\${WINEPREFIX:=${BRISEL_WINE_PREFIX}}\" \"\${WINEDEBUG:=-all}\" \"\${WINEDLLOVERRIDES:=mscoree,mshtml=}\"
export WINEPREFIX WINEDEBUG WINEDLLOVERRIDES
exec \"\$loader\" \"\$exe\" \"\$@\"
")
file(GENERATE OUTPUT ${CMAKE_BINARY_DIR}/brisel-wine CONTENT "${LAUNCHER}"
  FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
