// Helpers shared by the search tests: a clean slate for a search (every table
// the searchers read reset), positions through the position command, moves
// from text, command lines run in-process, runs of reversible moves, and a
// snapshot of the state a search must leave as it found it.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "board/board.h"
#include "eval/eval.h"
#include "movegen/movegen.h"
#include "protocol/protocol.h"
#include "search/control.h"
#include "search/history.h"
#include "search/node.h"
#include "search/picker.h"
#include "search/report.h"
#include "search/root.h"
#include "search/search.h"
#include "search/threads.h"
#include "search/tt.h"
#include "search/types.h"

// The input poll of scout would read the test's standard input; with the last
// poll this close to the end of the counter's range it never comes due.
inline void disable_input_poll() { poll_nodes = ~uint64_t(0) - 16384; }

// Hash, PVHash, PawnHash, QuietHistory, the killers and the evaluation caches of
// the records below the root: everything a search reads besides the position.
inline void reset_search_tables() {
    new_game();  // Hash cleared, QuietHistory set to 1, start position
    std::memset(static_cast<void*>(PVHash), 0, sizeof PVHash);
    std::memset(PawnHash, 0, sizeof PawnHash);
    std::memset(PositionStack + 1, 0, sizeof(PositionRecord) * (StackSize - 1));
    disable_input_poll();
    node_count = 0;
}

// Runs a position command ("position startpos moves e2e4 ...").
inline void run_position_command(const std::string& command) {
    std::snprintf(input_line, InputLineSize, "%s", command.c_str());
    execute_command(input_line);
}

// Runs one command line in-process as the command loop would; returns its output.
inline std::string command(const std::string& line) {
    std::strncpy(input_line, line.c_str(), InputLineSize - 1);
    input_line[InputLineSize - 1] = 0;
    testing::internal::CaptureStdout();
    execute_command(input_line);
    return testing::internal::GetCapturedStdout();
}

// A run of reversible plies from fen in which no position comes twice: each
// ply the first move in generator order that captures nothing, reaches a new
// position and leaves the side to move a legal reply.  The moves as text, each
// after a space ("" when the run cannot go on that long); the board is left
// at fen.
inline std::string fresh_quiet_moves(const char* fen, int plies) {
    if (setup_position(fen) != nullptr) return "";
    std::vector<uint64_t> seen = {current_record->key};
    std::string moves;
    for (int ply = 0; ply < plies; ply++) {
        Move legal[LegalListSize];
        const int n = gen_legal(legal);
        bool played = false;
        for (int i = 0; i < n && !played; i++) {
            if (Board.square[move_to(legal[i])] != 0) continue;
            do_move(legal[i]);
            Move replies[LegalListSize];
            const bool fresh = std::find(seen.begin(), seen.end(), current_record->key) == seen.end();
            if (fresh && gen_legal(replies) > 0) {
                seen.push_back(current_record->key);
                char text[8];
                move_to_text(legal[i], text);
                moves += std::string(" ") + text;
                played = true;
            } else {
                undo_move(legal[i]);
            }
        }
        if (!played) {
            moves.clear();
            break;
        }
    }
    setup_position(fen);
    return moves;
}

// A clean slate and then the position; false if the FEN was refused.
inline bool prepare_search(const char* fen) {
    reset_search_tables();
    return setup_position(fen) == nullptr;
}

// The move in coordinate notation, read in the current position.
inline int move_of(const char* text) { return move_from_text(text); }

inline std::string move_text(int move) {
    char buffer[8];
    move_to_text(move, buffer);
    return buffer;
}

// What a searcher must give back unchanged: the board, the stack pointer, the
// game's key history up to the current position.
struct SearchStateSnapshot {
    BoardState board;
    PositionRecord* record;
    int32_t count;
    std::vector<uint64_t> keys;
};

inline SearchStateSnapshot take_snapshot() {
    SearchStateSnapshot s;
    std::memcpy(&s.board, &Board, sizeof Board);
    s.record = current_record;
    s.count = history_count;
    s.keys.assign(KeyHistory, KeyHistory + history_count + 1);
    return s;
}

inline void expect_unchanged(const SearchStateSnapshot& s) {
    EXPECT_EQ(std::memcmp(&s.board, &Board, sizeof Board), 0) << "the board was not restored";
    EXPECT_EQ(s.record, current_record);
    EXPECT_EQ(s.count, history_count);
    if (s.count == history_count) {
        EXPECT_EQ(std::memcmp(s.keys.data(), KeyHistory, s.keys.size() * sizeof(uint64_t)), 0)
            << "KeyHistory up to the current position was changed";
    }
}
