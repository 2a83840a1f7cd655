// Syzygy endgame tablebases over the Fathom probing library: the tables of a
// path (counted here, opened by the library), the ranking of the root moves
// by the tables, and the win/draw/loss probe of the search nodes.
//
// The library keeps one set of tables for the process.  It is compiled with
// its thread support, so that any number of search threads may probe at
// once; the tables are changed only while no search runs.  Its tb_free
// leaves the library unusable (a later tb_init works on freed memory), so it
// is never called: a new path goes straight to tb_init, which lets go of the
// old tables first, and the empty path closes them; tb_init("") leaves the
// library's own TB_LARGEST as it was, so the count of the tables in use is
// kept here.
#include "search/tablebase.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>

#include "board/board.h"
#include "movegen/movegen.h"
#include "platform/platform.h"
#include "search/draw.h"
#include "search/history.h"
#include "search/node.h"
#include "search/search.h"
#include "search/tt.h"
#include "search/types.h"

#ifdef BRISEL_TABLEBASES
#include "tbprobe.h"
#endif

TablebaseSettings tablebase_settings = {DefaultProbeDepth, DefaultProbeLimit, true};
int tablebase_probe_pieces;

namespace {

// A table names its material side by side, the stronger side first, each
// side's pieces in the order of PieceLetters after its king: "KQRvKP".
constexpr char PieceLetters[] = "QRBNP";
constexpr int PieceKinds = 5;
constexpr int MaxTablePieces = 7;
constexpr int MaxSidePieces = MaxTablePieces - 2;  // besides the two kings
// The folders of a path are separated as the library separates them.
#ifdef _WIN32
constexpr char PathSeparator = ';';
#else
constexpr char PathSeparator = ':';
#endif
constexpr int PathLimit = 4096;  // longest folder name tried

// The library's ranks of the root moves: a win within the fifty-move rule
// ranks WinRank, one spoilt by it WinRank less the plies to its zeroing move
// (the fifty-move counter included); a draw 0; losses the negatives.
constexpr int WinRank = 1000;
// A win spoilt by the rule (or a loss saved by it) shows a score of a few
// centipawns, the more the nearer its zeroing move: the rank above
// CursedScoreBase, halved (at least CursedScoreMin).
constexpr int CursedScoreBase = WinRank - 2 * FiftyMovePlies;
constexpr int CursedScoreMin = 1;
// A bound of the tables goes into Hash this much deeper than the node: it
// holds at any depth, but only as long as the fifty-move counter is low.
constexpr int BoundDepthBonus = 6 * OnePly;
constexpr int MaxStoredDepth = 255;

TablebaseFiles in_use = {0, 0, 0};
// The settings of the current search, as it began (the options may change
// while its threads probe).
int probe_depth;  // half plies
bool probe_rule50;
std::atomic<uint64_t> hits{0};

// The root as the tables ranked it for the current search.
struct RootRanking {
    bool ranked;
    int count;
    uint16_t moves[LegalListSize];  // the moves of the best rank
    int score;                      // the verdict as reported
};
RootRanking root_ranking;

// The verdict the root moves of a rank show.
int rank_score(int rank, bool rule50) {
    const int win_bound = rule50 ? WinRank - FiftyMovePlies : 1;
    const int magnitude = rank < 0 ? -rank : rank;
    int score = 0;
    if (magnitude >= win_bound)
        score = TbWinValue;
    else if (magnitude > 0)
        score = std::max(CursedScoreMin, (magnitude - CursedScoreBase) / 2);
    return rank < 0 ? -score : score;
}

bool among_searchmoves(const SearchLimits& limits, int move) {
    if (limits.searchmove_count == 0) return true;
    for (int i = 0; i < limits.searchmove_count; i++)
        if (limits.searchmoves[i] == move) return true;
    return false;
}

// --- the tables of a path ----------------------------------------------------

bool file_exists(const char* name) {
    if (std::FILE* f = std::fopen(name, "rb")) {
        std::fclose(f);
        return true;
    }
    return false;
}

// The folders of a path, one at a time.
struct FolderList {
    const char* next;
};

bool next_folder(FolderList& list, char* folder, int cap) {
    while (*list.next == PathSeparator) list.next++;
    if (!*list.next) return false;
    int n = 0;
    for (; *list.next && *list.next != PathSeparator; list.next++)
        if (n < cap - 1) folder[n++] = *list.next;
    folder[n] = 0;
    return true;
}

// Every side of at most MaxSidePieces pieces besides its king, as the names
// write them (QRBNP order).
struct SideList {
    int count;
    char sides[256][MaxSidePieces + 1];
};

void add_sides(SideList& list, char* side, int length, int want, int from_kind) {
    if (length == want) {
        side[length] = 0;
        std::memcpy(list.sides[list.count++], side, MaxSidePieces + 1);
        return;
    }
    for (int k = from_kind; k < PieceKinds; k++) {
        side[length] = PieceLetters[k];
        add_sides(list, side, length + 1, want, k);
    }
}

// Every material a table may hold, under both of its names ("KQvKR" and
// "KRvKQ": a table has one of them), built once.
constexpr int MaxMaterials = 2048;
struct MaterialList {
    int count;
    char names[MaxMaterials][2][2 * MaxTablePieces + 2];
    int pieces[MaxMaterials];
};

const MaterialList& materials() {
    static MaterialList list;
    if (list.count) return list;
    static SideList sides;
    char side[MaxSidePieces + 1];
    for (int n = 0; n <= MaxSidePieces; n++) add_sides(sides, side, 0, n, 0);
    for (int a = 0; a < sides.count; a++) {
        for (int b = 0; b <= a; b++) {
            const int pieces = 2 + static_cast<int>(std::strlen(sides.sides[a]) + std::strlen(sides.sides[b]));
            if (pieces > MaxTablePieces || pieces == 2) continue;
            std::snprintf(list.names[list.count][0], sizeof list.names[0][0], "K%svK%s", sides.sides[a],
                          sides.sides[b]);
            std::snprintf(list.names[list.count][1], sizeof list.names[0][1], "K%svK%s", sides.sides[b],
                          sides.sides[a]);
            list.pieces[list.count++] = pieces;
        }
    }
    return list;
}

struct TableCount {
    int wdl[MaxTablePieces + 1];  // by piece count
    int dtz[MaxTablePieces + 1];
};

// The folders of a path that exist, as the library is to get them: joined
// by the separator, without empty names.  (The library's own splitting
// reads past the end of a path that ends in a separator.)
constexpr int MaxPathFolders = 64;
struct FolderSet {
    int count;
    char names[MaxPathFolders][PathLimit];
    char joined[MaxPathFolders * (PathLimit + 1)];
};
FolderSet folder_set;

// The existing folders of a path into folder_set; false (with the reason)
// for a path the library is not to get: more than MaxPathFolders folders,
// which it would search for every table, or a folder name of PathLimit
// characters or more.
bool read_folders(const char* path, const char** refusal) {
    FolderSet& set = folder_set;
    set.count = 0;
    set.joined[0] = 0;
    int given = 0;
    FolderList walk = {path};
    char folder[PathLimit + 1];
    while (next_folder(walk, folder, sizeof folder)) {
        if (++given > MaxPathFolders) return *refusal = "more than 64 folders", false;
        if (std::strlen(folder) >= PathLimit) return *refusal = "a folder name of 4096 characters or more", false;
        if (!is_folder(folder)) continue;
        std::strcpy(set.names[set.count++], folder);
        char* end = set.joined + std::strlen(set.joined);
        if (set.count > 1) *end++ = PathSeparator;
        std::strcpy(end, folder);
    }
    return true;
}

// Counts the tables in the folders of folder_set by trying every
// material's names in each, as the library looks for them: a table counts
// once, and its DTZ table may lie in any folder.
TableCount count_tables() {
    const MaterialList& list = materials();
    static char file[PathLimit + 32];
    TableCount count = {};
    const auto held = [&](const char* name, const char* suffix) {
        for (int f = 0; f < folder_set.count; f++) {
            const int length = std::snprintf(file, sizeof file, "%s/%s%s", folder_set.names[f], name, suffix);
            if (length < static_cast<int>(sizeof file) && file_exists(file)) return true;
        }
        return false;
    };
    for (int m = 0; m < list.count; m++) {
        for (int order = 0; order < 2; order++) {
            if (!held(list.names[m][order], ".rtbw")) continue;
            count.wdl[list.pieces[m]]++;
            if (held(list.names[m][order], ".rtbz")) count.dtz[list.pieces[m]]++;
            break;
        }
    }
    return count;
}

TablebaseFiles files_up_to(const TableCount& count, int largest) {
    TablebaseFiles files = {0, 0, 0};
    for (int n = 0; n <= MaxTablePieces && n <= largest; n++) {
        files.wdl += count.wdl[n];
        files.dtz += count.dtz[n];
        if (count.wdl[n]) files.largest = n;
    }
    return files;
}

// --- the library ---------------------------------------------------------------

#ifdef BRISEL_TABLEBASES

// Since the last capture or pawn move a position has occurred twice (the
// library ranks the wins of such a root by their distance alone, so that
// the game makes progress).
bool root_has_repeated() {
    const int oldest = std::max(0, history_count - current_record->fifty);
    for (int i = history_count; i - 4 >= oldest; i--)
        for (int j = i - 4; j >= oldest; j -= 2)
            if (KeyHistory[j] == KeyHistory[i]) return true;
    return false;
}

// The kind of piece a promotion makes, as the library numbers them
// (1 queen, 2 rook, 3 bishop, 4 knight; 0 for no promotion).
int promotion_code(int move) {
    if (!is_promotion(move)) return 0;
    switch (move & 0xE000) {
        case MovePromoQueen: return 1;
        case MovePromoRook: return 2;
        case MovePromoKnight: return 4;
        default: return 3;  // a bishop, on either colour
    }
}

// The position in the library's terms.
struct LibraryPosition {
    uint64_t white, black, kings, queens, rooks, bishops, knights, pawns;
    unsigned ep;
    bool white_to_move;
};

LibraryPosition library_position() {
    const Bitboard* bb = Board.bb;
    LibraryPosition p;
    p.white = bb[White];
    p.black = bb[Black];
    p.kings = bb[WhiteKing] | bb[BlackKing];
    p.queens = bb[WhiteQueen] | bb[BlackQueen];
    p.rooks = bb[WhiteRook] | bb[BlackRook];
    p.bishops = bb[WhiteLightBishop] | bb[BlackLightBishop] | bb[WhiteDarkBishop] | bb[BlackDarkBishop];
    p.knights = bb[WhiteKnight] | bb[BlackKnight];
    p.pawns = bb[WhitePawn] | bb[BlackPawn];
    p.ep = current_record->ep_square;
    p.white_to_move = current_record->turn == White;
    return p;
}

int library_largest(const char* path) {
    tb_init(path);
    return static_cast<int>(TB_LARGEST);
}

void library_close() { tb_init(""); }

// TB_LOSS .. TB_WIN as -2 .. 2, or 3 when the probe failed.
constexpr int ProbeFailed = 3;

int library_wdl() {
    const LibraryPosition p = library_position();
    const unsigned wdl = tb_probe_wdl(p.white, p.black, p.kings, p.queens, p.rooks, p.bishops, p.knights, p.pawns, 0, 0,
                                      p.ep, p.white_to_move);
    return wdl == TB_RESULT_FAILED ? ProbeFailed : static_cast<int>(wdl) - TB_DRAW;
}

bool library_root_verdict(int* wdl, int* dtz) {
    const LibraryPosition p = library_position();
    const unsigned r = tb_probe_root(p.white, p.black, p.kings, p.queens, p.rooks, p.bishops, p.knights, p.pawns,
                                     current_record->fifty, 0, p.ep, p.white_to_move, nullptr);
    if (r == TB_RESULT_FAILED) return false;
    if (r == TB_RESULT_CHECKMATE) {
        // The library marks a mated side with its own code; the side to move has lost.
        *wdl = -2;
        *dtz = 0;
    } else {
        *wdl = static_cast<int>(TB_GET_WDL(r)) - TB_DRAW;
        *dtz = static_cast<int>(TB_GET_DTZ(r));
    }
    return true;
}

// The root moves with their ranks, by DTZ (or with no DTZ table by WDL);
// the count ranked, 0 when the tables cannot rank the root.
struct RankedMove {
    int move;
    int rank;
};

int library_rank_root(RankedMove* out, bool* by_dtz) {
    static TbRootMoves ranked;  // large: not on the stack
    const LibraryPosition p = library_position();
    const bool rule50 = probe_rule50;
    *by_dtz =
        tb_probe_root_dtz(p.white, p.black, p.kings, p.queens, p.rooks, p.bishops, p.knights, p.pawns,
                          current_record->fifty, 0, p.ep, p.white_to_move, root_has_repeated(), rule50, &ranked) != 0;
    if (!*by_dtz && !tb_probe_root_wdl(p.white, p.black, p.kings, p.queens, p.rooks, p.bishops, p.knights, p.pawns,
                                       current_record->fifty, 0, p.ep, p.white_to_move, rule50, &ranked))
        return 0;
    Move legal[LegalListSize];
    const int legal_count = gen_legal(legal);
    int n = 0;
    for (unsigned i = 0; i < ranked.size; i++) {
        const TbMove m = ranked.moves[i].move;
        for (int k = 0; k < legal_count; k++) {
            const int ours = legal[k];
            if (move_from(ours) == static_cast<int>(TB_MOVE_FROM(m)) &&
                move_to(ours) == static_cast<int>(TB_MOVE_TO(m)) &&
                promotion_code(ours) == static_cast<int>(TB_MOVE_PROMOTES(m))) {
                out[n++] = {ours, ranked.moves[i].tbRank};
                break;
            }
        }
    }
    // Every legal move must be ranked, or the ranking is not to be trusted.
    return n == legal_count ? n : 0;
}

#else

constexpr int ProbeFailed = 3;
int library_largest(const char*) { return 0; }
void library_close() {}
int library_wdl() { return ProbeFailed; }
bool library_root_verdict(int*, int*) { return false; }
struct RankedMove {
    int move;
    int rank;
};
int library_rank_root(RankedMove*, bool*) { return 0; }

#endif

// The moves the root search generates (build_root_list): in check, the
// evasion generator's, which leave out an en-passant capture that
// interposes against a slider.
struct RootMoves {
    uint32_t list[MoveListSize];
    uint32_t* end;
};
RootMoves root_generated;

bool root_generates(int move) {
    for (const uint32_t* p = root_generated.list; p < root_generated.end; p++)
        if (entry_move(*p) == move) return true;
    return false;
}

bool position_covered(int pieces_limit) {
    return current_record->castle_flags == 0 && popcount(occupancy()) <= pieces_limit;
}

}  // namespace

