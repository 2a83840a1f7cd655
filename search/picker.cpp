// The staged move picker: captures split in place into good and bad by the
// exchange test, killers, quiet moves by history, the deferred bad captures;
// evasions; and for futile nodes the captures of chosen targets and checks.
// The lists live in the node's record, the state in the node's picker.
#include "search/picker.h"

#include "board/board.h"
#include "movegen/movegen.h"
#include "search/history.h"

namespace {

// A killer is tried before the quiet moves only when it is a plain quiet move
// (castling allowed) that fits the position.
bool killer_usable(int killer) { return killer != 0 && is_quiet(killer) && is_pseudo_legal(killer); }

}  // namespace

int next_move(MovePicker& p) {
    PositionRecord* const r = current_record;
    int m;
    switch (p.stage) {
        case StageGenCaptures: {
            // Bad captures gather at the front, good ones stay behind them.
            const int count = static_cast<int>(gen_captures(Board.bb[r->turn ^ 1], r->moves) - r->moves);
            int front = 0, back = count - 1;
            while (front <= back) {
                if (see_not_losing(entry_move(r->moves[back]))) {
                    back--;
                } else {
                    const uint32_t t = r->moves[front];
                    r->moves[front] = r->moves[back];
                    r->moves[back] = t;
                    front++;
                }
            }
            p.quiets = p.next = r->moves + front;
            p.stage = StageGoodCaptures;
        }
            [[fallthrough]];
        case StageGoodCaptures:
            if ((m = pick_best(p.next))) return m;
            p.stage = StageKiller1;
            [[fallthrough]];
        case StageKiller1:
            p.stage = StageKiller2;
            if (killer_usable(r->killer[0])) return r->killer[0];
            [[fallthrough]];
        case StageKiller2:
            p.stage = StageGenQuiets;
            if (killer_usable(r->killer[1])) return r->killer[1];
            [[fallthrough]];
        case StageGenQuiets:
            // The quiet moves overwrite the good captures, all handed out.
            gen_quiets(p.quiets, QuietHistory);
            p.next = p.quiets;
            p.stage = StageQuiets;
            [[fallthrough]];
        case StageQuiets:
            while ((m = pick_best(p.next)))
                if (m != r->killer[0] && m != r->killer[1]) return m;
            p.stage = StageBadInit;
            [[fallthrough]];
        case StageBadInit:
            *p.quiets = 0;
            p.next = r->moves;
            p.stage = StageBadCaptures;
            [[fallthrough]];
        case StageBadCaptures: return pick_best(p.next);

        case StageGenEvasions:
            gen_evasions(r->moves);
            p.next = r->moves;
            p.stage = StageEvasions;
            [[fallthrough]];
        case StageEvasions: return pick_best(p.next);

        case StageGenTargets:
            gen_captures(p.targets, r->moves);
            p.next = r->moves;
            p.stage = StageTargets;
            [[fallthrough]];
        case StageTargets:
            if ((m = pick_best(p.next))) return m;
            p.stage = StageGenChecks;
            [[fallthrough]];
        case StageGenChecks:
            gen_checks(Board.bb[r->turn ^ 1] ^ p.targets, r->moves);
            p.next = r->moves;
            p.stage = StageChecks;
            [[fallthrough]];
        case StageChecks: return pick_best(p.next);
        default: return 0;
    }
}
