#!/usr/bin/env bash
# Fails when an engine file includes a header of a layer above its own, or
# a header another layer keeps to itself, and lists each such include.  The
# layers, lowest first: platform, board, movegen, eval, search, protocol
# (main.cpp stands above them all).  A layer's headers are open to the layers
# above it, but for these internal ones: of the search, everything but
# search/search.h; of the platform, everything but platform/platform.h.
#   bash scripts/check-layers.sh [ROOT]    (ROOT: the tree to check; default
#                                           this repository)
set -euo pipefail
root=${1:-"$(dirname "$0")/.."}
cd "$root"

layers=(platform board movegen eval search protocol)

# The allowed exceptions, "file header" and the reason.
declare -A allowed=(
  ["board/make_move.cpp search/tt.h"]="prefetches the Hash bucket of the new key while the move is made"
  ["board/make_move.cpp eval/pawn_hash.h"]="finds and prefetches the pawn-hash entry of the new pawn key"
)

rank_of() {  # the layer's place, lowest 0; main.cpp above all
  local i
  for i in "${!layers[@]}"; do
    [ "${layers[$i]}" = "$1" ] && { echo "$i"; return; }
  done
  echo "${#layers[@]}"
}

internal() {  # true when the header is kept inside its layer
  case $1 in
    search/search.h | platform/platform.h) return 1 ;;
    search/* | platform/*) return 0 ;;
    *) return 1 ;;
  esac
}

files=()
for layer in "${layers[@]}"; do
  [ -d "$layer" ] || continue
  while IFS= read -r f; do files+=("$f"); done < <(find "$layer" -name '*.cpp' -o -name '*.h' | sort)
done
[ -f main.cpp ] && files+=(main.cpp)

bad=0
for file in "${files[@]}"; do
  own=${file%%/*}
  [ "$file" = main.cpp ] && own=main
  own_rank=$(rank_of "$own")
  while IFS= read -r header; do
    layer=${header%%/*}
    [ "$layer" = "$header" ] && continue  # not a layer's header
    case " ${layers[*]} " in *" $layer "*) ;; *) continue ;; esac
    [ "$layer" = "$own" ] && continue
    why=""
    if [ "$(rank_of "$layer")" -gt "$own_rank" ]; then
      why="a layer above $own"
    elif internal "$header"; then
      why="kept inside $layer"
    fi
    [ -z "$why" ] && continue
    [ -n "${allowed["$file $header"]+set}" ] && continue
    echo "check-layers: $file includes $header ($why)" >&2
    bad=1
  done < <(sed -n 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"\([^"]*\)".*/\1/p' "$file")
done
if [ $bad -ne 0 ]; then
  echo "check-layers: a layer includes only the public headers of the layers below it (CONTRIBUTING.md)" >&2
  exit 1
fi
echo "check-layers: ${#files[@]} files include only downward (${#allowed[@]} allowed exceptions)"