#ifdef BRISEL_TABLEBASES
// The library's error messages (compiled in place of perror): dropped.  It
// calls this after every unmapping of a table that succeeded, and a failure
// to map one ends in its own message.
extern "C" void tablebase_library_error(const char*) {}
#endif

bool tablebases_in_build() {
#ifdef BRISEL_TABLEBASES
    return true;
#else
    return false;
#endif
}

TablebasePath open_tablebases(const char* path) {
    TablebasePath result = {TablebasesClosed, {0, 0, 0}, nullptr};
    if (!*path || !std::strcmp(path, "<empty>")) {
        if (in_use.wdl) library_close();
        in_use = {0, 0, 0};
        return result;
    }
    if (!read_folders(path, &result.refusal)) {
        result.outcome = TablebasesRefused;
        return result;
    }
    const TableCount count = count_tables();
    result.found = files_up_to(count, MaxTablePieces);
    if (result.found.wdl == 0) {
        result.outcome = TablebasesNotFound;
        return result;
    }
    // The library may take fewer pieces than the files hold (at most five
    // in a 32-bit build).
    const int largest = library_largest(folder_set.joined);
    in_use = largest ? files_up_to(count, largest) : TablebaseFiles{0, 0, 0};
    result.outcome = TablebasesOpened;
    result.found = in_use;
    return result;
}

