// Search subsystem: transposition tables, the staged move picker, quiescence,
// the zero-window and principal-variation searches, and the root search with
// MultiPV and iterative deepening.
#pragma once

#include <atomic>
#include <csetjmp>
#include <cstdint>

#include "board/board.h"
#include "eval/eval.h"
#include "movegen/movegen.h"

// ---------------------------------------------------------------------------
// Search conventions
// ---------------------------------------------------------------------------

// Depth is counted in half plies above the quiescence depth: a node of depth
// plies(n) searches n plies at full width before quiescence begins, and
// quiescence counts its own steps down from QuiescenceDepth to 1.  Depths
// between are reached by the half-ply extensions and reductions.
constexpr int OnePly = 2;
constexpr int QuiescenceDepth = 16;
constexpr int plies(int n) { return QuiescenceDepth + OnePly * n; }

// Scores, from the side to move's view.  A side mated at ply p scores
// p - MateValue, so that a mate in n moves from the root scores
// MateValue + 1 - 2n.  IllegalValue, beyond every score, answers a position
// whose side to move could take the king.  A score above MateScore (below
// -MateScore) is a mate; a window bound beyond MateBound is a mate bound.
constexpr int MateValue = 32760;
constexpr int IllegalValue = 32761;
constexpr int MateBound = 29999;
constexpr int MateScore = MateBound + 1;
// The moves to the mate of a winning mate score (above MateScore): 1 for a
// mate in one.
constexpr int mate_moves(int score) { return (MateValue + 1 - score) / 2; }
static_assert(mate_moves(MateValue - 1) == 1 && mate_moves(MateValue - 3) == 2,
              "a mate in n scores MateValue + 1 - 2n");

// The third argument of the zero-window searches: flag bits, and in its low
// 16 bits a move to try first (0 for none).  Calls pack it with
// flags_with_move and nodes unpack it with flags_move.
constexpr int ProbeHash = 0x10000;  // probe Hash for a cutoff and a better move
constexpr int CheckDraw = 0x20000;  // test mate distance, the fifty-move rule and repetition
constexpr int Evaluate = 0x40000;   // the node evaluates (else the caller has)
constexpr int NoNull = 0x80000;     // no null move (the move before was one)
constexpr int ChildFlags = ProbeHash | CheckDraw | Evaluate;
constexpr int NoFlags = 0;
constexpr int FlagsMoveMask = 0xFFFF;
constexpr int flags_with_move(int flags, int move) { return flags | move; }
constexpr int flags_move(int flags) { return flags & FlagsMoveMask; }
static_assert((ChildFlags & FlagsMoveMask) == 0 && (NoNull & FlagsMoveMask) == 0, "flag bits lie above the move");

// The margins and reductions that more than one searcher uses.
//
// Singular extension: the hash move is singular when every other move fails
// below its bound less SingularMargin, doubly so (a whole ply) below
// SingularDoubleMargin.
constexpr int SingularMargin = 15;
constexpr int SingularDoubleMargin = 30;
// A hash bound at most this much shallower than the node is deep enough for
// the singular test (and spares the zero-window node its internal deepening).
constexpr int HashDepthLag = 6 * OnePly;
// Material margins of the futile captures: a capture of a pawn cannot lift
// a static score this far below the bound, nor one of a minor piece or a rook
// the next ones (quiescence uses them as they are, the zero-window search
// grows them with the depth left).
constexpr int DropPawnsMargin = 250;
constexpr int DropMinorsMargin = 450;
constexpr int DropRooksMargin = 650;

// ---------------------------------------------------------------------------
// Transposition tables
// ---------------------------------------------------------------------------

// The fields of an entry of Hash: the check word (the low half of the key),
// the search that wrote it, the move, and a lower and an upper bound with
// their depths.
struct HashEntry {
    uint32_t check;
    uint32_t date;
    uint16_t move;
    int16_t low;
    int16_t high;
    uint8_t low_depth;
    uint8_t high_depth;
};

