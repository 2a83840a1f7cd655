#!/usr/bin/env bash
# Installs what the test command (scripts/test.sh, which calls this first)
# needs, and can be run alone.  Each block below looks for one group of
# tools and adds the Debian packages it does not find to "missing" (and the
# foreign architectures they need to "architectures").  As root, what is
# missing is installed with apt-get; as another user, it is listed with the
# commands that install it, and the script fails.  Last, the games referee
# goes into tests/games/node_modules and the page's packages into
# web/node_modules with npm ci (as any user), and the sources of the
# tablebase library into build/deps/fathom.
#   bash scripts/install-deps.sh
set -euo pipefail
cd "$(dirname "$0")/.."

missing=()        # Debian packages to install
architectures=()  # foreign architectures they need (dpkg --add-architecture)

# Whether a command's whole output holds a line matching a pattern.  The
# output is read to its end first: grep -q in a pipeline closes it early,
# and under pipefail the writer's SIGPIPE (status 141) would read as "no".
output_has() {  # output_has PATTERN COMMAND...
  local pattern=$1 out
  shift
  out=$("$@" 2>/dev/null) || true
  grep -q -- "$pattern" <<<"$out"
}

# --- compilers and build tools ---------------------------------------------
# CMake and g++ for the engine; g++'s 32-bit libraries (-m32); GoogleTest's
# sources (built by each configuration, so that the 32-bit and sanitizer
# builds get a matching library); clang with its fuzzer runtime for the
# fuzz build; clang-format for the house format.
command -v cmake >/dev/null || missing+=(cmake)
command -v make >/dev/null || missing+=(make)
command -v g++ >/dev/null || missing+=(g++)
if ! echo 'int main(){}' | g++ -m32 -x c++ - -o /tmp/brisel-m32-check 2>/dev/null; then
  missing+=(g++-multilib)
fi
rm -f /tmp/brisel-m32-check
[ -f /usr/src/googletest/CMakeLists.txt ] || missing+=(googletest)
command -v clang++ >/dev/null || missing+=(clang)
command -v clang-format >/dev/null || missing+=(clang-format)
if ! echo 'extern "C" int LLVMFuzzerTestOneInput(const unsigned char*, unsigned long) { return 0; }' |
    clang++ -fsanitize=fuzzer -x c++ - -o /tmp/brisel-fuzz-check 2>/dev/null; then
  missing+=(libclang-rt-dev)
fi
rm -f /tmp/brisel-fuzz-check

# --- Windows builds and Wine ------------------------------------------------
# MinGW-w64's compilers (posix threads) for brisel.exe of both word sizes,
# and Wine to run them: wine64 for the 64-bit build, wine32 for the 32-bit
# one.  Debian's wine32 is a package of the i386 architecture.  Debian keeps
# each word size's loader in /usr/lib/wine (the wrapper /usr/bin/wine falls
# back to wine64, which cannot run a 32-bit program, without a word).
command -v x86_64-w64-mingw32-g++-posix >/dev/null || missing+=(g++-mingw-w64-x86-64-posix)
command -v i686-w64-mingw32-g++-posix >/dev/null || missing+=(g++-mingw-w64-i686-posix)
[ -x /usr/lib/wine/wine64 ] || missing+=(wine64)
if [ ! -x /usr/lib/wine/wine ]; then
  missing+=(wine32:i386)
  architectures+=(i386)
fi

# --- node: the games driver and its referee ---------------------------------
# tests/games/match.mjs and its unit tests run under node; npm installs the
# referee (chessops) below.
command -v node >/dev/null || missing+=(nodejs)
command -v npm >/dev/null || missing+=(npm)

# --- the web build: emscripten and Chromium ---------------------------------
# Debian's emscripten compiles the engine to WebAssembly (build/web);
# Chromium runs the page's tests, driven by playwright-core (below), which
# downloads no browser of its own.
command -v emcmake >/dev/null || missing+=(emscripten)
command -v chromium >/dev/null || command -v chromium-browser >/dev/null || missing+=(chromium)

# --- install what is missing ------------------------------------------------
if [ ${#missing[@]} -gt 0 ]; then
  # (With no foreign architecture the expansion below prints nothing.)
  new_architectures=()
  for arch in ${architectures[@]+"${architectures[@]}"}; do
    [ "$arch" = "$(dpkg --print-architecture 2>/dev/null)" ] && continue
    output_has "^$arch\$" dpkg --print-foreign-architectures || new_architectures+=("$arch")
  done
  if [ "$(id -u)" -ne 0 ]; then
    {
      echo "missing: ${missing[*]}; as root:"
      for arch in ${new_architectures[@]+"${new_architectures[@]}"}; do echo "  dpkg --add-architecture $arch"; done
      echo "  apt-get update && apt-get install -y ${missing[*]}"
    } >&2
    exit 1
  fi
  for arch in ${new_architectures[@]+"${new_architectures[@]}"}; do
    echo "adding the $arch architecture"
    dpkg --add-architecture "$arch"
  done
  # Other users of the machine may hold the package lock for a while.
  apt_options=(-qq -o DPkg::Lock::Timeout=600)
  apt-get "${apt_options[@]}" update
  unavailable=()
  for package in "${missing[@]}"; do
    output_has 'Candidate: [0-9]' apt-cache policy "$package" || unavailable+=("$package")
  done
  if [ ${#unavailable[@]} -gt 0 ]; then
    echo "no package to install for: ${unavailable[*]} (apt-cache policy shows no candidate)" >&2
    # An architecture added here for nothing is taken back.
    for arch in ${new_architectures[@]+"${new_architectures[@]}"}; do dpkg --remove-architecture "$arch" || true; done
    exit 1
  fi
  echo "installing: ${missing[*]}"
  DEBIAN_FRONTEND=noninteractive apt-get "${apt_options[@]}" install -y "${missing[@]}" >/dev/null
fi

# --- the games referee ------------------------------------------------------
# chessops, as pinned by tests/games/package-lock.json.
if [ ! -f tests/games/node_modules/chessops/package.json ] ||
  [ tests/games/package-lock.json -nt tests/games/node_modules/.package-lock.json ]; then
  npm ci --prefix tests/games --no-audit --no-fund >/dev/null
fi

# --- the Syzygy tablebase probing library -----------------------------------
# Fathom's sources from Debian's source package into build/deps/fathom,
# where every build compiles them in (scripts/fathom.sh; as root it first
# adds deb-src lines for the suites apt already uses).  Without them the
# engine builds without tablebases and their tests skip; under CI that fails.
if ! bash scripts/fathom.sh; then
  if [ -n "${CI:-}" ]; then exit 1; fi
  echo "building without Syzygy tablebases"
fi

# --- the page's packages ------------------------------------------------------
# cm-chessboard and chess.js for the page, playwright-core for its tests in
# Chromium, as pinned by web/package-lock.json.
if [ ! -f web/node_modules/playwright-core/package.json ] ||
  [ web/package-lock.json -nt web/node_modules/.package-lock.json ]; then
  npm ci --prefix web --no-audit --no-fund >/dev/null
fi
