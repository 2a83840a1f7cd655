// The move pickers: the staged picker of the full-width nodes and the list
// picker of quiescence and the evasion nodes.
#pragma once

#include <cstdint>

#include "board/board.h"
#include "movegen/movegen.h"

// A picker hands out the moves of a node one at a time, best first within
// each stage, and 0 at the end.  A node starts it in a mode and asks for the
// next move; after a cutoff it asks for the quiet moves tried before it.  The
// picker's lists are the node's record's move list; its state is the picker
// object, which lives in the node's frame.
//
// MovePicker, staged (search/picker.cpp), for the full-width nodes.  Modes:
// the main search (captures that do not lose material, the killers, the
// quiet moves by history, the losing captures), evasions (every move out of
// check), and futility (the captures of chosen target pieces, then every
// checking move that is not such a capture).
//
// ListPicker, inline, for the nodes that hand out whole generated lists
// (quiescence and the evasion nodes): modes quiescence (the captures of
// chosen target pieces, then, when asked for, the checking moves that are
// not such captures) and evasions.  Inline, its state stays in registers:
// through the staged picker those nodes would cost 2% more instructions.
enum PickerMode : int { PickMain, PickEvasions, PickFutility };

enum Stage : int {
    StageGenCaptures = 0,
    StageGoodCaptures = 1,
    StageKiller1 = 2,
    StageKiller2 = 3,
    StageGenQuiets = 4,
    StageQuiets = 5,
    StageBadInit = 6,
    StageBadCaptures = 7,
    StageGenEvasions = 8,
    StageEvasions = 9,
    StageGenTargets = 10,
    StageTargets = 11,
    StageGenChecks = 12,
    StageChecks = 13,
};

struct MovePicker {
    int stage;         // the next stage to run (the stage of the move last handed out)
    uint32_t* quiets;  // main mode: where the bad captures end and the quiet moves start
    uint32_t* next;    // the entry to hand out next
    Bitboard targets;  // futility mode: the pieces whose captures come first
};

// The moves of a list entry range [begin, end).
struct MoveRange {
    const uint32_t* begin;
    const uint32_t* end;
};

// A picker for the current node; `targets` only in futility mode.
inline MovePicker start_picker(PickerMode mode, Bitboard targets = 0) {
    constexpr int FirstStage[] = {StageGenCaptures, StageGenEvasions, StageGenTargets};
    MovePicker p;
    p.stage = FirstStage[mode];
    p.targets = targets;
    return p;
}
int next_move(MovePicker& picker);
// The move last handed out is one of the quiet moves ordered by history (not
// a killer).
inline bool picking_quiets(const MovePicker& picker) { return picker.stage == StageQuiets; }
// The quiet moves handed out before the last one, when that one is a quiet
// move ordered by history; none otherwise.
inline MoveRange quiets_before_last(const MovePicker& picker) {
    if (!picking_quiets(picker)) return {nullptr, nullptr};
    return {picker.quiets, picker.next - 1};
}

// Selection used by every handing-out stage: swaps the greatest entry from
// *pos onward to *pos, advances pos and returns its move; 0 at the end.
inline int pick_best(uint32_t*& pos) {
    uint32_t* p = pos;
    if (*p == 0) return 0;
    for (uint32_t* q = p + 1; *q; q++)
        if (static_cast<int32_t>(*q) > static_cast<int32_t>(*p)) {
            const uint32_t t = *p;
            *p = *q;
            *q = t;
        }
    pos = p + 1;
    return entry_move(*p);
}

struct ListPicker {
    uint32_t* next;      // the entry to hand out next
    Bitboard targets;    // the pieces whose captures come first
    bool checks_follow;  // the checking moves come after the captures
    bool checks;         // handing out the checking moves
};
inline ListPicker start_quiescence_picker(Bitboard targets, bool checks) {
    PositionRecord* const r = current_record;
    gen_captures(targets, r->moves);
    return {r->moves, targets, checks, false};
}
inline ListPicker start_evasion_picker() {
    gen_evasions(current_record->moves);
    return {current_record->moves, 0, false, false};
}
inline int next_move(ListPicker& picker) {
    if (const int m = pick_best(picker.next)) return m;
    if (!picker.checks_follow) return 0;
    PositionRecord* const r = current_record;
    gen_checks(Board.bb[r->turn ^ 1] ^ picker.targets, r->moves);
    picker.next = r->moves;
    picker.checks_follow = false;
    picker.checks = true;
    return pick_best(picker.next);
}
// The move last handed out is a checking move.
inline bool picking_checks(const ListPicker& picker) { return picker.checks; }
