// The zero-window search: every node off the principal variation only has to
// tell whether its score reaches beta.  Internal iterative deepening,
// razoring and static pruning, the null move with its threat square, singular
// extension, futility mode, late-move pruning and reductions, and at a cutoff
// the killers and the quiet-move history.  The evasion node (in check) and
// the search without an excluded move (the singular test).
#include <algorithm>

#include "board/board.h"
#include "eval/eval.h"
#include "movegen/movegen.h"
#include "search/control.h"
#include "search/history.h"
#include "search/node.h"
#include "search/picker.h"
#include "search/tablebase.h"
#include "search/threads.h"
#include "search/trace.h"
#include "search/tt.h"
#include "search/types.h"

namespace {

// Internal iterative deepening: from four plies on, a node whose hash move
// is missing, shallow or below beta by IIDMargin first searches two plies
// less, at beta and (failing that) at beta - IIDMargin.
constexpr int IIDReduction = 4 * OnePly;
constexpr int IIDMargin = 15;
// Static pruning, razoring and futility, by the half plies left above
// quiescence: the margin of the first tier grows by 16 a half ply, those of
// the futile captures of pawns and of minor pieces by 32 and 48.
constexpr int FutilityMargin = 50;
constexpr int FutilityMarginPerHalfPly = 16;
constexpr int DropPawnsMarginPerHalfPly = 32;
constexpr int DropMinorsMarginPerHalfPly = 48;
// Null move: tried when the static score beats beta by NullMargin (or
// reaches it, from four plies on); the reply searches four plies less.
constexpr int NullMargin = 5;
constexpr int NullReduction = 4 * OnePly;
// The singular test searches half the node's depth above two plies less, at
// most seven plies less.
constexpr int SingularMaxReduction = 7 * OnePly;
// Late moves: the quiet moves after the first LateMoveStart may be pruned
// (below three plies, after more of them the deeper the node) or reduced
// (from three plies on, by the logarithm of their number, less near ten
// plies).
constexpr int LateMoveStart = 3;

// While helpers search, a node from this depth on leaves the late moves that
// another thread is searching until its other moves are done, up to
// MaxDeferredMoves of them.
constexpr int DeferMinDepth = plies(2);
constexpr int MaxDeferredMoves = 32;
struct DeferredMove {
    uint16_t move;
    uint8_t index;  // its place among the node's moves, for the reductions
    bool quiet;
    bool extension;
    bool check;
};

inline bool normal_bound(int beta) { return beta >= -MateBound && beta <= MateBound; }

inline bool touches(int move, Bitboard set) { return ((bit(move_from(move)) | bit(move_to(move))) & set) != 0; }

inline int floor_log2(int n) { return 31 - __builtin_clz(static_cast<unsigned>(n)); }

// The half plies a node has left above quiescence.
inline int above_quiescence(int depth) { return std::max(0, depth - QuiescenceDepth); }

inline int singular_depth(int depth) { return depth - std::min((depth - 4 * OnePly) / 2, SingularMaxReduction); }

// Quiet moves searched before late-move pruning starts.
inline int late_move_count(int depth) { return std::max(LateMoveStart, depth - QuiescenceDepth + OnePly); }

inline int late_move_reduction(int depth, int moves) {
    const int lg = floor_log2(moves);
    return depth <= plies(10) ? std::max(OnePly, std::min(plies(10) - depth, lg)) : lg;
}

// Any piece besides pawns and kings on the board.  The masked index of an
// unusual material count may lie beyond the table; such a position always
// has pieces.
inline bool has_pieces(int32_t material) {
    const int32_t index = material & MaterialIndexMask;
    if (index >= MaterialTableSize) return true;
    return material_phase(MaterialTable[index]) != 0;
}

inline int child_search(int beta, int depth, int flags) {
    return depth > QuiescenceDepth ? -scout(1 - beta, depth, flags) : -q_search(1 - beta, depth, flags);
}

// A cutoff: the bound goes into Hash; a quiet move becomes a killer and gets a
// cutoff in the history, and the quiet moves tried before it (from the
// picker, none for the hash move) get a try.
int fail_high(int move, int beta, int depth, MoveRange tried_before = {nullptr, nullptr}) {
    PositionRecord* const r = current_record;
    store_lower(move, beta, depth);
    r->move = static_cast<uint16_t>(move);
    if (move == 0 || !is_quiet(move)) return beta;
    update_killers(r, move);
    history_add(QuietHistory[Board.square[move_from(move)]][move_to(move)], HistoryCutoff);
    for (const uint32_t* p = tried_before.begin; p < tried_before.end; p++) {
        const int tried = entry_move(*p);
        if (tried == move) break;
        history_add(QuietHistory[Board.square[move_from(tried)]][move_to(tried)], HistoryTry);
    }
    return beta;
}

}  // namespace

