#!/usr/bin/env bash
# Installs what the tests need (scripts/install-deps.sh), builds every
# configuration the tests use and runs every test of each through CTest:
#   build/release   the 64-bit engine with all unit tests, the comparisons
#                   with the 32-bit and the trace builds, and the games of the
#                   64-bit engine against the 32-bit one (label "games",
#                   refereed by chessops from tests/games)
#   build/m32       the 32-bit engine and its unit tests
#   build/sanitize  AddressSanitizer + UndefinedBehaviorSanitizer, unit tests
#   build/fuzz      the libFuzzer target of the command loop (clang), fuzzed
#                   for 60 seconds (label "fuzz")
#   build/trace, build/m32-trace   node-trace builds of the engine (no tests
#                   of their own; the release build's trace tests run them);
#                   build/m32-trace is also the warning gate: the engine with
#                   the strict set (-Wshadow -Wconversion -Wsign-conversion
#                   -Wold-style-cast), every warning an error
#   build/tsan      the engine under ThreadSanitizer (the release build's
#                   tests of the threads run it)
#   build/win64, build/win32   brisel.exe for Windows (MinGW-w64), run under
#                   Wine by the release build's tests (label "windows"); see
#                   scripts/windows.sh
#   build/web       the engine as WebAssembly (emscripten: one thread, and
#                   threads) and its page, run under node and in headless
#                   Chromium by the release build's tests (label "web"); see
#                   scripts/web.sh
# Every option a build relies on is set here, whatever an earlier configure
# left in its cache, and a build whose CTest finds no test fails the run.
# Tests labelled "long" are left out; run them with
#   bash scripts/run_ctest.sh build/release -L long
set -euo pipefail
cd "$(dirname "$0")/.."

# BRISEL_JOBS caps the parallel jobs on a shared machine.
jobs=${BRISEL_JOBS:-$(nproc 2>/dev/null || echo 2)}

# --- what the tests need ----------------------------------------------------
bash scripts/install-deps.sh

# --- builds -----------------------------------------------------------------
root=$PWD
configure() {  # configure DIR OPTIONS...
  local dir=$1
  shift
  cmake -S . -B "$dir" -DBRISEL_FATHOM_SOURCE="$root/build/deps/fathom" "$@" >/dev/null
}

configure build/m32 -DCMAKE_BUILD_TYPE=Release -DBRISEL_M32=ON -DBRISEL_SANITIZE=OFF -DBRISEL_TRACE=OFF \
  -DBRISEL_TESTS=ON -DBRISEL_CROSS_TESTS=OFF -DBRISEL_BENCHMARKS=OFF -DBRISEL_STRICT_WARNINGS=OFF
configure build/trace -DCMAKE_BUILD_TYPE=Release -DBRISEL_M32=OFF -DBRISEL_SANITIZE=OFF -DBRISEL_TRACE=ON \
  -DBRISEL_TESTS=OFF -DBRISEL_BENCHMARKS=OFF -DBRISEL_STRICT_WARNINGS=OFF
# The warning gate: 32-bit (where size_t is 32 bits) and with the trace code,
# which no other checked build compiles.
configure build/m32-trace -DCMAKE_BUILD_TYPE=Release -DBRISEL_M32=ON -DBRISEL_SANITIZE=OFF -DBRISEL_TRACE=ON \
  -DBRISEL_TESTS=OFF -DBRISEL_BENCHMARKS=OFF -DBRISEL_STRICT_WARNINGS=ON
configure build/tsan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBRISEL_M32=OFF -DBRISEL_SANITIZE=OFF -DBRISEL_TSAN=ON \
  -DBRISEL_TRACE=OFF -DBRISEL_TESTS=OFF -DBRISEL_BENCHMARKS=OFF -DBRISEL_STRICT_WARNINGS=OFF
# The Windows builds, and Wine to run them: sets windows_options for the
# release build's tests.
source scripts/windows.sh
# The WebAssembly builds and the page: sets web_options.
source scripts/web.sh

configure build/release -DCMAKE_BUILD_TYPE=Release -DBRISEL_M32=OFF -DBRISEL_SANITIZE=OFF -DBRISEL_TRACE=OFF \
  -DBRISEL_TESTS=ON -DBRISEL_CROSS_TESTS=ON -DBRISEL_BENCHMARKS=ON -DBRISEL_STRICT_WARNINGS=OFF \
  -DBRISEL_PEER_BINARY="$root/build/m32/brisel" -DBRISEL_TRACE_BINARY="$root/build/trace/brisel" \
  -DBRISEL_TRACE_PEER_BINARY="$root/build/m32-trace/brisel" -DBRISEL_TSAN_BINARY="$root/build/tsan/brisel" \
  "${windows_options[@]}" "${web_options[@]}"
# The sanitizers' build at -O1 with line tables only: half the build time of
# -O2 -g, and its tests run as fast.
configure build/sanitize -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g1 -DNDEBUG" \
  -DBRISEL_M32=OFF -DBRISEL_SANITIZE=ON -DBRISEL_TRACE=OFF \
  -DBRISEL_TESTS=ON -DBRISEL_CROSS_TESTS=OFF -DBRISEL_BENCHMARKS=OFF -DBRISEL_STRICT_WARNINGS=OFF
configure build/fuzz -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBRISEL_FUZZ=ON

for dir in build/m32 build/trace build/m32-trace build/tsan build/release build/sanitize build/fuzz; do
  echo "=== build: $dir (at ${SECONDS} s)"
  cmake --build "$dir" -j "$jobs"
done

# --- tests ------------------------------------------------------------------
status=0
for dir in build/release build/m32 build/sanitize build/fuzz; do
  echo "=== tests: $dir (at ${SECONDS} s)"
  bash scripts/run_ctest.sh "$dir" -LE long -j "$jobs" || status=1
done
echo "=== done in ${SECONDS} s, status $status"
exit $status