// The fields of an entry of PVHash: an exact score with its depth and move.
struct PvEntry {
    uint32_t check;
    uint32_t date;
    uint16_t depth;
    uint16_t move;
    int32_t value;
};

// Both tables are shared by every search thread and used without locks: an
// entry is two 64-bit words (four 32-bit words where the processor has no
// plain 64-bit accesses), each read and written as a relaxed atomic, so that
// no access is a data race.  The check word is stored folded with the words
// of the data (the date is left out: it only ranks entries for replacement),
// so that an entry read while another thread writes it, parts of two writes,
// matches no position; whatever a matching entry holds is of one write.  The
// moves read from them are tested before they are made.
//
// Word layout: [check ^ data ^ bounds][date][data][bounds], where data is the
// move and the lower bound of a Hash entry (the depth and move of a PVHash
// entry), bounds the upper bound and both depths (the value).
#if UINTPTR_MAX > 0xFFFFFFFFu
struct TableSlot {
    std::atomic<uint64_t> word[2];  // check and date; data and bounds
};
inline uint32_t slot_check(const TableSlot& s) {
    const uint64_t head = s.word[0].load(std::memory_order_relaxed), body = s.word[1].load(std::memory_order_relaxed);
    return static_cast<uint32_t>(head) ^ static_cast<uint32_t>(body) ^ static_cast<uint32_t>(body >> 32);
}
inline uint32_t slot_date(const TableSlot& s) {
    return static_cast<uint32_t>(s.word[0].load(std::memory_order_relaxed) >> 32);
}
inline void slot_load(const TableSlot& s, uint32_t* check, uint32_t* data, uint32_t* bounds) {
    const uint64_t head = s.word[0].load(std::memory_order_relaxed), body = s.word[1].load(std::memory_order_relaxed);
    *data = static_cast<uint32_t>(body);
    *bounds = static_cast<uint32_t>(body >> 32);
    *check = static_cast<uint32_t>(head) ^ *data ^ *bounds;
}
inline void slot_store(TableSlot& s, uint32_t check, uint32_t date, uint32_t data, uint32_t bounds) {
    s.word[0].store((check ^ data ^ bounds) | uint64_t(date) << 32, std::memory_order_relaxed);
    s.word[1].store(data | uint64_t(bounds) << 32, std::memory_order_relaxed);
}
inline void slot_store_date(TableSlot& s, uint32_t check, uint32_t date) {
    // The folded check is rewritten with the date; the data stays.
    const uint64_t body = s.word[1].load(std::memory_order_relaxed);
    const uint32_t folded = check ^ static_cast<uint32_t>(body) ^ static_cast<uint32_t>(body >> 32);
    s.word[0].store(folded | uint64_t(date) << 32, std::memory_order_relaxed);
}
#else
struct TableSlot {
    std::atomic<uint32_t> word[4];  // check, date, data, bounds
};
inline uint32_t slot_check(const TableSlot& s) {
    return s.word[0].load(std::memory_order_relaxed) ^ s.word[2].load(std::memory_order_relaxed) ^
           s.word[3].load(std::memory_order_relaxed);
}
inline uint32_t slot_date(const TableSlot& s) { return s.word[1].load(std::memory_order_relaxed); }
inline void slot_load(const TableSlot& s, uint32_t* check, uint32_t* data, uint32_t* bounds) {
    *data = s.word[2].load(std::memory_order_relaxed);
    *bounds = s.word[3].load(std::memory_order_relaxed);
    *check = s.word[0].load(std::memory_order_relaxed) ^ *data ^ *bounds;
}
inline void slot_store(TableSlot& s, uint32_t check, uint32_t date, uint32_t data, uint32_t bounds) {
    s.word[0].store(check ^ data ^ bounds, std::memory_order_relaxed);
    s.word[1].store(date, std::memory_order_relaxed);
    s.word[2].store(data, std::memory_order_relaxed);
    s.word[3].store(bounds, std::memory_order_relaxed);
}
inline void slot_store_date(TableSlot& s, uint32_t, uint32_t date) { s.word[1].store(date, std::memory_order_relaxed); }
#endif
static_assert(sizeof(TableSlot) == 16, "an entry takes 16 bytes");

