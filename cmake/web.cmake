# The WebAssembly builds, configured with emscripten's CMake wrapper:
#
#   emcmake cmake -S . -B build/web -DCMAKE_BUILD_TYPE=Release && cmake --build build/web -j
#
# Included by CMakeLists.txt with ENGINE_SOURCES set.  Two builds of the same
# engine, each a module of JavaScript and one of WebAssembly (and, for the one
# with threads, emscripten's worker file):
#   brisel.js + brisel.wasm           one thread, no shared memory: runs in
#       every browser and under node; waits for its input and yields to the
#       host during a search through emscripten's Asyncify
#   brisel-threads.js + .wasm + .worker.js   the Threads option on emscripten's
#       pthreads: needs shared memory, which a browser gives a page only when
#       it is cross-origin isolated (and node always)
# and the page, site/: the files of web/, the two builds and the libraries
# the page uses, copied from web/node_modules (npm ci --prefix web).
if(BRISEL_M32 OR BRISEL_SANITIZE OR BRISEL_TSAN OR BRISEL_FUZZ OR BRISEL_TRACE)
  message(FATAL_ERROR "The WebAssembly build takes none of BRISEL_M32, BRISEL_SANITIZE, BRISEL_TSAN, BRISEL_FUZZ, BRISEL_TRACE")
endif()
set(BRISEL_TESTS OFF CACHE BOOL "Build the tests" FORCE)  # the web's tests run from the Linux build
set(BRISEL_BENCHMARKS OFF CACHE BOOL "Build the micro-benchmarks (needs Google Benchmark)" FORCE)

set(WEB_DIR ${CMAKE_CURRENT_SOURCE_DIR}/web)
set(WEB_ENGINE_SOURCES ${ENGINE_SOURCES} ${CMAKE_CURRENT_SOURCE_DIR}/platform/web.cpp
                       ${CMAKE_CURRENT_SOURCE_DIR}/platform/input.cpp)

# The code: both builds the same.
set(WEB_COMPILE_OPTIONS -O3)
# The static tables need 64 MB and the default Hash table 64 MB more; the
# memory grows for a bigger table, up to what a 32-bit address reaches
# safely from JavaScript.
set(WEB_LINK_OPTIONS
  -O3
  -sMODULARIZE=1 -sEXPORT_NAME=Brisel
  -sENVIRONMENT=web,worker,node
  -sINITIAL_MEMORY=192MB -sALLOW_MEMORY_GROWTH=1 -sMAXIMUM_MEMORY=2GB
  -sTOTAL_STACK=8MB
  -sEXIT_RUNTIME=1
  -sFILESYSTEM=0
  --pre-js ${CMAKE_CURRENT_SOURCE_DIR}/platform/web.js)

# Emscripten's optimiser of the JavaScript it writes needs acorn, which
# Debian keeps among its node modules, where node does not look by itself.
find_path(BRISEL_NODE_MODULES acorn/package.json PATHS /usr/share/nodejs /usr/lib/nodejs /usr/lib/node_modules
          NO_CMAKE_FIND_ROOT_PATH)
set(WEB_LINKER_LAUNCHER "")
if(BRISEL_NODE_MODULES)
  set(WEB_LINKER_LAUNCHER ${CMAKE_COMMAND} -E env NODE_PATH=${BRISEL_NODE_MODULES})
endif()

function(brisel_web_build name)  # brisel_web_build NAME [compile and link options...]
  add_library(${name}_core STATIC ${WEB_ENGINE_SOURCES})
  target_include_directories(${name}_core PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
  target_compile_options(${name}_core PUBLIC ${WEB_COMPILE_OPTIONS} ${ARGN})
  add_executable(${name} main.cpp)
  target_link_libraries(${name} PRIVATE ${name}_core)
  target_link_options(${name} PRIVATE ${WEB_LINK_OPTIONS} ${ARGN})
  set_target_properties(${name} PROPERTIES LINK_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/platform/web.js
                                           CXX_LINKER_LAUNCHER "${WEB_LINKER_LAUNCHER}")
endfunction()

# One thread.  Asyncify unwinds and rewinds the engine's stack at each wait;
# the search's deepest stack needs room for its frames.
brisel_web_build(brisel)
target_link_options(brisel PRIVATE -sASYNCIFY=1 -sASYNCIFY_STACK_SIZE=1048576)

# Threads: the engine's main thread is a pthread of its own, so that the
# host's thread stays free to take input and start the helpers' workers.
brisel_web_build(brisel-threads -pthread)
# (Its JavaScript reads the memory through views that it renews after the
# memory grows, which emscripten warns costs time: the engine's code is not
# affected.)
target_link_options(brisel-threads PRIVATE -sPROXY_TO_PTHREAD=1 -Wno-pthreads-mem-growth)
target_sources(brisel-threads_core PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/platform/pthreads.cpp)

# Launchers that run each build under node as a UCI engine on standard input
# and output (web/uci.mjs), for interfaces and for the tests.
find_program(BRISEL_NODE NAMES node nodejs NO_CMAKE_FIND_ROOT_PATH)
if(BRISEL_NODE)
  foreach(name brisel brisel-threads)
    file(WRITE ${CMAKE_BINARY_DIR}/${name}-node "#!/bin/sh
# Runs ${name}.js of this build under node as a UCI engine (written by cmake/web.cmake).
exec '${BRISEL_NODE}' '${WEB_DIR}/uci.mjs' '${CMAKE_BINARY_DIR}/${name}.js' \"$@\"
")
    file(CHMOD ${CMAKE_BINARY_DIR}/${name}-node PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ
         GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
  endforeach()
endif()

# The page: web/'s files, both builds and the libraries, in site/.
set(WEB_SITE ${CMAKE_BINARY_DIR}/site)
file(GLOB WEB_PAGE_FILES CONFIGURE_DEPENDS ${WEB_DIR}/page/*)
add_custom_target(site ALL
  COMMAND ${CMAKE_COMMAND} -DSITE=${WEB_SITE} -DWEB=${WEB_DIR} -DENGINE=${CMAKE_BINARY_DIR}
          -P ${CMAKE_CURRENT_SOURCE_DIR}/cmake/web-site.cmake
  DEPENDS brisel brisel-threads ${WEB_PAGE_FILES} ${CMAKE_CURRENT_SOURCE_DIR}/cmake/web-site.cmake
  COMMENT "Writing the page into ${WEB_SITE}"
  VERBATIM)
