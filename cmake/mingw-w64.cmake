# Cross-compilation for Windows with Debian's MinGW-w64 (the posix-threads
# variant), shared by the toolchain files of the two word sizes, which set
# MINGW_TRIPLET first.
#
# The engine keeps each search thread's state in thread-local storage.
# MinGW-w64's GCC emulates thread-local storage with a library call at every
# access, which costs the search about a third of its speed; clang compiles
# for the same target with the system's own thread-local storage, against the
# same MinGW-w64 headers, C++ library and threads.  So clang compiles the
# engine where it is installed (MinGW-w64's GCC otherwise, or with
# -DBRISEL_WINDOWS_GCC=ON), and MinGW-w64's GCC driver links it.
set(CMAKE_SYSTEM_NAME Windows)
set(MINGW_GXX ${MINGW_TRIPLET}-g++-posix)
set(CMAKE_C_COMPILER ${MINGW_TRIPLET}-gcc-posix)
set(CMAKE_RC_COMPILER ${MINGW_TRIPLET}-windres)
set(CMAKE_FIND_ROOT_PATH /usr/${MINGW_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

option(BRISEL_WINDOWS_GCC "Compile the Windows build with MinGW-w64's GCC even where clang is installed" OFF)
find_program(BRISEL_WINDOWS_CLANG NAMES clang++)
execute_process(COMMAND ${MINGW_GXX} -print-libgcc-file-name OUTPUT_VARIABLE MINGW_LIBGCC
                OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE MINGW_GXX_MISSING)
if(BRISEL_WINDOWS_CLANG AND NOT BRISEL_WINDOWS_GCC AND NOT MINGW_GXX_MISSING)
  # GCC's own directory holds its C++ headers.
  get_filename_component(MINGW_GCC_DIR ${MINGW_LIBGCC} DIRECTORY)
  set(CMAKE_CXX_COMPILER ${BRISEL_WINDOWS_CLANG})
  set(CMAKE_CXX_COMPILER_TARGET ${MINGW_TRIPLET})
  set(CMAKE_CXX_FLAGS_INIT "-nostdinc++ -isystem ${MINGW_GCC_DIR}/include/c++ -isystem ${MINGW_GCC_DIR}/include/c++/${MINGW_TRIPLET} -isystem /usr/${MINGW_TRIPLET}/include")
  set(CMAKE_AR /usr/bin/${MINGW_TRIPLET}-ar)
  set(CMAKE_RANLIB /usr/bin/${MINGW_TRIPLET}-ranlib)
  # The compiler checks build a library, not a program: GCC's driver links
  # (cmake/windows.cmake).
  set(CMAKE_TRY_COMPILE_TARGET_TYPE STATIC_LIBRARY)
  set(BRISEL_WINDOWS_LINK_WITH_GCC ON)
else()
  set(CMAKE_CXX_COMPILER ${MINGW_GXX})
endif()