struct HashSlot : TableSlot {};
struct PvSlot : TableSlot {};

// An entry as a probe needs it: everything but the date (left 0).
inline HashEntry probe_entry(const HashSlot& s) {
    uint32_t check, data, bounds;
    slot_load(s, &check, &data, &bounds);
    HashEntry e;
    e.check = check;
    e.date = 0;
    e.move = static_cast<uint16_t>(data);
    e.low = static_cast<int16_t>(data >> 16);
    e.high = static_cast<int16_t>(bounds);
    e.low_depth = static_cast<uint8_t>(bounds >> 16);
    e.high_depth = static_cast<uint8_t>(bounds >> 24);
    return e;
}

inline HashEntry read_entry(const HashSlot& s) {
    HashEntry e = probe_entry(s);
    e.date = slot_date(s);
    return e;
}

inline void write_entry(HashSlot& s, const HashEntry& e) {
    const uint32_t data = e.move | uint32_t(static_cast<uint16_t>(e.low)) << 16;
    const uint32_t bounds =
        uint32_t(static_cast<uint16_t>(e.high)) | uint32_t(e.low_depth) << 16 | uint32_t(e.high_depth) << 24;
    slot_store(s, e.check, e.date, data, bounds);
}

// A probe that decides a test refreshes the entry's date.
inline void write_date(HashSlot& s, uint32_t check, uint32_t date) { slot_store_date(s, check, date); }

inline PvEntry read_entry(const PvSlot& s) {
    uint32_t check, data, value;
    slot_load(s, &check, &data, &value);
    PvEntry e;
    e.check = check;
    e.date = slot_date(s);
    e.depth = static_cast<uint16_t>(data);
    e.move = static_cast<uint16_t>(data >> 16);
    e.value = static_cast<int32_t>(value);
    return e;
}

inline void write_entry(PvSlot& s, const PvEntry& e) {
    slot_store(s, e.check, e.date, e.depth | uint32_t(e.move) << 16, static_cast<uint32_t>(e.value));
}

constexpr int PVHashSize = 1048576;
constexpr uint32_t PVHashMask = PVHashSize - 1;
constexpr int DefaultHashMB = 64;
constexpr int MinHashMB = 4;
constexpr int MaxHashMB = 1024;

extern HashSlot* hash_block;
extern HashSlot* Hash;
extern int32_t hash_size;
extern int32_t hash_mask;
extern uint32_t hash_date;
extern PvSlot PVHash[PVHashSize + 3];
// Entries of a position in Hash (a bucket) and in PVHash (a window).
constexpr int HashBucketSize = 4;

// The walk of a principal variation writes at most PVWalkMoves moves into
// PVLine (one fewer after a root move placed in front of them); pv_capacity
// is the limit of the next walk.
constexpr int PVWalkMoves = 64;
constexpr int PVLineSize = PVWalkMoves + 1;
extern uint16_t PVLine[PVLineSize];
extern int pv_capacity;
extern int pv_count;

inline HashSlot* hash_bucket(uint64_t key) {
    return Hash + (static_cast<uint32_t>(key >> 32) & static_cast<uint32_t>(hash_mask));
}

inline PvSlot* pv_window(uint64_t key) { return PVHash + (static_cast<uint32_t>(key >> 32) & PVHashMask); }

// What a probe found for the node: the hash move with its lower bound and
// that bound's depth (0 = none).
struct HashHit {
    int move;
    int low_depth;
    int low;
};

// Cut probe of the zero-window searches: true when a stored bound decides the
// test, with the result (beta or beta - 1) in *cut; refresh writes the current
// date into the deciding entry.  Otherwise a better hash move goes into *hit
// and the node's move field.
bool cut_probe(int beta, int depth, bool refresh, int* cut, HashHit* hit);
// PV probe: the node's move field becomes the move of the matching entry with
// the greatest lower-bound depth above 0, or 0.
HashHit pv_probe();

