#!/usr/bin/env bash
# Fetches the sources of Fathom, the Syzygy tablebase probing library (MIT
# licence), from Debian's source package "fathom" into build/deps/fathom
# (outside the tracked tree), where CMake finds them and compiles them into
# every build with threading on.  Without them the engine builds without
# tablebases.
#
#   bash scripts/fathom.sh [FOLDER]     (default: build/deps/fathom)
#
# Debian's binary package (libfathom-dev) is built without thread support and
# as a shared library only, so the engine compiles the sources itself.  The
# source package is reached through deb-src lines for the suites the machine
# already uses: as root this script adds them where none are set up (a file
# of type deb-src beside /etc/apt/sources.list.d/debian.sources, or deb-src
# lines for those of /etc/apt/sources.list).  apt checks
# the files it downloads against the signed index; they are unpacked with tar
# (the package carries no patches).  Exit status 0 when the sources are in
# place, 1 otherwise (with the reason).
set -euo pipefail
cd "$(dirname "$0")/.."

target=${1:-build/deps/fathom}
if [ -f "$target/src/tbprobe.c" ] && [ -f "$target/src/tbprobe.h" ] && [ -f "$target/LICENSE" ]; then
  exit 0
fi

fail() {
  echo "fathom.sh: $*; the engine builds without Syzygy tablebases" >&2
  exit 1
}

command -v apt-get >/dev/null || fail "no apt-get here (fetch Debian's source package fathom by hand into $target)"

have_deb_src() {
  grep -rqsE '^(Types:.*deb-src|deb-src )' /etc/apt/sources.list /etc/apt/sources.list.d/
}

if ! have_deb_src; then
  [ "$(id -u)" -eq 0 ] || fail "no deb-src source is set up for apt, and only root can add one"
  # The same archives and suites as the binary packages, as deb-src.
  sources=/etc/apt/sources.list.d/debian.sources
  if [ -f $sources ]; then
    sed -e 's/^Types:.*/Types: deb-src/' $sources >/etc/apt/sources.list.d/debian-src.sources
  elif grep -qs '^deb ' /etc/apt/sources.list; then
    sed -n -e 's/^deb /deb-src /p' /etc/apt/sources.list >/etc/apt/sources.list.d/debian-src.list
  else
    fail "no apt sources to take the suites from"
  fi
  apt-get update -qq || fail "apt-get update failed"
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
if ! (cd "$work" && apt-get source --download-only -qq fathom >/dev/null 2>"$work/log"); then
  # The lists may predate the deb-src lines.
  if [ "$(id -u)" -eq 0 ]; then apt-get update -qq || true; fi
  (cd "$work" && apt-get source --download-only -qq fathom >/dev/null 2>"$work/log") ||
    fail "apt-get source fathom failed: $(tail -n 1 "$work/log")"
fi
orig=$(ls "$work"/fathom_*.orig.tar.* 2>/dev/null | head -n 1)
[ -n "$orig" ] || fail "the source package holds no upstream tarball"
mkdir -p "$work/src"
tar -xf "$orig" -C "$work/src" --strip-components=1
[ -f "$work/src/src/tbprobe.c" ] || fail "the upstream tarball holds no src/tbprobe.c"
basename "$orig" | sed -e 's/^fathom_//' -e 's/\.orig\.tar\..*//' >"$work/src/VERSION"
rm -rf "$target"
mkdir -p "$(dirname "$target")"
mv "$work/src" "$target"
echo "Fathom $(cat "$target/VERSION") sources in $target"