TablebaseFiles tablebases_in_use() { return in_use; }

TablebaseVerdict probe_tablebases() {
    TablebaseVerdict v = {false, 0, 0, false, 0};
    if (in_use.largest == 0 || !position_covered(in_use.largest)) return v;
    v.found = library_root_verdict(&v.wdl, &v.dtz);
    if (current_record->fifty == 0) {
        const int wdl = library_wdl();
        v.search_found = wdl != ProbeFailed;
        v.search_wdl = v.search_found ? wdl : 0;
    }
    return v;
}

void start_tablebase_search(const SearchLimits& limits) {
    hits.store(0, std::memory_order_relaxed);
    root_ranking.ranked = false;
    root_ranking.count = 0;
    const int limit = std::min(tablebase_settings.probe_limit, in_use.largest);
    tablebase_probe_pieces = limit;
    probe_depth = plies(tablebase_settings.probe_depth);
    probe_rule50 = tablebase_settings.rule50;
    if (limit == 0 || !position_covered(limit)) return;

    // The root: the moves of the best rank among those the search may play.
    static RankedMove ranked[LegalListSize];
    bool by_dtz = false;
    const int n = library_rank_root(ranked, &by_dtz);
    hits.fetch_add(static_cast<uint64_t>(n), std::memory_order_relaxed);
    root_generated.end =
        side_in_check()
            ? gen_evasions(root_generated.list)
            : gen_quiets(gen_captures(Board.bb[current_record->turn ^ 1], root_generated.list), QuietHistory);
    const auto searchable = [&](int move) { return among_searchmoves(limits, move) && root_generates(move); };
    int best = -WinRank - 1;
    for (int i = 0; i < n; i++)
        if (searchable(ranked[i].move)) best = std::max(best, ranked[i].rank);
    if (best < -WinRank) return;
    for (int i = 0; i < n; i++)
        if (searchable(ranked[i].move) && ranked[i].rank == best)
            root_ranking.moves[root_ranking.count++] = static_cast<uint16_t>(ranked[i].move);
    root_ranking.ranked = true;
    root_ranking.score = rank_score(best, probe_rule50);
    // With the distances the ranking alone keeps the result, and the search
    // among the moves that keep it needs no probe (every such move would
    // score alike); without them, a win still wants the probes to find its
    // way to the next table.
    if (by_dtz || best <= 0) tablebase_probe_pieces = 0;
}