void store_lower(int move, int value, int depth);
void store_upper(int value, int depth);
void store_pv(int move, int value, int depth);
// Appends the principal variation of the current position to PVLine, from
// both tables; write_back puts the PVHash entries it meets into Hash
// (search/pv_walk.cpp).
void walk_pv(bool write_back = true);
// Per mille of the first thousand Hash entries written in this search.
int hash_permille();

// Allocates the table at start-up or on a size change (megabytes, clamped to
// 4..1024 and rounded down to a power of two), zero-filled.  Should the
// memory not be there, smaller tables are tried: the size asked for (after
// clamping and rounding) and the size taken, 0 when not even the smallest
// could be had (then there is no table at all).
struct HashSize {
    int asked;
    int taken;
};
HashSize resize_hash(int megabytes);
void clear_hash();
void free_hash();

// ---------------------------------------------------------------------------
// Move picker
// ---------------------------------------------------------------------------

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

// ---------------------------------------------------------------------------
// Node trace (a build with BRISEL_TRACE writes a line to standard error at
// every entry into and return from a searcher; otherwise it compiles away)
// ---------------------------------------------------------------------------

#ifdef BRISEL_TRACE
// "> NAME PLY DEPTH ALPHA BETA FLAGS NODES"
void trace_enter(const char* name, int depth, int alpha, int beta, const char* flags);
// "< NAME PLY VALUE MOVE"; returns value.
int trace_leave(const char* name, int value);
// The flag bits of a zero-window searcher's third argument, in hexadecimal.
const char* trace_flags(int flags);
// A move in coordinate notation, "0000" for none.
const char* trace_move(int move);
#define TRACE_ENTER(name, depth, alpha, beta, flags) trace_enter(name, depth, alpha, beta, flags)
#define TRACE_LEAVE(name, value) trace_leave(name, value)
#else
#define TRACE_ENTER(name, depth, alpha, beta, flags) static_cast<void>(0)
#define TRACE_LEAVE(name, value) (value)
#endif

// ---------------------------------------------------------------------------
// Searchers
// ---------------------------------------------------------------------------

// The quiet-move history (search/history.cpp): cutoffs in the high byte,
// tries in the low one; both halve when the tries reach 255.  A cutoff adds
// HistoryCutoff to the move's entry, every quiet move tried before it
// HistoryTry.
extern THREAD_LOCAL uint16_t History[16][64];
constexpr int HistoryCutoff = 0x0101;
constexpr int HistoryTry = 1;
inline void history_add(uint16_t& entry, int amount) {
    if ((entry & 0xFF) == 255) entry = static_cast<uint16_t>((entry >> 1) & 0x7F7F);
    entry = static_cast<uint16_t>(entry + amount);
}
// Every entry 1: one try, no cutoff (a new game).
void reset_history(uint16_t (*history)[64]);

// The node count at the last poll of the tree (search/control.cpp).
extern THREAD_LOCAL uint64_t poll_nodes;

int q_search(int beta, int depth, int flags);
int q_evasion(int beta, int depth, int flags);
int pv_q_search(int alpha, int beta, int depth);

int scout(int beta, int depth, int flags);
int scout_evasion(int beta, int depth, int flags);
int exclude_search(int beta, int depth, int excluded);
// search/move_tests.cpp: 1 when the move gives check (directly or by
// discovery); 1 when it answers the threat, a capture on the threat's square,
// by moving the threatened piece away or by coming to defend its square.
int gives_check(int move);
int answers_threat(int move, Bitboard threat);

int pv_search(int alpha, int beta, int depth);
int pv_extension(int move);

