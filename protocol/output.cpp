// Search output: the lines a search started by go prints through its hooks
// (depth, current move, principal variations, the report with the best move
// and the move to ponder on), in coordinate notation.
#include <cinttypes>
#include <cstdio>
#include <cstring>

#include "board/board.h"
#include "protocol/protocol.h"
#include "search/search.h"

char pv_text[PVTextSize];
char aux_text[16];
char pending_info[64];

namespace {

// "cp N" or "mate N" for a score; a mate is counted in moves.
const char* score_kind(int s, int* number) {
    if (score_is_mate(s)) {
        *number = score_mate_moves(s);
        return "mate ";
    }
    *number = s;
    return "cp ";
}

// The moves of a 0-terminated line, at most 64, separated by spaces.
void pv_line_text(const uint16_t* pv) {
    char* out = pv_text;
    for (int i = 0; i < 64 && pv[i]; i++) {
        if (i) *out++ = ' ';
        move_to_text(pv[i], out);
        out += std::strlen(out);
    }
    *out = 0;
}

void print_depth(int depth) {
    std::printf("info depth %d\n", depth);
    std::fflush(stdout);
}

// Kept for the poll, which shows the latest one after the first seconds.
void prepare_current_move(int move, int place) {
    char text[8];
    move_to_text(move, text);
    std::snprintf(pending_info, sizeof pending_info, "info currmove %s currmovenumber %d\n", text, place);
}

void print_line(const SearchLine& line) {
    pv_line_text(line.pv);
    int number;
    const char* kind = score_kind(line.score, &number);
    const int64_t nodes = static_cast<int64_t>(line.nodes);
    const int64_t nps = nodes * 1000 / (line.time > 0 ? line.time : 1);
    // The tablebase hits once a table was probed, after hashfull as the
    // interfaces know it from other engines.
    char tbhits[32] = "";
    if (line.tbhits) std::snprintf(tbhits, sizeof tbhits, " tbhits %" PRIu64, line.tbhits);
    if (line.multipv)
        std::printf("info multipv %d depth %d score %s%d nodes %" PRId64 " nps %" PRId64
                    " hashfull %d%s time %d pv %s\n",
                    line.multipv, line.depth, kind, number, nodes, nps, line.hashfull, tbhits, line.time, pv_text);
    else
        std::printf("info depth %d seldepth %d score %s%d%s nodes %" PRId64 " nps %" PRId64
                    " hashfull %d%s time %d pv %s\n",
                    line.depth, line.seldepth, kind, number,
                    line.bound == BoundLower   ? " lowerbound"
                    : line.bound == BoundUpper ? " upperbound"
                                               : "",
                    nodes, nps, line.hashfull, tbhits, line.time, pv_text);
    std::fflush(stdout);
}

void print_best_move(int move, int ponder, uint64_t nodes) {
    if (debug_mode)
        for (int t = 0; t < search_threads(); t++) {
            const ThreadFigures f = thread_figures(t);
            std::printf("info string thread %d iterations %d nodes %" PRId64 "\n", t, f.iterations,
                        static_cast<int64_t>(f.nodes));
        }
    std::printf("info nodes %" PRId64 "\n", static_cast<int64_t>(nodes));
    if (move == 0) {
        std::printf("bestmove 0000\n");
    } else {
        move_to_text(move, pv_text);
        if (ponder != 0) {
            move_to_text(ponder, aux_text);
            std::printf("bestmove %s ponder %s\n", pv_text, aux_text);
        } else {
            std::printf("bestmove %s\n", pv_text);
        }
    }
    std::fflush(stdout);
}

}  // namespace

const SearchHooks UciHooks = {print_depth, prepare_current_move, print_line, print_best_move, poll_commands};
