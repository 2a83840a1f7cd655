// The perft command: the legal move paths to a depth, one line per root move.
#include <cinttypes>
#include <cstdio>

#include "board/board.h"
#include "movegen/movegen.h"
#include "protocol/protocol.h"

namespace {

// Splits the count at the root: each legal move is made, the paths below it are counted one ply
// shallower, and the move is taken back before its subtotal is printed and added. The position
// therefore ends as it began.
constexpr int PerftMaxDepth = 16;  // the position stack holds 128 records

}  // namespace

void perft_command(const char* args) {
    const char* p = args;
    Token t;
    int64_t value;
    if (!next_token(p, t) || !parse_integer(t, &value)) {
        std::printf("info string perft needs a depth: perft <depth>, at most %d\n", PerftMaxDepth);
        std::fflush(stdout);
        return;
    }
    // Compared in 64 bits before the cast: a number saturated at 2^62 would narrow to 0.
    if (value > PerftMaxDepth) {
        std::printf("info string perft depth must be at most %d\n", PerftMaxDepth);
        std::fflush(stdout);
        return;
    }
    int depth = static_cast<int>(value);
#ifdef BRISEL_FUZZ
    if (depth > FuzzPerftDepth) depth = FuzzPerftDepth;
#endif

    uint64_t total = 0;
    // A depth below 1 counts the position itself as one path, so perft 0 prints no move line and a
    // total of 1.
    if (depth < 1) {
        total = 1;
    } else {
        Move list[LegalListSize];
        const int n = gen_legal(list);
        for (int i = 0; i < n; i++) {
            do_move(list[i]);
            const uint64_t count = perft(depth - 1);
            undo_move(list[i]);
            total += count;
            char text[8];
            move_to_text(list[i], text);
            std::printf("%s: %" PRIu64 "\n", text, count);
            std::fflush(stdout);
        }
    }
    std::printf("\nNodes searched: %" PRIu64 "\n", total);
    std::fflush(stdout);
}