// The steps of a zero-window node, in the order they run; pv_search's steps
// name these where they differ.
static int scout_node(int beta, int depth, int flags) {
    // Step 1. Input poll, every control.poll_interval moves.
    if (node_count > poll_nodes + control.poll_interval) {
        poll_nodes = node_count;
        poll_search(1);
    }

    // Step 2. Entry checks: the ply limit, mate distance, draws by rule.
    int result;
    if (zero_window_entry(beta, flags, &result)) return result;

    // Step 3. Hash probe: a stored bound may decide the node; otherwise it may
    // bring a better move than the caller's.  From four plies on the node
    // probes whatever the caller asked.
    PositionRecord* const r = current_record;
    HashHit hit;
    const bool probe = (flags & ProbeHash) || depth > plies(4);
    if (probe_decides(beta, depth, flags, probe, true, &hit, &result)) return result;

    // Step 4. Evaluation, and the position where the side to move could take
    // the king.
    if (flags & Evaluate) evaluate();
    const bool normal = normal_bound(beta);
    if (side_attacks_king()) return IllegalValue;

    // Then the tablebases, where the search probes them: the tables' win,
    // draw or loss may decide the node.
    if (tablebase_probe_pieces && tablebase_cuts(beta, depth, &result)) return result;

    int hash_move = hit.move, hash_depth = hit.low_depth, hash_value = hit.low;

    // Step 5. Internal iterative deepening, from four plies on: a hash move
    // from a search two plies shallower, at beta and (failing that, with a
    // normal bound) at beta - IIDMargin.
    if (depth > plies(4) && (hash_move == 0 || hash_depth < depth - HashDepthLag || hash_value < beta - IIDMargin)) {
        const int iid_depth = depth - IIDReduction;
        int v = scout(beta, iid_depth, flags_with_move(ProbeHash, hash_move));
        if (v >= beta) {
            hash_move = r->move;
            hash_value = beta;
            hash_depth = iid_depth;
        } else if (normal) {
            v = scout(beta - IIDMargin, iid_depth, flags_with_move(ProbeHash, hash_move));
            if (v >= beta - IIDMargin) {
                hash_move = r->move;
                hash_value = beta - IIDMargin;
                hash_depth = iid_depth;
            }
        }
    }

    // Step 6. In check: every evasion, at full depth (scout_evasion).
    if (side_in_check()) return scout_evasion(beta, depth, flags_with_move(NoFlags, hash_move));

    const int static_score = r->score;
    const int above = above_quiescence(depth);
    const int margin = FutilityMargin + FutilityMarginPerHalfPly * above;

    // Step 7. Razoring into quiescence at one ply, and static pruning up to
    // three.
    if (normal) {
        if (depth <= plies(1)) {
            if (static_score + margin < beta) return q_search(beta, plies(1), flags_with_move(ProbeHash, hash_move));
            if (static_score >= beta + margin) return beta;
        } else if (depth <= plies(3)) {
            if (static_score >= beta + 2 * margin) return beta;
        }
    }

    // Step 8. Null move: not with a mate-range beta, not twice in a row, not
    // when only pawns and kings are left.  The capture that refutes it names
    // the threat that step 12 will not prune the answers to.
    Bitboard threat = 0;
    if ((static_score > beta + NullMargin || ((static_score >= beta || hash_value >= beta) && depth > plies(4))) &&
        normal && !(flags & NoNull) && has_pieces(r->material)) {
        do_null();
        const int v = child_search(beta, depth - NullReduction, ProbeHash | Evaluate | NoNull);
        undo_null();
        if (v >= beta) {
            store_lower(0, beta, depth);
            return beta;
        }
        const int refutation = (r + 1)->move;
        if (refutation != 0 && captures_piece(refutation)) threat = bit(move_to(refutation));
    }

    // Extensions by half a ply for a move of or to a passed pawn, by one or two
    // halves for a singular hash move.
    const Bitboard passed = r->passed;
    const int hash_move_extension = touches(hash_move, passed) ? 1 : 0;

    // Step 9. Singular extension, from eight plies on, of a hash move whose
    // bound is deep enough (pv_search's step 6 from six plies on, its score
    // made exact first).
    int singular = 0;
    if (depth >= plies(8) && hash_move != 0 && hash_depth >= depth - HashDepthLag && is_pseudo_legal(hash_move) &&
        hash_value > -MateScore && normal)
        singular = singular_extension(hash_move, hash_value, singular_depth(depth), hash_move_extension > 0);

    // Step 10. The hash move, when it fits the position.
    int moves_searched = 0;
    if (hash_move != 0 && hash_move_fits(hash_move)) {
        const int child_depth = depth - OnePly + std::max(hash_move_extension, singular);
        do_move(hash_move);
        moves_searched = 1;
        const int v = child_search(beta, child_depth, ChildFlags);
        if (child_was_illegal(v)) moves_searched = 0;
        undo_move(hash_move);
        if (v >= beta) return fail_high(hash_move, beta, depth);
    }

    // Step 11. Futility: a node far below beta, up to six plies, searches only
    // captures and checks; the further below, the fewer captures.
    bool futile = false;
    Bitboard targets = 0;
    if (normal && depth <= plies(6) && static_score + margin < beta) {
        futile = true;
        const int e = r->turn ^ 1;
        targets = Board.bb[e];
        if (depth <= plies(3) && static_score + DropPawnsMargin + DropPawnsMarginPerHalfPly * above < beta) {
            targets &= ~Board.bb[e | WhitePawn];
            if (depth <= plies(1) && static_score + DropMinorsMargin + DropMinorsMarginPerHalfPly * above < beta)
                targets &=
                    ~(Board.bb[e | WhiteKnight] | Board.bb[e | WhiteLightBishop] | Board.bb[e | WhiteDarkBishop]);
        }
    }

    // Step 12. The other moves, in the picker's order.  While helpers search,
    // a late move that another thread is searching at this node waits until
    // the others are done.
    MovePicker picker = start_picker(futile ? PickFutility : PickMain, targets);
    const bool defer = search_shared && depth >= DeferMinDepth;
    DeferredMove deferred[MaxDeferredMoves];
    int deferred_count = 0;
    const auto search_move = [&](int m, int index, bool quiet, int extension, bool check) {
        // Late-move reduction of quiet moves, from three plies on; a reduced
        // move that reaches beta is searched again at the full depth, its
        // refutation first.
        const int full_depth = depth - OnePly;
        int child_depth = full_depth + extension;
        if (defer) mark_move_busy(r->key, m);
        do_move(m);
        if (depth >= plies(3) && quiet && !extension && !check && index > LateMoveStart)
            child_depth = full_depth - late_move_reduction(depth, index);
        int v = child_search(beta, child_depth, ChildFlags);
        if (v >= beta && child_depth < full_depth) {
            const int refutation = current_record->move;
            v = child_search(
                beta, full_depth,
                flags_with_move(CheckDraw | Evaluate | (full_depth > plies(4) ? ProbeHash : 0), refutation));
        }
        undo_move(m);
        if (defer) mark_move_done(r->key, m);
        return v;
    };
    for (int m; (m = next_move(picker));) {
        if (m == hash_move) continue;
        moves_searched++;
        const int extension = touches(m, passed) ? 1 : 0;
        const int check = gives_check(m);
        const bool quiet = picking_quiets(picker);

        // Late-move pruning of quiet moves, below three plies.
        if (depth <= plies(3) && moves_searched > late_move_count(depth) && quiet && !extension && !check &&
            !answers_threat(m, threat))
            continue;

        if (defer && moves_searched > 1 && deferred_count < MaxDeferredMoves && move_busy(r->key, m)) {
            deferred[deferred_count++] = {static_cast<uint16_t>(m), static_cast<uint8_t>(moves_searched), quiet,
                                          extension != 0, check != 0};
            continue;
        }
        const int v = search_move(m, moves_searched, quiet, extension, check);
        if (v >= beta) return fail_high(m, beta, depth, quiets_before_last(picker));
        if (child_was_illegal(v)) moves_searched--;
    }
    for (int i = 0; i < deferred_count; i++) {
        const DeferredMove& d = deferred[i];
        const int v = search_move(d.move, d.index, d.quiet, d.extension, d.check);
        if (v >= beta) return fail_high(d.move, beta, depth, d.quiet ? quiets_before_last(picker) : MoveRange{});
        if (child_was_illegal(v)) moves_searched--;
    }

    // Step 13. Store the upper bound.  A node without a legal move, not in
    // check, is a stalemate, worth 0.
    if (moves_searched > 0 || futile) {
        store_upper(beta - 1, depth);
        return beta - 1;
    }
    if (beta > 0) {
        store_upper(beta - 1, depth);
        return beta - 1;
    }
    return fail_high(0, beta, depth);
}

