// The node trace: one line per entry into and return from every searcher,
// so that two searches can be compared node by node with diff or cmp.
#include "search/trace.h"

#include "board/board.h"
#include "search/types.h"

#ifdef BRISEL_TRACE

#include <cinttypes>
#include <cstdio>

namespace {

char flags_text[16];
char move_text[2][8];
int move_slot;

// Coordinate notation: the two squares and a promotion letter.
void write_move(int move, char* text) {
    const int from = move_from(move), to = move_to(move);
    text[0] = static_cast<char>('a' + file_of(from));
    text[1] = static_cast<char>('1' + rank_of(from));
    text[2] = static_cast<char>('a' + file_of(to));
    text[3] = static_cast<char>('1' + rank_of(to));
    int n = 4;
    if (is_promotion(move)) {
        const int kind = move & 0xE000;
        text[n++] = kind == MovePromoQueen ? 'q' : kind == MovePromoRook ? 'r' : kind == MovePromoKnight ? 'n' : 'b';
    }
    text[n] = 0;
}

}  // namespace

const char* trace_flags(int flags) {
    std::snprintf(flags_text, sizeof flags_text, "%x", static_cast<unsigned>(flags & ~FlagsMoveMask));
    return flags_text;
}

const char* trace_move(int move) {
    char* text = move_text[move_slot ^= 1];
    if (move == 0) {
        text[0] = '0', text[1] = '0', text[2] = '0', text[3] = '0', text[4] = 0;
    } else {
        write_move(move, text);
    }
    return text;
}

void trace_enter(const char* name, int depth, int alpha, int beta, const char* flags) {
    std::fprintf(stderr, "> %s %d %d %d %d %s %" PRIu64 "\n", name, stack_index(), depth, alpha, beta, flags,
                 node_count);
}

int trace_leave(const char* name, int value) {
    std::fprintf(stderr, "< %s %d %d %s\n", name, stack_index(), value, trace_move(current_record->move));
    return value;
}

#endif
