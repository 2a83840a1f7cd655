# Sourced by scripts/test.sh (which defines root, jobs and configure): Wine
# where it can be installed (wine64; wine32, which needs the i386
# architecture), brisel.exe for x86-64 and 32-bit x86 (build/win64,
# build/win32, the engine alone), the Wine prefix build/wine-prefix made once,
# a check that each executable starts under Wine, and windows_options: the
# release build's settings for the Windows tests, each build's launcher or
# why it cannot run here.  Tests of a build that cannot run say so and skip;
# under CI they fail, except the 32-bit ones where the i386 architecture
# cannot be added.

wine_dir=/usr/lib/wine  # Debian keeps both loaders here
no_i386=OFF
wine_note=""

# --- Wine -------------------------------------------------------------------
if [ ! -x $wine_dir/wine64 ] || [ ! -x $wine_dir/wine ]; then
  if [ "$(id -u)" -ne 0 ]; then
    wine_note="not installed, and only root can install it"
  else
    added_i386=no
    if [ ! -x $wine_dir/wine ] && ! dpkg --print-foreign-architectures | grep -qx i386; then
      if dpkg --add-architecture i386; then added_i386=yes; else no_i386=ON; fi
    fi
    apt-get update -qq || true
    wine_packages=()
    [ -x $wine_dir/wine64 ] || wine_packages+=(wine64)
    if [ ! -x $wine_dir/wine ] && [ $no_i386 = OFF ]; then
      if apt-cache policy wine32:i386 2>/dev/null | grep -q 'Candidate: [0-9]'; then
        wine_packages+=(wine32:i386)
      else
        no_i386=ON
        [ $added_i386 = no ] || dpkg --remove-architecture i386 || true
      fi
    fi
    if [ ${#wine_packages[@]} -gt 0 ]; then
      echo "installing: ${wine_packages[*]}"
      DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${wine_packages[@]}" >/dev/null ||
        wine_note="apt-get install ${wine_packages[*]} failed"
    fi
  fi
fi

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
wine_env=(env WINEPREFIX="$root/build/wine-prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=")
# A prefix made by wine64 runs programs of both word sizes.
prefix_loader=""
if [ -x $wine_dir/wine64 ]; then prefix_loader=$wine_dir/wine64; elif [ -x $wine_dir/wine ]; then prefix_loader=$wine_dir/wine; fi
if [ -n "$prefix_loader" ]; then
  if [ ! -f build/wine-prefix/system.reg ]; then
    echo "making the Wine prefix build/wine-prefix"
    "${wine_env[@]}" $prefix_loader wineboot --init >/dev/null 2>&1 || true
  fi
  # The server stays for the whole run instead of starting anew after every
  # pause of three seconds; it leaves with the run.
  "${wine_env[@]}" wineserver -p30 || true
  trap '"${wine_env[@]}" wineserver -k 2>/dev/null || true' EXIT
fi

# Why build/winBITS cannot run here, or nothing when it can; in characters
# that CMake and a C string take as they are.
wine_missing() {
  local bits=$1 loader out
  if [ $bits = 64 ]; then loader=wine64; else loader=wine; fi
  if [ ! -x $wine_dir/$loader ]; then
    if [ $bits = 32 ] && [ $no_i386 = ON ]; then
      echo "the i386 architecture cannot be added here, and Wine runs 32-bit programs only with it"
    else
      echo "Wine ($loader) is missing: ${wine_note:-not installed}"
    fi
    return
  fi
  out=$(echo quit | timeout 120 build/win$bits/brisel-wine 2>&1 | head -c 300 | tr -c '[:alnum:] .,:/()_-' ' ') || true
  case "$out" in
    Brisel*) ;;  # the banner
    *) echo "Wine does not start build/win$bits/brisel.exe: $out" ;;
  esac
}

windows_options=(-DBRISEL_WIN32_NO_I386=$no_i386)
for bits in 64 32; do
  why=$(wine_missing $bits)
  if [ -z "$why" ]; then
    echo "windows: build/win$bits/brisel.exe runs under Wine"
    windows_options+=(-DBRISEL_WIN${bits}_LAUNCHER="$root/build/win$bits/brisel-wine" -DBRISEL_WIN${bits}_MISSING=)
  else
    echo "windows: build/win$bits/brisel.exe cannot run here, its tests skip: $why"
    windows_options+=(-DBRISEL_WIN${bits}_LAUNCHER= -DBRISEL_WIN${bits}_MISSING="$why")
  fi
done
