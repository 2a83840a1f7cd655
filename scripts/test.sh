#!/usr/bin/env bash
# Installs what the tests need, builds the 32-bit engine, the 64-bit engine and
# a sanitizer build (AddressSanitizer + UndefinedBehaviorSanitizer), and runs
# every test through CTest.  Tests labelled "long" are left out; run them with
#   ctest --test-dir build/release -L long
set -euo pipefail
cd "$(dirname "$0")/.."

jobs=$(nproc 2>/dev/null || echo 2)

# --- what is missing -------------------------------------------------------
missing=()
command -v cmake >/dev/null || missing+=(cmake)
command -v g++ >/dev/null || missing+=(g++)
if ! echo 'int main(){}' | g++ -m32 -x c++ - -o /tmp/brisel-m32-check 2>/dev/null; then
  missing+=(g++-multilib)
fi
rm -f /tmp/brisel-m32-check
[ -f /usr/src/googletest/CMakeLists.txt ] || missing+=(googletest)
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

# --- tests ------------------------------------------------------------------
status=0
for dir in build/release build/m32 build/sanitize; do
  echo "=== tests: $dir"
  ctest --test-dir "$dir" -LE long -j "$jobs" --output-on-failure || status=1
done
exit $status
