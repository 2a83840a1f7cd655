# The engine alone, built with the compiler and make, without CMake: the
# build that engine-testing frameworks run ("make -j EXE=name" in the
# source folder gives ./name).  The flags are those of the CMake release
# build, so that the node counts are the same.
#
#   make -j [EXE=brisel] [CXX=g++] [CXXFLAGS="-O3 -DNDEBUG -Wall -Wextra"] [LDFLAGS=...]
#           [OBJDIR=build-make] [FATHOM=build/deps/fathom]
#   make clean
#
# Syzygy tablebases come with the sources of the probing library Fathom
# where scripts/fathom.sh puts them (FATHOM, the folder holding
# src/tbprobe.c), compiled as the CMake build compiles them; without them
# the engine has no tablebases.
#
# CXXFLAGS replaces the optimisation and warning flags; the language
# standard, the include path, the thread-local storage model and threads are
# always added.  The objects go to OBJDIR, and are compiled anew when the
# compiler or a flag changes.

EXE ?= brisel
CXXFLAGS ?= -O3 -DNDEBUG -Wall -Wextra
OBJDIR ?= build-make

ifeq ($(OS),Windows_NT)
  PLATFORM_SOURCE := platform/windows.cpp
  # Statically linked, as the CMake Windows build: no DLL beyond the system's.
  ENGINE_CXXFLAGS := -std=c++17 -I.
  ENGINE_LDFLAGS := -static
  EXE_FILE := $(patsubst %.exe,%,$(EXE)).exe
else
  PLATFORM_SOURCE := platform/posix.cpp platform/pthreads.cpp
  # The per-thread state lives in the executable itself: its thread-local
  # storage is reached at fixed offsets.
  ENGINE_CXXFLAGS := -std=c++17 -I. -ftls-model=local-exec -pthread
  ENGINE_LDFLAGS := -pthread
  EXE_FILE := $(EXE)
endif

SOURCES := $(sort $(wildcard board/*.cpp movegen/*.cpp eval/*.cpp search/*.cpp protocol/*.cpp)) \
  platform/input.cpp $(PLATFORM_SOURCE) main.cpp
OBJECTS := $(SOURCES:%.cpp=$(OBJDIR)/%.o)
COMPILE := $(CXX) $(CXXFLAGS) $(ENGINE_CXXFLAGS)

FATHOM ?= build/deps/fathom
ifneq ($(wildcard $(FATHOM)/src/tbprobe.c),)
  FATHOM_OBJECT := $(OBJDIR)/fathom/tbprobe.o
  OBJECTS += $(FATHOM_OBJECT)
  $(OBJDIR)/search/tablebase.o: TABLEBASE_FLAGS := -DBRISEL_TABLEBASES=1 -I$(FATHOM)/src
endif

# A change of compiler or flags compiles everything anew: the command line
# is kept in OBJDIR/flags, which the objects depend on.
FLAGS_FILE := $(OBJDIR)/flags
$(shell mkdir -p $(OBJDIR) && echo '$(COMPILE) $(FATHOM_OBJECT)' | cmp -s - $(FLAGS_FILE) || echo '$(COMPILE) $(FATHOM_OBJECT)' > $(FLAGS_FILE))

.PHONY: all clean
all: $(EXE_FILE)

$(EXE_FILE): $(OBJECTS)
	$(CXX) $(CXXFLAGS) $(ENGINE_LDFLAGS) $(LDFLAGS) $(OBJECTS) -o $@

$(OBJDIR)/%.o: %.cpp $(FLAGS_FILE)
	@mkdir -p $(dir $@)
	$(COMPILE) $(TABLEBASE_FLAGS) -MMD -MP -c $< -o $@

# The library as C++, its error messages kept from standard error
# (search/tablebase_library.h), its own warnings not the engine's.
$(FATHOM_OBJECT): $(FATHOM)/src/tbprobe.c $(FLAGS_FILE)
	@mkdir -p $(dir $@)
	$(COMPILE) -x c++ -w -include search/tablebase_library.h -DTB_NO_HELPER_API -DTB_NO_HW_POP_COUNT \
	  -I$(FATHOM)/src -c $< -o $@

clean:
	rm -rf $(OBJDIR) $(EXE_FILE)

-include $(OBJECTS:.o=.d)