int scout(int beta, int depth, int flags) {
    TRACE_ENTER("scout", depth, beta - 1, beta, trace_flags(flags));
    return TRACE_LEAVE("scout", scout_node(beta, depth, flags));
}

// The zero-window node in check: scout's steps 2 to 4, then every evasion
// at full depth, the hash move first.
static int scout_evasion_node(int beta, int depth, int flags) {
    int result;
    if (zero_window_entry(beta, flags, &result)) return result;
    PositionRecord* const r = current_record;
    HashHit hit;
    if (probe_decides(beta, depth, flags, (flags & ProbeHash) != 0, true, &hit, &result)) return result;
    if (flags & Evaluate) compute_attacks();
    if (side_attacks_king()) return IllegalValue;

    // The check extends: children keep the full depth.
    const int h = r->move;
    const auto child = [=] { return child_search(beta, depth, ChildFlags); };
    if (hash_move_cuts(h, beta, depth, child)) return beta;
    ListPicker picker = start_evasion_picker();
    if (picker_cuts(picker, h, beta, depth, skip_none, child)) return beta;
    store_upper(beta - 1, depth);
    return beta - 1;
}

int scout_evasion(int beta, int depth, int flags) {
    TRACE_ENTER("scout_evasion", depth, beta - 1, beta, trace_flags(flags));
    return TRACE_LEAVE("scout_evasion", scout_evasion_node(beta, depth, flags));
}

static int exclude_search_node(int beta, int depth, int excluded) {
    MovePicker picker = start_picker(side_in_check() ? PickEvasions : PickMain);
    for (int m; (m = next_move(picker));) {
        if (m == excluded) continue;
        do_move(m);
        const int v = child_search(beta, depth, ChildFlags);
        undo_move(m);
        if (v >= beta) return beta;
    }
    return beta - 1;
}

int exclude_search(int beta, int depth, int excluded) {
    TRACE_ENTER("exclude_search", depth, beta - 1, beta, trace_move(excluded));
    return TRACE_LEAVE("exclude_search", exclude_search_node(beta, depth, excluded));
}

int singular_extension(int hash_move, int hash_value, int test_depth, bool extends) {
    const int bound = hash_value - SingularMargin, double_bound = hash_value - SingularDoubleMargin;
    if (extends) return exclude_search(double_bound, test_depth, hash_move) < double_bound ? 2 : 0;
    if (exclude_search(bound, test_depth, hash_move) >= bound) return 0;
    return exclude_search(double_bound, test_depth, hash_move) < double_bound ? 2 : 1;
}
