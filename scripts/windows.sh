# Sourced by scripts/test.sh (which defines root, jobs and configure, and has
# run scripts/install-deps.sh, which installs Wine): brisel.exe for x86-64
# and 32-bit x86 (build/win64, build/win32, the engine alone), the Wine prefix
# build/wine-prefix made once, a check that each executable starts under
# Wine, and windows_options: the release build's settings for the Windows
# tests, each build's launcher or why it cannot run here.  Tests of a build
# that cannot run say so and skip; under CI they fail.

# --- the Windows builds -----------------------------------------------------
for bits in 64 32; do
  if [ $bits = 64 ]; then arch=x86_64; else arch=i686; fi
  # (The toolchain file counts only at the first configure of a tree.)
  configure build/win$bits --no-warn-unused-cli -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-$arch.cmake -DCMAKE_BUILD_TYPE=Release \
    -DBRISEL_TESTS=OFF -DBRISEL_BENCHMARKS=OFF -DBRISEL_WINE_PREFIX="$root/build/wine-prefix"
  echo "=== build: build/win$bits (at ${SECONDS} s)"
  cmake --build build/win$bits -j "$jobs"
done

# --- one Wine prefix for the whole run, and a check of each build -----------
wine_dir=/usr/lib/wine # Debian keeps both loaders here
wine_env=(env WINEPREFIX="$root/build/wine-prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=")
# A prefix made by wine64 runs programs of both word sizes when wine32 was
# there to make it; one made before wine32 came cannot, and is made anew.
if [ -x $wine_dir/wine64 ]; then
  if [ -x $wine_dir/wine ] && [ -f build/wine-prefix/system.reg ] &&
    [ ! -f build/wine-prefix/drive_c/windows/syswow64/kernel32.dll ]; then
    echo "the Wine prefix build/wine-prefix was made without wine32: making it anew"
    "${wine_env[@]}" wineserver -k 2>/dev/null || true
    rm -rf build/wine-prefix
  fi
  if [ ! -f build/wine-prefix/system.reg ]; then
    echo "making the Wine prefix build/wine-prefix"
    "${wine_env[@]}" $wine_dir/wine64 wineboot --init >/dev/null 2>&1 || true
  fi
  # The server stays for the whole run instead of starting anew after every
  # pause of three seconds; it leaves with the run.
  "${wine_env[@]}" wineserver -p30 || true
  trap '"${wine_env[@]}" wineserver -k 2>/dev/null || true' EXIT
fi

# Why build/winBITS cannot run here, or nothing when it can; in characters
# that CMake and a C string take as they are.  The launcher says why it
# cannot start Wine.
wine_missing() {
  local bits=$1 out
  out=$(echo quit | timeout 120 build/win$bits/brisel-wine 2>&1 | head -c 300 | tr -c '[:alnum:] .,:/()_-' ' ') || true
  case "$out" in
    Brisel*) ;; # the banner
    *) echo "Wine does not start build/win$bits/brisel.exe: ${out:-no output}" ;;
  esac
}

windows_options=()
for bits in 64 32; do
  why=$(wine_missing $bits)
  if [ -z "$why" ]; then
    echo "windows: build/win$bits/brisel.exe runs under Wine"
    windows_options+=(-DBRISEL_WIN${bits}_LAUNCHER="$root/build/win$bits/brisel-wine" -DBRISEL_WIN${bits}_MISSING=)
  else
    echo "windows: build/win$bits/brisel.exe cannot run here, its tests skip (and fail under CI): $why"
    windows_options+=(-DBRISEL_WIN${bits}_LAUNCHER= -DBRISEL_WIN${bits}_MISSING="$why")
  fi
done
