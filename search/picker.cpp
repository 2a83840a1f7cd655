// The staged move picker: captures split in place into good and bad by the
// exchange test, killers, quiet moves by history, the deferred bad captures;
// evasions; and for futile nodes the captures of chosen targets and checks.
// All state lives in the node's record.
#include "board/board.h"
#include "movegen/movegen.h"
#include "search/search.h"

namespace {

// A killer is tried before the quiet moves only when it is a plain quiet move
// (castling allowed) that fits the position.
bool killer_usable(int killer) {
    return killer != 0 && !captures_piece(killer) && !is_en_passant(killer) && !is_promotion(killer) &&
           is_legal(killer);
}

}  // namespace

int next_move() {
    PositionRecord* const r = current_record;
    int m;
    switch (r->stage) {
        case StageGenCaptures: {
            // Bad captures gather at the front, good ones stay behind them.
            const int count = static_cast<int>(gen_captures(Board.bb[r->turn ^ 1], r->moves) - r->moves);
            int front = 0, back = count - 1;
            while (front <= back) {
                if (see(entry_move(r->moves[back]))) {
                    back--;
                } else {
                    const uint32_t t = r->moves[front];
                    r->moves[front] = r->moves[back];
                    r->moves[back] = t;
                    front++;
                }
            }
            r->picker_cur = r->picker_pos = r->moves + front;
            r->stage = StageGoodCaptures;
        }
            [[fallthrough]];
        case StageGoodCaptures:
            if ((m = pick_best(r->picker_pos))) return m;
            r->stage = StageKiller1;
            [[fallthrough]];
        case StageKiller1:
            r->stage = StageKiller2;
            if (killer_usable(r->killer[0])) return r->killer[0];
            [[fallthrough]];
        case StageKiller2:
            r->stage = StageGenQuiets;
            if (killer_usable(r->killer[1])) return r->killer[1];
            [[fallthrough]];
        case StageGenQuiets:
            gen_quiets(r->picker_cur);
            r->picker_pos = r->picker_cur;
            r->stage = StageQuiets;
            [[fallthrough]];
        case StageQuiets:
            while ((m = pick_best(r->picker_pos)))
                if (m != r->killer[0] && m != r->killer[1]) return m;
            r->stage = StageBadInit;
            [[fallthrough]];
        case StageBadInit:
            *r->picker_cur = 0;
            r->picker_pos = r->moves;
            r->stage = StageBadCaptures;
            [[fallthrough]];
        case StageBadCaptures:
            return pick_best(r->picker_pos);

        case StageGenEvasions:
            gen_evasions(r->moves);
            r->picker_pos = r->moves;
            r->stage = StageEvasions;
            [[fallthrough]];
        case StageEvasions:
            return pick_best(r->picker_pos);

        case StageGenTargets:
            gen_captures(r->capture_targets, r->moves);
            r->picker_pos = r->moves;
            r->stage = StageTargets;
            [[fallthrough]];
        case StageTargets:
            if ((m = pick_best(r->picker_pos))) return m;
            r->stage = StageGenChecks;
            [[fallthrough]];
        case StageGenChecks:
            gen_checks(Board.bb[r->turn ^ 1] ^ r->capture_targets, r->moves);
            r->picker_pos = r->moves;
            r->stage = StageChecks;
            [[fallthrough]];
        case StageChecks:
            return pick_best(r->picker_pos);
        default:
            return 0;
    }
}
