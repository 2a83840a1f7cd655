#!/usr/bin/env bash
# Installs what the tests need, builds the 32-bit engine, the 64-bit engine, a
# sanitizer build (AddressSanitizer + UndefinedBehaviorSanitizer) and the
# libFuzzer target (build/fuzz, with clang), and runs every test through
# CTest: the unit tests and the soak of each build, the games of the 64-bit
# engine against the 32-bit one (label "games", refereed by chess.js from
# tests/games), and 60 seconds of fuzzing (label "fuzz").  Tests labelled
# "long" are left out; run them with
#   ctest --test-dir build/release -L long
set -euo pipefail
cd "$(dirname "$0")/.."

# BRISEL_JOBS caps the parallel jobs on a shared machine.
jobs=${BRISEL_JOBS:-$(nproc 2>/dev/null || echo 2)}

# --- what is missing -------------------------------------------------------
missing=()
command -v cmake >/dev/null || missing+=(cmake)
command -v g++ >/dev/null || missing+=(g++)
if ! echo 'int main(){}' | g++ -m32 -x c++ - -o /tmp/brisel-m32-check 2>/dev/null; then
  missing+=(g++-multilib)
fi
rm -f /tmp/brisel-m32-check
[ -f /usr/src/googletest/CMakeLists.txt ] || missing+=(googletest)
command -v clang++ >/dev/null || missing+=(clang)
if ! echo 'extern "C" int LLVMFuzzerTestOneInput(const unsigned char*, unsigned long) { return 0; }' |
    clang++ -fsanitize=fuzzer -x c++ - -o /tmp/brisel-fuzz-check 2>/dev/null; then
  missing+=(libclang-rt-dev)
fi
rm -f /tmp/brisel-fuzz-check
command -v node >/dev/null || missing+=(nodejs)
command -v npm >/dev/null || missing+=(npm)
if [ ${#missing[@]} -gt 0 ]; then
  if [ "$(id -u)" -eq 0 ]; then
    echo "installing: ${missing[*]}"
    apt-get update -qq
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${missing[@]}" >/dev/null
  else
    echo "please install: ${missing[*]} (as root: apt-get install -y ${missing[*]})" >&2
    exit 1
  fi
fi

# The referee of the games: chess.js, as pinned by tests/games/package-lock.json.
if [ ! -f tests/games/node_modules/chess.js/package.json ] ||
   [ tests/games/package-lock.json -nt tests/games/node_modules/.package-lock.json ]; then
  npm ci --prefix tests/games --no-audit --no-fund >/dev/null
fi

# --- builds -----------------------------------------------------------------
cmake -S . -B build/m32 -DCMAKE_BUILD_TYPE=Release -DBRISEL_M32=ON -DBRISEL_BENCHMARKS=OFF >/dev/null
cmake --build build/m32 -j "$jobs"

# Trace builds of both word sizes (engine only), for the trace tests.
cmake -S . -B build/trace -DCMAKE_BUILD_TYPE=Release -DBRISEL_TRACE=ON -DBRISEL_TESTS=OFF -DBRISEL_BENCHMARKS=OFF >/dev/null
cmake --build build/trace -j "$jobs"
cmake -S . -B build/m32-trace -DCMAKE_BUILD_TYPE=Release -DBRISEL_M32=ON -DBRISEL_TRACE=ON -DBRISEL_TESTS=OFF -DBRISEL_BENCHMARKS=OFF >/dev/null
cmake --build build/m32-trace -j "$jobs"

cmake -S . -B build/release -DCMAKE_BUILD_TYPE=Release -DBRISEL_PEER_BINARY="$PWD/build/m32/brisel" \
  -DBRISEL_TRACE_BINARY="$PWD/build/trace/brisel" -DBRISEL_TRACE_PEER_BINARY="$PWD/build/m32-trace/brisel" >/dev/null
cmake --build build/release -j "$jobs"

cmake -S . -B build/sanitize -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBRISEL_SANITIZE=ON -DBRISEL_BENCHMARKS=OFF >/dev/null
cmake --build build/sanitize -j "$jobs"

cmake -S . -B build/fuzz -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBRISEL_FUZZ=ON >/dev/null
cmake --build build/fuzz -j "$jobs"

# --- tests ------------------------------------------------------------------
status=0
for dir in build/release build/m32 build/sanitize build/fuzz; do
  echo "=== tests: $dir"
  ctest --test-dir "$dir" -LE long -j "$jobs" --output-on-failure || status=1
done
exit $status
