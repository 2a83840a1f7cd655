#!/usr/bin/env bash
# Runs the tests of one configured build through CTest, passing on the other
# arguments (labels, jobs).  A build that holds no test to run is a failure:
# a tree configured without its tests would otherwise pass with "No tests
# were found".
#   bash scripts/run_ctest.sh BUILD_DIR [ctest arguments]
set -euo pipefail
dir=${1:?usage: run_ctest.sh BUILD_DIR [ctest arguments]}
shift
exec ctest --test-dir "$dir" --no-tests=error --output-on-failure "$@"
