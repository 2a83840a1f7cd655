// Search output: info lines with score text and principal variation, and the
// final report with the best move and the move to ponder on.
#include <cinttypes>
#include <cstdio>
#include <cstring>

#include "board/board.h"
#include "movegen/movegen.h"
#include "protocol/protocol.h"
#include "search/search.h"

char pv_text[PVTextSize];
char aux_text[16];
char pending_info[64];
uint64_t search_root_key;
int search_root_valid;

namespace {

// "cp N" or "mate N" for a score; a mate is counted in moves.
const char* score_kind(int s, int* number) {
    if (s > 30000) {
        *number = (32761 - s) / 2;
        return "mate ";
    }
    if (s < -30000) {
        *number = -((s + 32761) / 2);
        return "mate ";
    }
    *number = s;
    return "cp ";
}

// The moves of PVLine up to its first empty entry, separated by spaces.
void pv_line_text() {
    char* out = pv_text;
    for (int i = 0; i < 64 && PVLine[i]; i++) {
        if (i) *out++ = ' ';
        move_to_text(PVLine[i], out);
        out += std::strlen(out);
    }
    *out = 0;
}

// Whether best_move was found for the position now at the root and can be
// played there.
bool best_move_fits() {
    if (!search_root_valid || PositionStack[0].key != search_root_key) return false;
    Move legal[LegalListSize];
    const int n = gen_legal(legal);
    for (int i = 0; i < n; i++)
        if (legal[i] == best_move) return true;
    return false;
}

}  // namespace

void print_info(int depth, int beta, int score) {
    int seldepth = 0;
    for (int i = 1; i < LastStackIndex && PositionStack[i].key != 0; i++) seldepth++;
    pv_capacity = 64;
    pv_count = 0;
    walk_pv();
    // A deeper bound of the root without a move can outlive the root search's
    // own store, and the walk then finds nothing: the line still names the
    // move the search found, as a "pv" without moves is no line at all.
    if (PVLine[0] == 0 && best_move != 0) {
        PVLine[0] = static_cast<uint16_t>(best_move);
        PVLine[1] = 0;
    }
    pv_line_text();
    int number;
    const char* kind = score_kind(score, &number);
    std::printf("info depth %d seldepth %d score %s%d%s nodes %" PRId64 " pv %s\n", depth, seldepth, kind, number,
                score >= beta ? " lowerbound" : "", static_cast<int64_t>(nodes), pv_text);
    std::fflush(stdout);
}

void print_multipv(int depth, int current_index) {
    for (int i = 0; i < multipv && i < MultiPVListSize && MultiPVList[i] != 0; i++) {
        const int m = MultiPVList[i] & 0xFFFF;
        const int s = static_cast<int16_t>(MultiPVList[i] >> 16);
        std::memset(PVLine, 0, sizeof PVLine);
        pv_capacity = 63;
        pv_count = 0;
        do_move(m);
        walk_pv();
        undo_move(m);
        for (int j = pv_count; j >= 0; j--) PVLine[j + 1] = PVLine[j];
        PVLine[0] = static_cast<uint16_t>(m);
        pv_line_text();
        int number;
        const char* kind = score_kind(s, &number);
        std::printf("info multipv %d depth %d score %s%d nodes %" PRId64 " pv %s\n", i + 1,
                    i <= current_index ? depth : depth - 1, kind, number, static_cast<int64_t>(nodes), pv_text);
        std::fflush(stdout);
    }
}

void report_best_move() {
    std::printf("info nodes %" PRId64 "\n", static_cast<int64_t>(nodes));
    std::fflush(stdout);
    current = PositionStack;
    if (best_move == 0) {
        // The last search found no legal move in this very position.
        if (search_root_valid && PositionStack[0].key == search_root_key) {
            std::printf("bestmove 0000\n");
            std::fflush(stdout);
        }
        return;
    }
    if (!best_move_fits()) return;

    do_move(best_move);
    pv_capacity = 1;
    pv_count = 0;
    walk_pv();
    int ponder = PVLine[0];
    if (ponder != 0 && !is_legal(ponder)) ponder = 0;
    undo_move(best_move);

    move_to_text(best_move, pv_text);
    if (ponder != 0) {
        move_to_text(ponder, aux_text);
        std::printf("bestmove %s ponder %s\n", pv_text, aux_text);
    } else {
        std::printf("bestmove %s\n", pv_text);
    }
    std::fflush(stdout);
}
