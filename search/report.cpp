// What a search reports, through the hooks its caller supplied: the start of
// each root search, the root move being searched, principal variations
// rebuilt from the hash tables, and the best move with the move to ponder on.
// The walks of the principal variation write into Hash, so they run exactly
// when a line is reported; what is shown of a line ends where the game would
// end by rule.
#include "search/report.h"

#include <cstring>

#include "board/board.h"
#include "movegen/movegen.h"
#include "search/control.h"
#include "search/draw.h"
#include "search/root.h"
#include "search/tablebase.h"
#include "search/threads.h"
#include "search/tt.h"
#include "search/types.h"

namespace {

THREAD_LOCAL const SearchHooks* hooks;

// The first move of the last single line or first MultiPV line shown in this
// search; 0 before any.
int shown_move;

// The MultiPV lines of the latest update of the current iteration, kept until
// they are shown.
struct KeptLine {
    int depth;
    int score;
    uint16_t pv[PVLineSize + 1];
};
KeptLine kept[MultiPVListSize];
int kept_count;
bool kept_shown;

// Ends the line after the move that reaches a draw by the fifty-move rule or
// by repetition; the line is played from the root and taken back.
void cut_at_draw(uint16_t* pv) {
    const uint64_t counted = node_count;
    int made = 0;
    while (pv[made]) {
        do_move(pv[made]);
        made++;
        if (current_record->fifty >= FiftyMovePlies || is_draw_by_rule()) {
            pv[made] = 0;
            break;
        }
    }
    while (made > 0) {
        made--;
        undo_move(pv[made]);
    }
    node_count = counted;
}

void show(int multipv, int depth, int seldepth, int score, ScoreBound bound, uint64_t searched, uint16_t* pv) {
    cut_at_draw(pv);
    if (multipv <= 1) shown_move = pv[0];
    tablebase_root_score(&score, &bound);
    const SearchLine line = {multipv,         depth, seldepth,        score, bound, searched, search_elapsed_ms(),
                             hash_permille(), pv,    tablebase_hits()};
    hooks->line(line);
}

// The greatest ply reached: the records after the root with a key, up to the
// first without.
int selective_depth() {
    int seldepth = 0;
    for (int i = 1; i < LastStackIndex && PositionStack[i].key != 0; i++) seldepth++;
    return seldepth;
}

// The line of a root move: the move, then the variation the tables hold
// after it (write_back as walk_pv has it).
void root_move_line(int move, uint16_t* line, bool write_back) {
    std::memset(PVLine, 0, sizeof PVLine);
    pv_capacity = PVWalkMoves - 1;  // after the root move
    pv_count = 0;
    do_move(move);
    walk_pv(write_back);
    undo_move(move);
    line[0] = static_cast<uint16_t>(move);
    for (int j = 0; j <= pv_count; j++) line[j + 1] = PVLine[j];
}

// The line of the best move when the last one shown begins with another
// move (or none was shown): the move and the variation the tables hold after
// it, with the depth and score or bound it was found with.  The walk leaves
// the tables as they are.
void show_best_move_line(uint64_t searched) {
    static uint16_t line[PVLineSize + 1];
    const int best_move = root.best_move;
    const BestMoveNote& note = root.note;
    root_move_line(best_move, line, false);
    const bool known = note.move == best_move;
    const int depth = known && note.depth > 0 ? note.depth : 1;
    const int score = known ? note.score : PositionStack[0].score;
    const ScoreBound bound = known ? note.bound : BoundExact;
    show(root.lines > 1 ? 1 : 0, depth, selective_depth(), score, bound, searched, line);
}

}  // namespace

void use_hooks(const SearchHooks& h) { hooks = &h; }

void start_reports() {
    shown_move = 0;
    kept_count = 0;
    kept_shown = true;
    root.note = {0, 0, 0, BoundExact};
}

void report_poll() { hooks->poll(); }

void report_depth(int depth) { hooks->iteration(depth); }

void report_current_move(int move, int place) { hooks->current_move(move, place); }

void report_line(int depth, int beta, int score) {
    const int seldepth = selective_depth();
    const int best_move = root.best_move;
    if (control.limits->searchmove_count != 0 && best_move != 0) {
        // Only the moves of go searchmoves are searched, and the root's own
        // entries may still name another (an earlier search's best move):
        // the line begins with the move this search found.
        static uint16_t line[PVLineSize + 1];
        root_move_line(best_move, line, true);
        show(0, depth, seldepth, score, score >= beta ? BoundLower : BoundExact, total_nodes(), line);
        return;
    }
    pv_capacity = PVWalkMoves;
    pv_count = 0;
    walk_pv();
    // A deeper bound of the root without a move can outlive the root search's
    // own store, and the walk then finds nothing: the line still names the
    // move the search found, as a "pv" without moves is no line at all.
    if (PVLine[0] == 0 && best_move != 0) {
        PVLine[0] = static_cast<uint16_t>(best_move);
        PVLine[1] = 0;
    }
    show(0, depth, seldepth, score, score >= beta ? BoundLower : BoundExact, total_nodes(), PVLine);
}

void report_multipv(int depth, int current_index, bool show_now) {
    kept_count = 0;
    for (int i = 0; i < root.lines && i < MultiPVListSize && MultiPVList[i] != 0; i++) {
        KeptLine& k = kept[kept_count++];
        root_move_line(MultiPVList[i] & 0xFFFF, k.pv, true);
        // Lines after the one just searched keep the previous iteration's score.
        k.depth = i <= current_index ? depth : depth - 1;
        k.score = static_cast<int16_t>(MultiPVList[i] >> 16);
    }
    kept_shown = false;
    if (show_now) show_multipv_block();
}

void show_multipv_block() {
    if (kept_shown) return;
    kept_shown = true;
    const uint64_t searched = total_nodes();
    for (int i = 0; i < kept_count; i++) show(i + 1, kept[i].depth, 0, kept[i].score, BoundExact, searched, kept[i].pv);
}

void report_best_move() {
    const uint64_t searched = total_nodes();  // the moves made for the lines below are not counted
    keep_reported_nodes();
    current_record = PositionStack;
    const int best_move = root.best_move;
    int ponder = 0;
    if (best_move != 0) {
        if (shown_move != best_move) show_best_move_line(searched);
        do_move(best_move);
        pv_capacity = 1;  // the move to ponder on
        pv_count = 0;
        walk_pv();
        ponder = PVLine[0];
        if (ponder != 0 && !is_pseudo_legal(ponder)) ponder = 0;
        undo_move(best_move);
    }
    hooks->best_move(best_move, ponder, searched);
}

bool score_is_mate(int score) { return score > MateScore || score < -MateScore; }

int score_mate_moves(int score) { return score > 0 ? mate_moves(score) : -mate_moves(-score); }