// Shared by the searchers.
inline bool side_attacks_king() {
    return (current_record->att[current_record->turn] & Board.bb[(current_record->turn ^ 1) | 14]) != 0;
}
inline bool side_in_check() {
    return (current_record->att[current_record->turn ^ 1] & Board.bb[current_record->turn | 14]) != 0;
}
// The draws by rule (search/draw.cpp).  The search takes a position whose
// counter of reversible plies has passed FiftyMovePlies for a draw (so that a
// mate given on the hundredth ply still counts), and one that repeats a
// position within the counter; a shown line ends with the move that brings
// the counter to FiftyMovePlies or repeats.
constexpr int FiftyMovePlies = 100;
inline bool is_draw_by_rule() {
    const int fifty = current_record->fifty;
    if (fifty > FiftyMovePlies) return true;
    if (fifty >= 4) {
        const uint64_t key = current_record->key;
        for (int d = 4; d <= fifty && history_count - d >= 0; d += 2)
            if (KeyHistory[history_count - d] == key) return true;
    }
    return false;
}
// The repetition test of the principal-variation walk, narrower than the
// search's: only a counter above 4, and not the position exactly `counter`
// plies back.
bool line_repeats();

// Entry checks of a zero-window node: the ply limit always; mate distance,
// the fifty-move rule and repetition when CheckDraw is set.  True when they
// decide the node, with its value in *result.
inline bool zero_window_entry(int beta, int flags, int* result) {
    const int ply = stack_index();
    if (flags & CheckDraw) {
        if (ply - MateValue >= beta) return *result = beta, true;
        if (MateValue - ply < beta) return *result = beta - 1, true;
    }
    if (ply >= LastStackIndex) {
        evaluate();
        return *result = current_record->score, true;
    }
    if ((flags & CheckDraw) && is_draw_by_rule()) return *result = 0, true;
    return false;
}

// The two move loops of a zero-window node, whose only question is whether a
// move reaches beta.  `child` searches the position after the move and returns
// its value from this side's point of view.
//
// The hash move first: tried when it is legal here, forgotten otherwise.  A
// cutoff stores the lower bound (the node's move is already the hash move).
template <typename Child>
inline bool hash_move_cuts(int hash_move, int beta, int depth, Child child) {
    if (hash_move && is_legal(hash_move)) {
        do_move(hash_move);
        const int v = child();
        undo_move(hash_move);
        if (v < beta) return false;
        store_lower(hash_move, beta, depth);
        return true;
    }
    current_record->move = 0;
    return false;
}

// Then the quiescence picker's moves, passing over the hash move and the
// moves `skip` rejects; the first move that reaches beta is stored as the
// lower bound and becomes the node's move.
template <typename Skip, typename Child>
inline bool picker_cuts(ListPicker& picker, int hash_move, int beta, int depth, Skip skip, Child child) {
    for (;;) {
        const int m = next_move(picker);
        if (!m) return false;
        if (m == hash_move || skip(m)) continue;
        do_move(m);
        const int v = child();
        undo_move(m);
        if (v >= beta) {
            store_lower(m, beta, depth);
            current_record->move = static_cast<uint16_t>(m);
            return true;
        }
    }
}

inline bool skip_none(int) { return false; }

// The same for a node with a real window (always all of them).
inline bool pv_entry(int alpha, int beta, int* result) {
    const int ply = stack_index();
    if (ply - MateValue >= beta) return *result = beta, true;
    if (alpha >= MateValue - ply) return *result = alpha, true;
    if (ply >= LastStackIndex) {
        evaluate();
        return *result = current_record->score, true;
    }
    if (is_draw_by_rule()) return *result = 0, true;
    return false;
}

// ---------------------------------------------------------------------------
// Limits, control and reports of a search
// ---------------------------------------------------------------------------

// What the go command asks of one search.  Every limit given applies: the
// search ends at the first one reached.
struct SearchLimits {
    uint32_t start_time;                  // clock reading at the go command, ms
    int depth_limit;                      // iterations run while their internal depth is below it
    bool depth;                           // a depth was given: depth_limit is its bound
    bool clock;                           // the clock budgets below apply
    int soft_limit;                       // target time for the move, ms
    int hard_limit;                       // time after which the search is abandoned, ms
    bool fixed_time;                      // a fixed move time: only hard_limit applies, used in full
    uint64_t nodes;                       // the search ends once it has made this many moves; 0 = none
    int mate;                             // the search ends on a mate in this many moves or fewer; 0 = none
    bool infinite;                        // analysis: the report waits for stop, and no time test applies
    int multipv;                          // principal variations to report
    int searchmove_count;                 // 0: every root move
    uint16_t searchmoves[LegalListSize];  // else the root moves to search
};

