#!/usr/bin/env bash
# The layering check (scripts/check-layers.sh) on small trees: each case is a
# file with one include, and whether the check must pass.
set -uo pipefail
check=$(cd "$(dirname "$0")/../.." && pwd)/scripts/check-layers.sh
cases=(
  # file                  include                 pass
  "board/fen.cpp          search/search.h         no"   # a layer above
  "movegen/gen.h          eval/eval.h             no"   # a layer above
  "eval/pawns.cpp         search/types.h          no"   # a layer above
  "search/scout.cpp       protocol/protocol.h     no"   # a layer above
  "protocol/go.cpp        search/tt.h             no"   # internal to the search
  "protocol/uci.cpp       platform/system.h       no"   # internal to the platform
  "board/make_move.cpp    search/node.h           no"   # the exception names one header
  "board/keys.cpp         search/tt.h             no"   # and one file
  "board/make_move.cpp    search/tt.h             yes"  # an allowed exception
  "board/make_move.cpp    eval/pawn_hash.h        yes"  # an allowed exception
  "search/scout.cpp       eval/eval.h             yes"
  "search/tt.cpp          platform/platform.h     yes"
  "search/root.cpp        search/node.h           yes"  # within its own layer
  "protocol/go.cpp        search/search.h         yes"
  "main.cpp               protocol/protocol.h     yes"
  "eval/eval.h            gtest/gtest.h           yes"  # not a layer's header
)
failed=0
for c in "${cases[@]}"; do
  read -r file header pass <<<"$c"
  tree=$(mktemp -d)
  mkdir -p "$tree/$(dirname "$file")"
  printf '// a case\n#include "%s"\n' "$header" >"$tree/$file"
  if bash "$check" "$tree" >/dev/null 2>&1; then got=yes; else got=no; fi
  rm -rf "$tree"
  if [ "$got" != "$pass" ]; then
    echo "FAIL: $file including $header: the check says pass=$got, expected $pass"
    failed=1
  fi
done
[ $failed -eq 0 ] && echo "all ${#cases[@]} cases as expected"
exit $failed
