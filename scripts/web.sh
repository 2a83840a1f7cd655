# Sourced by scripts/test.sh (which defines root and jobs):
# the WebAssembly builds of the engine and the page (build/web, configured
# with emscripten's emcmake, cmake/web.cmake), and web_options: the release
# build's settings for the web tests (label "web"), the build tree and the
# browser or why each is missing.  Tests that cannot run say so and skip;
# under CI they fail.

web_missing=""
chromium_missing=""
if ! command -v emcmake >/dev/null; then
  web_missing="emscripten is not installed (scripts/install-deps.sh installs it as root)"
elif [ ! -f web/node_modules/cm-chessboard/package.json ] || [ ! -f web/node_modules/playwright-core/package.json ]; then
  web_missing="the page's packages are missing (npm ci --prefix web)"
else
  # One configuration: both builds of the engine (one thread, threads) and the page.
  emcmake cmake -S . -B build/web -DCMAKE_BUILD_TYPE=Release >/dev/null
  echo "=== build: build/web (at ${SECONDS} s)"
  cmake --build build/web -j "$jobs"
fi
chromium=$(command -v chromium || command -v chromium-browser || true)
if [ -z "$chromium" ]; then
  chromium_missing="chromium is not installed (scripts/install-deps.sh installs it as root)"
fi

if [ -z "$web_missing" ]; then
  echo "web: build/web holds the WebAssembly builds and the page"
  web_options=(-DBRISEL_WEB_BUILD="$root/build/web" -DBRISEL_WEB_MISSING=)
else
  echo "web: no WebAssembly build, its tests skip: $web_missing"
  web_options=(-DBRISEL_WEB_BUILD= -DBRISEL_WEB_MISSING="$web_missing")
fi
if [ -z "$chromium_missing" ]; then
  web_options+=(-DBRISEL_CHROMIUM="$chromium" -DBRISEL_CHROMIUM_MISSING=)
else
  echo "web: the page's tests in a browser skip: $chromium_missing"
  web_options+=(-DBRISEL_CHROMIUM= -DBRISEL_CHROMIUM_MISSING="$chromium_missing")
fi