// The internal depth bound of iterative deepening without a depth limit:
// 55 plies.
constexpr int DefaultDepthLimit = 128;

// What commands may change while the search runs (they arrive through the
// poll): set by the go command, read by the search between its moves.
extern SearchLimits search_limits;  // of the running (or the last) search
extern int search_stop;             // the running search must end
extern int search_untimed;          // no time test applies (analysis, pondering, no clock)
extern int search_pondering;        // pondering: limits reached wait for ponderhit
// MultiPV set during a search that waits for the interface (an analysis, a
// ponder search): the lines shown from the next iteration on, without a
// report.  multipv_request holds the count until that iteration takes it
// (0: none asked for).
void request_multipv(int lines);
extern int multipv_request;

// What a score of a line says: the value, or only a bound on it.
enum ScoreBound : int { BoundExact, BoundLower, BoundUpper };

// One line of a principal variation, as the search reports it.
struct SearchLine {
    int multipv;       // 0: the single-line form; else the line's place, 1 up
    int depth;         // plies
    int seldepth;      // single-line form only
    int score;         // the side to move's view
    ScoreBound bound;  // single-line form only
    uint64_t nodes;
    int time;            // ms since the go command
    int hashfull;        // per mille of Hash written in this search
    const uint16_t* pv;  // 0-terminated, from the root
};

// The calls a search makes to report and to read commands, supplied by its
// caller; each comes at the moment the search has something to say.
struct SearchHooks {
    void (*iteration)(int depth);                             // a root search of this depth starts
    void (*current_move)(int move, int place);                // a root move is about to be searched
    void (*line)(const SearchLine& line);                     // a principal variation or a bound
    void (*best_move)(int move, int ponder, uint64_t nodes);  // the report; move 0: no legal move
    void (*poll)();                                           // executes the waiting commands
};

// ---------------------------------------------------------------------------
// Root search and iterative deepening
// ---------------------------------------------------------------------------

constexpr int MultiPVListSize = 256;

extern THREAD_LOCAL int best_move;
extern THREAD_LOCAL int easy_move;
extern THREAD_LOCAL int best_stable;
extern THREAD_LOCAL int best_changed;
extern THREAD_LOCAL int score_dropped;
extern THREAD_LOCAL int last_depth;
extern THREAD_LOCAL int iteration_time;
extern THREAD_LOCAL jmp_buf search_jump;
extern THREAD_LOCAL PositionRecord RootBackup;
extern THREAD_LOCAL BoardState BoardBackup;
extern uint32_t MultiPVList[MultiPVListSize];

// Searches the current position within the limits, reporting through the
// hooks; returns when the search has ended.  It has printed its best move
// unless it waits for the interface (see report_waits).
void iterate(const SearchLimits& limits, const SearchHooks& hooks);
// True for a search without an end of its own (infinite, pondering, or
// deeper than it can go): it reports only when the interface asks, with stop
// or ponderhit.
bool search_waits_for_interface();
// The report of a search that ended without it (an infinite or pondering
// search that ran through all its depths, or a root without a legal move
// under analysis): given when the interface asks.  False when no report
// waits.
bool report_waiting_search();
// Forgets a waiting report without giving it (a reset of the whole engine).
void drop_waiting_report();
// The report of the last search: its best move and the move to ponder on.
void report_best_move();
uint32_t* build_root_list();
int search_root(int alpha, int beta, int depth);
int search_multipv(int depth);

