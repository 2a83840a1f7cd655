#!/bin/sh
# The root Makefile as engine-testing frameworks use it: in a copy of the
# engine's sources, "make -j EXE=NAME" builds ./NAME without warnings, and its
# "NAME bench" prints the same benchmark as the CMake build REFERENCE (the
# node counts of every position and the depth; the time and speed aside),
# whose counts the signature test pins.
# With FATHOM_DIR (the probing library's sources) the engine must also offer
# the Syzygy options, without it none.
#   sh makefile_build.sh SOURCE_DIR WORK_DIR REFERENCE_BINARY [FATHOM_DIR]
set -eu
src=$1 work=$2 fathom=${4:-}
reference=$(cd "$(dirname "$3")" && pwd)/$(basename "$3")
rm -rf "$work"
mkdir -p "$work"
for part in Makefile main.cpp board movegen eval search protocol platform; do
  cp -R "$src/$part" "$work/"
done
cd "$work"
if ! make -j2 EXE=brisel-make FATHOM="$fathom" >make.log 2>&1; then
  cat make.log
  echo "make failed"
  exit 1
fi
if grep -q 'warning:' make.log; then
  cat make.log
  echo "the build has warnings"
  exit 1
fi
[ -x ./brisel-make ] || { echo "make gave no ./brisel-make"; exit 1; }
offered=$(echo uci | ./brisel-make | grep -c '^option name SyzygyPath ' || true)
if [ -n "$fathom" ] && [ "$offered" != 1 ]; then
  echo "built with $fathom, the engine offers no SyzygyPath"
  exit 1
elif [ -z "$fathom" ] && [ "$offered" != 0 ]; then
  echo "built without the probing library, the engine offers SyzygyPath"
  exit 1
fi
# The figures that depend on the clock are masked.
./brisel-make bench | sed 's/, time = .*//' >make-bench.txt
"$reference" bench | sed 's/, time = .*//' >reference-bench.txt
tail -n 1 make-bench.txt
if ! cmp -s make-bench.txt reference-bench.txt; then
  diff reference-bench.txt make-bench.txt || true
  echo "the Makefile's engine prints another benchmark than $reference"
  exit 1
fi