void end_tablebase_probes() {
    tablebase_probe_pieces = 0;
    root_ranking.ranked = false;
    hits.store(0, std::memory_order_relaxed);
}

bool tablebase_keeps_root_move(int move) {
    if (!root_ranking.ranked) return true;
    for (int i = 0; i < root_ranking.count; i++)
        if (root_ranking.moves[i] == move) return true;
    return false;
}

void tablebase_root_score(int* score, ScoreBound* bound) {
    if (!root_ranking.ranked || *score > MateScore || *score < -MateScore) return;
    *score = root_ranking.score;
    *bound = BoundExact;
}

uint64_t tablebase_hits() { return hits.load(std::memory_order_relaxed); }

bool tablebase_cuts(int& alpha, int& beta, int depth, int* result) {
    const PositionRecord* const r = current_record;
    if (depth < probe_depth || r->fifty != 0 || !position_covered(tablebase_probe_pieces)) return false;
    const int wdl = library_wdl();
    if (wdl == ProbeFailed) return false;
    hits.fetch_add(1, std::memory_order_relaxed);

    // A win or a loss spoilt (saved) by the fifty-move rule is a draw when
    // the rule counts.
    const int ply = stack_index();
    const int stored_depth = std::min(depth + BoundDepthBonus, MaxStoredDepth);
    const int decisive = probe_rule50 ? 2 : 1;
    if (wdl >= decisive) {
        const int value = TbWinValue - ply;
        if (value < beta) {
            alpha = std::max(alpha, value);
            return false;
        }
        store_lower(0, value, stored_depth);
        *result = beta;
        return true;
    }
    if (wdl <= -decisive) {
        const int value = ply - TbWinValue;
        if (value > alpha) {
            beta = std::min(beta, value);
            return false;
        }
        store_upper(value, stored_depth);
        *result = alpha;
        return true;
    }
    store_lower(0, 0, stored_depth);
    store_upper(0, stored_depth);
    *result = 0 >= beta ? beta : 0 <= alpha ? alpha : 0;
    return true;
}