// The polls of a running search (in_search 1 from the tree, 0 between
// iterations): the waiting commands, the node limit and the time tests.  Does
// not return when the search must end.
void poll_search(int in_search);
// True when the search abandoned last ended by a limit (nodes, time), false
// when a command ended it.
bool stopped_by_limit();
// The tree polls when the node counter has grown by more than this since the
// last poll: rarely, unless a node limit wants to be met closely.
constexpr uint64_t PollInterval = 16384;
constexpr uint64_t NodeLimitPollInterval = 256;
extern uint64_t poll_interval;
// The time the running (or the last) search has taken since its go command, ms.
int search_elapsed_ms();
// The time test that ponderhit makes with the time the search has used:
// true when the move should be played at once.
bool ponderhit_ends_search();
// The answer the previous search may already have given (root.cpp looks it
// up in PVHash): never for a search with a fixed move time or with
// searchmoves (the entry's move may be one that is left out), and only in
// the time test of previous_search_answers.
// forget_previous_search: there is no previous search to build on.
constexpr int NoLastDepth = 128;  // last_depth with no previous search
constexpr int PreviousAnswerDepthLag = 4 * OnePly;
bool previous_search_may_answer();
bool previous_search_answers(int stored_depth);
void forget_previous_search();

// The reports and polls of a search (search/report.cpp): the current hooks.
void use_hooks(const SearchHooks& hooks);
// A search starts: nothing reported yet.
void start_reports();
void report_poll();
void report_depth(int depth);
void report_current_move(int move, int place);
void report_line(int depth, int beta, int score);
// The MultiPV lines after a root move was searched; shown at once or kept
// for show_multipv_block at the end of the iteration.
void report_multipv(int depth, int current_index, bool show);
void show_multipv_block();

// What the search knows of the move it would play: the depth and the score
// (or the bound) it was found with, for the line that goes with the report
// when the last line shown starts with another move.
struct BestMoveNote {
    int move;
    int depth;
    int score;
    ScoreBound bound;
};
extern THREAD_LOCAL BestMoveNote best_note;
inline void note_best_move(int move, int depth, int score, ScoreBound bound) {
    best_note = {move, depth, score, bound};
}

// ---------------------------------------------------------------------------
// Search threads (search/threads.cpp)
// ---------------------------------------------------------------------------

constexpr int MaxThreads = 256;

// Sets the number of search threads (the main thread and its helpers), 1 to
// MaxThreads, while no search runs; false when the memory for all of them
// was not there (as many as it allowed are made).
bool set_search_threads(int threads);
int search_threads();
// Stops and ends the helpers (at the end of the program).
void end_search_threads();
// The helpers search the root the main thread has just set up, and stop
// when told; stop_helpers returns once every one has stopped.
void start_helpers();
void stop_helpers();
void helper_search(int index);  // a helper's root search (search/root.cpp)
bool is_helper_thread();
// A helper stops when told, or when all threads together have reached the
// node limit (not while pondering: from ponderhit on).
bool helpers_must_stop();
void helpers_keep_node_limit();  // at ponderhit
// The threads at each depth: a thread enters a depth as it starts an
// iteration and leaves it when done.  A helper about to start an iteration
// moves on past the depths another thread is searching, by at most
// HelperDepthSkip plies, so that the threads spread over the depths.
constexpr int HelperDepthSkip = 8;
void enter_depth(int depth);
void leave_depth(int depth);
int free_depth(int depth, int depth_limit);
// Each thread makes its node counter known at its polls; total_nodes adds
// this thread's own count to every other's as last made known.
void publish_nodes();
uint64_t total_nodes();
// A search starts: no thread has made a move or completed an iteration yet
// (the shortcuts that answer without the helpers report no count of the
// previous search's).
void clear_thread_counts();
// What each thread did in the search last reported, thread 0 the main thread
// and 1 up the helpers: the iterations it completed and the moves it made
// (the main thread's as the report counted them).  Each thread's own record,
// kept apart from total_nodes, so that the two can be checked against each
// other (debug on).
struct ThreadFigures {
    int iterations;
    uint64_t nodes;
};
ThreadFigures thread_figures(int thread);
// The report takes the main thread's count (search/report.cpp).
void keep_reported_nodes();
// The helpers' history (and pawn hashes) as a new game (Clear Hash) has them.
void clear_helper_tables(bool pawn_hashes);

// A new game: clears Hash and the search history and sets up the start
// position.
void new_game();
// Everything the search has learnt (both hash tables, the pawn hash, the
// history, the killers), as in a fresh engine; the position stays.
void clear_search_tables();
