// The transposition tables: bound stores and replacement in Hash buckets,
// PVHash windows, the principal-variation walk and the table sizes.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "search_test_util.h"

// Readable entries in failure messages.
static bool operator==(const HashEntry& a, const HashEntry& b) {
    return a.check == b.check && a.date == b.date && a.move == b.move && a.low == b.low && a.high == b.high &&
           a.low_depth == b.low_depth && a.high_depth == b.high_depth;
}
static void PrintTo(const HashEntry& e, std::ostream* os) {
    *os << "{check " << e.check << ", date " << e.date << ", move " << e.move << ", low " << e.low << "@"
        << int(e.low_depth) << ", high " << e.high << "@" << int(e.high_depth) << "}";
}
static bool operator==(const PvEntry& a, const PvEntry& b) {
    return a.check == b.check && a.date == b.date && a.depth == b.depth && a.move == b.move && a.value == b.value;
}
static void PrintTo(const PvEntry& e, std::ostream* os) {
    *os << "{check " << e.check << ", date " << e.date << ", depth " << e.depth << ", move " << e.move << ", value "
        << e.value << "}";
}

namespace {

// Every position of these tables shares one bucket (and one PVHash window):
// the high half of the key is fixed, the low half names the position.
constexpr uint64_t BucketKeyHigh = 0x00012340ULL << 32;
constexpr uint32_t A = 0xA1, B = 0xB2, C = 0xC3, E = 0xE4, F = 0xF5, G = 0x96, H = 0x87;
constexpr uint16_t M1 = 0x0111, M2 = 0x0222, M3 = 0x0333, M4 = 0x0444;
constexpr uint32_t Now = 7;  // the date of the stores; older entries carry 5 or 6

struct Store {
    char kind;  // 'L' store_lower, 'U' store_upper
    uint32_t position;
    int move;
    int value;
    int depth;
};

struct BucketCase {
    const char* name;
    HashEntry before[4];
    std::vector<Store> stores;
    HashEntry after[4];
};

// {check, date, move, low, high, low_depth, high_depth}
const BucketCase BucketCases[] = {
    {"fresh table: the first slot, no upper bound", {}, {{'L', A, M1, 50, 20}}, {{A, Now, M1, 50, 0, 20, 0}}},
    {"fresh table, upper bound: the first slot, no lower bound and no move",
     {},
     {{'U', A, 0, -30, 22}},
     {{A, Now, 0, 0, -30, 0, 22}}},
    {"same depth, smaller lower bound: only the date changes",
     {{A, 6, M1, 50, 60, 20, 18}},
     {{'L', A, M2, 30, 20}},
     {{A, Now, M1, 50, 60, 20, 18}}},
    {"same depth, smaller lower bound: an upper bound below it is raised as well",
     {{A, 6, M1, 50, 10, 20, 18}},
     {{'L', A, M2, 30, 20}},
     {{A, Now, M1, 50, 30, 20, 18}}},
    {"same depth, greater lower bound: value and move replaced",
     {{A, 6, M1, 50, 60, 20, 18}},
     {{'L', A, M2, 55, 20}},
     {{A, Now, M2, 55, 60, 20, 18}}},
    {"same depth, greater lower bound without a move: the stored move stays",
     {{A, 6, M1, 50, 60, 20, 18}},
     {{'L', A, 0, 55, 20}},
     {{A, Now, M1, 55, 60, 20, 18}}},
    {"deeper lower bound above the upper bound of no greater depth raises it",
     {{A, 6, 0, 0, 10, 0, 20}},
     {{'L', A, M1, 40, 22}},
     {{A, Now, M1, 40, 40, 22, 20}}},
    {"lower bound above a deeper upper bound leaves that bound",
     {{A, 6, 0, 0, 10, 0, 24}},
     {{'L', A, M1, 40, 22}},
     {{A, Now, M1, 40, 10, 22, 24}}},
    {"shallower lower bound no better than the stored one: only the date",
     {{A, 6, M1, 50, 60, 24, 0}},
     {{'L', A, M2, 40, 20}},
     {{A, Now, M1, 50, 60, 24, 0}}},
    {"an entry of an older search goes first, however deep",
     {{B, 5, M1, 0, 0, 40, 0}, {C, Now, M2, 0, 0, 18, 0}, {E, Now, M3, 0, 0, 20, 0}, {F, Now, M4, 0, 0, 22, 0}},
     {{'L', G, M1, 10, 30}},
     {{G, Now, M1, 10, 0, 30, 0}, {C, Now, M2, 0, 0, 18, 0}, {E, Now, M3, 0, 0, 20, 0}, {F, Now, M4, 0, 0, 22, 0}}},
    {"all of this search: the shallowest by the greater of its two depths",
     {{B, Now, M1, 0, 0, 30, 0}, {C, Now, M2, 0, 0, 18, 40}, {E, Now, M3, 0, 0, 20, 0}, {F, Now, M4, 0, 0, 24, 0}},
     {{'L', G, M1, 10, 30}},
     {{B, Now, M1, 0, 0, 30, 0}, {C, Now, M2, 0, 0, 18, 40}, {G, Now, M1, 10, 0, 30, 0}, {F, Now, M4, 0, 0, 24, 0}}},
    {"equal priorities: the first of them is replaced",
     {{B, Now, M1, 0, 0, 20, 0}, {C, Now, M2, 0, 0, 20, 0}, {E, Now, M3, 0, 0, 20, 0}, {F, Now, M4, 0, 0, 20, 0}},
     {{'U', G, 0, 10, 30}},
     {{G, Now, 0, 0, 10, 0, 30}, {C, Now, M2, 0, 0, 20, 0}, {E, Now, M3, 0, 0, 20, 0}, {F, Now, M4, 0, 0, 20, 0}}},
    {"the oldest entry and then the shallowest one",
     {{B, Now, M1, 0, 0, 30, 0}, {C, 6, M2, 0, 0, 40, 0}, {E, Now, M3, 0, 0, 20, 0}, {F, Now, M4, 0, 0, 24, 0}},
     {{'L', G, M1, 10, 30}, {'U', H, 0, -10, 26}},
     {{B, Now, M1, 0, 0, 30, 0}, {G, Now, M1, 10, 0, 30, 0}, {H, Now, 0, 0, -10, 0, 26}, {F, Now, M4, 0, 0, 24, 0}}},
    {"lower bound under the stored low of an entry without lower bound: a second entry",
     {{A, 6, 0, 0, -50, 0, 20}},
     {{'L', A, M1, -80, 18}},
     {{A, Now, 0, 0, -50, 0, 20}, {A, Now, M1, -80, 0, 18, 0}}},
    {"store_upper takes a shallower bound into an entry without upper bound",
     {{A, 6, M1, 50, 0, 30, 0}},
     {{'U', A, 0, 80, 20}},
     {{A, Now, M1, 50, 80, 30, 20}}},
    {"upper bound below a lower bound of no greater depth lowers it",
     {{A, 6, M1, 50, 0, 20, 0}},
     {{'U', A, 0, 30, 22}},
     {{A, Now, M1, 30, 30, 20, 22}}},
    {"upper bound no better than a deeper stored one: only the date",
     {{A, 6, M1, 0, 20, 0, 30}},
     {{'U', A, 0, 40, 24}},
     {{A, Now, M1, 0, 20, 0, 30}}},
    {"the victim is the position's own entry: its upper bound and move stay",
     {{A, Now, M1, 100, 60, 20, 30}, {B, Now, M2, 0, 0, 40, 0}, {C, Now, M3, 0, 0, 40, 0}, {E, Now, M4, 0, 0, 40, 0}},
     {{'L', A, 0, 50, 24}},
     {{A, Now, M1, 50, 60, 24, 30}, {B, Now, M2, 0, 0, 40, 0}, {C, Now, M3, 0, 0, 40, 0}, {E, Now, M4, 0, 0, 40, 0}}},
    {"store_lower brings a later duplicate into line",
     {{A, 6, M1, 100, 0, 20, 0}, {A, 6, M2, 50, 0, 24, 0}},
     {{'L', A, M3, 110, 26}},
     {{A, Now, M3, 110, 110, 26, 0}, {A, 6, M2, 110, 110, 0, 0}}},
    {"store_upper brings a later duplicate into line",
     {{A, 6, 0, 0, -100, 0, 20}, {A, 6, 0, 0, -50, 0, 24}},
     {{'U', A, 0, -110, 26}},
     {{A, Now, 0, -110, -110, 0, 26}, {A, 6, 0, -110, -110, 0, 0}}},
    {"a lower and an upper bound of one position share its entry",
     {},
     {{'L', A, M1, 20, 22}, {'U', A, 0, 45, 24}},
     {{A, Now, M1, 20, 45, 22, 24}}},
    {"bounds below the lowest score are kept as the lowest score, not wrapped into winning ones",
     {{A, 6, M1, -32700, -50, 20, 18}},
     {{'U', A, 0, -32822, 22}, {'L', B, M2, -32821, 24}},
     {{A, Now, M1, -32761, -32761, 20, 22}, {B, Now, M2, -32761, 0, 24, 0}}},
};

struct PvCase {
    const char* name;
    PvEntry before[4];
    int move;
    int value;
    int depth;
    PvEntry after[4];
};

// {check, date, depth, move, value}
const PvCase PvCases[] = {
    {"fresh window: the first slot", {}, M1, 35, 24, {{A, Now, 24, M1, 35}}},
    {"deeper entry of the position: only the date", {{A, 5, 30, M1, 77}}, M2, 10, 20, {{A, Now, 30, M1, 77}}},
    {"entry of no greater depth: overwritten", {{A, 5, 20, M1, 77}}, M2, 10, 20, {{A, Now, 20, M2, 10}}},
    {"the position's entry is updated where it stands, older entries before it stay",
     {{B, 5, 18, M3, 1}, {A, 5, 18, M1, 77}},
     M2,
     -5,
     22,
     {{B, 5, 18, M3, 1}, {A, Now, 22, M2, -5}}},
    {"full window: the oldest entry goes",
     {{B, Now, 18, M1, 1}, {C, Now, 20, M2, 2}, {E, 6, 40, M3, 3}, {F, Now, 22, M4, 4}},
     M1,
     9,
     30,
     {{B, Now, 18, M1, 1}, {C, Now, 20, M2, 2}, {A, Now, 30, M1, 9}, {F, Now, 22, M4, 4}}},
    {"full window of this search: the shallowest goes, the first on ties",
     {{B, Now, 22, M1, 1}, {C, Now, 20, M2, 2}, {E, Now, 20, M3, 3}, {F, Now, 24, M4, 4}},
     0,
     -9,
     18,
     {{B, Now, 22, M1, 1}, {A, Now, 18, 0, -9}, {E, Now, 20, M3, 3}, {F, Now, 24, M4, 4}}},
};

class TranspositionTable : public testing::Test {
  protected:
    void SetUp() override {
        reset_search_tables();
        saved_date_ = hash_date;
    }
    void TearDown() override {
        hash_date = saved_date_;
        setup_position(StartFen);
    }
    static void use_position(uint32_t check) {
        current_record = PositionStack;
        current_record->key = BucketKeyHigh | check;
    }

  private:
    uint32_t saved_date_ = 0;
};

}  // namespace

TEST_F(TranspositionTable, Bound_Stores_Fill_And_Replace_Bucket_Entries_By_Age_And_Depth) {
    HashSlot* const bucket = hash_bucket(BucketKeyHigh);
    for (const BucketCase& c : BucketCases) {
        SCOPED_TRACE(c.name);
        for (int i = 0; i < 4; i++) write_entry(bucket[i], c.before[i]);
        hash_date = Now;
        for (const Store& s : c.stores) {
            use_position(s.position);
            if (s.kind == 'L')
                store_lower(s.move, s.value, s.depth);
            else
                store_upper(s.value, s.depth);
        }
        for (int i = 0; i < 4; i++) EXPECT_EQ(read_entry(bucket[i]), c.after[i]) << "slot " << i;
    }
}

TEST_F(TranspositionTable, Bucket_Starts_Are_Four_Aligned_Entries_Of_One_Cache_Line) {
    const size_t size = hash_size;
    EXPECT_EQ(reinterpret_cast<uintptr_t>(Hash) % 64, 0u);
    const uint64_t keys[] = {0, 0x0000000312345678ULL, 0xFFFFFFFF00000001ULL, 0x7FFFFFFDABCDEF01ULL};
    for (const int megabytes : {4, 5, 64, 100}) {
        SCOPED_TRACE(megabytes);
        resize_hash(megabytes);
        for (uint64_t key : keys) {
            const HashSlot* const b = hash_bucket(key);
            EXPECT_EQ((b - Hash) % 4, 0);
            EXPECT_LE(size_t(b - Hash), hash_size - 4);
            EXPECT_EQ(reinterpret_cast<uintptr_t>(b) % 64, 0u);
            // A power of two takes the key's high half, masked.
            if (hash_mask) {
                EXPECT_EQ(size_t(b - Hash), (key >> 32) & (hash_size - 4));
            }
        }
    }
    resize_hash(int(size / 65536));
}

TEST_F(TranspositionTable, Store_Pv_Fills_And_Replaces_Window_Entries_By_Age_And_Depth) {
    PvSlot* const window = pv_window(BucketKeyHigh);
    for (const PvCase& c : PvCases) {
        SCOPED_TRACE(c.name);
        for (int i = 0; i < 4; i++) write_entry(window[i], c.before[i]);
        hash_date = Now;
        use_position(A);
        store_pv(c.move, c.value, c.depth);
        for (int i = 0; i < 4; i++) EXPECT_EQ(read_entry(window[i]), c.after[i]) << "slot " << i;
    }
}

TEST_F(TranspositionTable, Pv_Window_Of_The_Last_Index_Stays_Inside_The_Table) {
    const PvSlot* const w = pv_window(0xFFFFF00000000000ULL | (uint64_t(PVHashMask) << 32));
    EXPECT_EQ(w - PVHash, PVHashSize - 1);
    EXPECT_LE(w + 4, PVHash + PVHashSize + 3);
}

namespace {

// Stores a lower bound with a move for each position along the line from the
// current one, so that the walk finds it again; the position is restored.
void store_line(const std::vector<const char*>& moves, int depth) {
    std::vector<int> played;
    for (const char* text : moves) {
        const int m = move_of(text);
        store_lower(m, 0, depth);
        do_move(m);
        played.push_back(m);
    }
    for (auto it = played.rbegin(); it != played.rend(); ++it) undo_move(*it);
}

std::vector<std::string> walk(int capacity) {
    std::memset(PVLine, 0xEE, sizeof PVLine);
    pv_capacity = capacity;
    pv_count = 0;
    walk_pv();
    std::vector<std::string> line;
    for (int i = 0; i < pv_count; i++) line.push_back(move_text(PVLine[i]));
    EXPECT_EQ(PVLine[pv_count], 0) << "the line is not terminated";
    return line;
}

}  // namespace

TEST_F(TranspositionTable, Walk_Pv_Writes_At_Most_Its_Capacity_Then_The_Terminating_Zero) {
    const struct {
        int capacity;
        std::vector<std::string> line;
    } rows[] = {
        {0, {}},
        {1, {"e2e4"}},
        {2, {"e2e4", "e7e5"}},
        {3, {"e2e4", "e7e5", "g1f3"}},
        {10, {"e2e4", "e7e5", "g1f3"}},  // the line ends where the tables know no move
    };
    store_line({"e2e4", "e7e5", "g1f3"}, 20);
    for (const auto& row : rows) {
        SCOPED_TRACE(row.capacity);
        const SearchStateSnapshot before = take_snapshot();
        EXPECT_EQ(walk(row.capacity), row.line);
        EXPECT_EQ(pv_count, static_cast<int>(row.line.size()));
        expect_unchanged(before);
    }
}

TEST_F(TranspositionTable, Walk_Pv_Ends_A_Repeating_Line_After_The_Repeating_Move) {
    // The tables hold a cycle of moves, the walk must stop it.  It looks 4,
    // 6, ... plies back only for distances below the fifty-move counter, so
    // with a counter of 0 at the root the first return to it is not yet
    // seen, the next repetition is.
    const char* const Knights = StartFen;                            // knights out and back: 4 plies
    const char* const Triangles = "4k3/8/8/8/8/8/8/R3K3 w - - 0 1";  // rook and king triangles: 6 plies
    const std::vector<const char*> four = {"g1f3", "g8f6", "f3g1", "f6g8"};
    const std::vector<const char*> six = {"a1a2", "e8d8", "a2a3", "d8d7", "a3a1", "d7e8"};
    const struct {
        const char* fen;
        const std::vector<const char*>& cycle;
        int root_fifty;
        std::vector<std::string> line;
    } rows[] = {
        {Knights, four, 0, {"g1f3", "g8f6", "f3g1", "f6g8", "g1f3"}},
        {Knights, four, 1, {"g1f3", "g8f6", "f3g1", "f6g8"}},
        {Knights, four, 30, {"g1f3", "g8f6", "f3g1", "f6g8"}},
        {Triangles, six, 0, {"a1a2", "e8d8", "a2a3", "d8d7", "a3a1", "d7e8", "a1a2"}},
        {Triangles, six, 1, {"a1a2", "e8d8", "a2a3", "d8d7", "a3a1", "d7e8"}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(row.fen) + ", fifty " + std::to_string(row.root_fifty));
        clear_hash();
        setup_position(row.fen);
        current_record->fifty = static_cast<uint8_t>(row.root_fifty);
        store_line(row.cycle, 20);
        EXPECT_EQ(walk(64), row.line);
    }
}

TEST_F(TranspositionTable, Walk_Pv_Restores_Exact_Pv_Scores_Into_Hash) {
    std::memset(static_cast<void*>(PVHash), 0, sizeof PVHash);
    clear_hash();
    hash_date = Now;
    const int e2e4 = move_of("e2e4");
    store_pv(e2e4, 35, 24);
    EXPECT_EQ(walk(8), std::vector<std::string>{"e2e4"});
    const HashEntry expected = {
        static_cast<uint32_t>(current_record->key), Now, static_cast<uint16_t>(e2e4), 35, 35, 24, 24};
    EXPECT_EQ(read_entry(*hash_bucket(current_record->key)), expected);
}

TEST_F(TranspositionTable, Walk_Pv_Prefers_The_Pv_Move_Unless_Hash_Knows_A_Deeper_Bound) {
    // Hash holds d2d4 with a lower bound at depth 30, PVHash e2e4 at the
    // depth of the row; the PVHash move wins from depth 30 on.
    const struct {
        int pv_depth;
        const char* first;
    } rows[] = {{24, "d2d4"}, {29, "d2d4"}, {30, "e2e4"}, {34, "e2e4"}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.pv_depth);
        std::memset(static_cast<void*>(PVHash), 0, sizeof PVHash);
        clear_hash();
        setup_position(StartFen);
        store_lower(move_of("d2d4"), 20, 30);
        store_pv(move_of("e2e4"), 35, row.pv_depth);
        EXPECT_EQ(walk(1), std::vector<std::string>{row.first});
    }
}

// A node with a window in a search with helpers: an exact score of PVHash or
// a bound of Hash beyond the window, from a search at least as deep, decides
// it; a shallower entry, a bound inside the window or a mate score does not.
TEST_F(TranspositionTable, Pv_Cut_Probe_Takes_Deep_Enough_Exact_Scores_And_Bounds_Beyond_The_Window) {
    const struct {
        const char* name;
        char kind;  // 'P' store_pv, 'L' store_lower, 'U' store_upper
        int value, stored_depth;
        int alpha, beta, depth;
        bool cut;
        int result;
    } rows[] = {
        {"an exact score inside the window", 'P', 35, 24, 20, 50, 24, true, 35},
        {"an exact score from a deeper search", 'P', 35, 30, 20, 50, 24, true, 35},
        {"an exact score below the window: alpha", 'P', 35, 24, 40, 60, 24, true, 40},
        {"an exact score above the window: beta", 'P', 35, 24, 0, 30, 24, true, 30},
        {"an exact score too shallow", 'P', 35, 22, 20, 50, 24, false, 0},
        {"an exact mate score", 'P', MateScore + 9, 30, 20, 50, 24, false, 0},
        {"a lower bound above the window: beta", 'L', 60, 24, 20, 50, 24, true, 50},
        {"a lower bound inside the window", 'L', 40, 24, 20, 50, 24, false, 0},
        {"a lower bound too shallow", 'L', 60, 22, 20, 50, 24, false, 0},
        {"a lower bound of a mate", 'L', MateScore + 9, 30, 20, 50, 24, false, 0},
        {"an upper bound below the window: alpha", 'U', 10, 24, 20, 50, 24, true, 20},
        {"an upper bound inside the window", 'U', 30, 24, 20, 50, 24, false, 0},
        {"an upper bound too shallow", 'U', 10, 20, 20, 50, 24, false, 0},
        {"an upper bound of being mated", 'U', -MateScore - 9, 30, 20, 50, 24, false, 0},
    };
    const int e2e4 = move_of("e2e4");
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        std::memset(static_cast<void*>(PVHash), 0, sizeof PVHash);
        clear_hash();
        setup_position(StartFen);
        if (row.kind == 'P') store_pv(e2e4, row.value, row.stored_depth);
        if (row.kind == 'L') store_lower(e2e4, row.value, row.stored_depth);
        if (row.kind == 'U') store_upper(row.value, row.stored_depth);
        current_record->move = 0;
        int result = 0;
        EXPECT_EQ(pv_cut_probe(row.alpha, row.beta, row.depth, &result), row.cut);
        if (!row.cut) continue;
        EXPECT_EQ(result, row.result);
        EXPECT_EQ(current_record->move, row.kind == 'U' ? 0 : e2e4) << "the entry's move";
    }
}

TEST_F(TranspositionTable, Walk_Pv_Skips_A_Stored_Move_That_Does_Not_Fit_The_Position) {
    clear_hash();
    store_lower(move_of("e2e5"), 0, 20);  // not a pawn move of this position
    EXPECT_TRUE(walk(8).empty());
    clear_hash();
    store_lower(move_of("e7e5"), 0, 20);  // a move of the side not to move
    EXPECT_TRUE(walk(8).empty());
}

TEST(TranspositionTableSize, Resize_Takes_Any_Number_Of_Megabytes_Within_The_Range) {
    const struct {
        int requested;
        int megabytes;
    } rows[] = {
        {3, 4},
        {4, 4},
        {5, 5},
        {100, 100},
        {64, 64},
        {-7, 4},
#if UINTPTR_MAX > 0xFFFFFFFFu
        {2000, 2000}
#else
        {2000, 1024}
#endif
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.requested);
        const HashSize size = resize_hash(row.requested);
        EXPECT_EQ(size.asked, row.megabytes);
        EXPECT_EQ(size.taken, row.megabytes);
        EXPECT_EQ(hash_size, size_t(row.megabytes) * 65536);
        EXPECT_EQ(hash_buckets * HashBucketSize, hash_size);
        // The mask only where it reaches every bucket: a power of two.
        const bool power_of_two = (row.megabytes & (row.megabytes - 1)) == 0;
        EXPECT_EQ(hash_mask, power_of_two ? hash_size - HashBucketSize : 0u);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(Hash) % 64, 0u);
        // The new table is zero from end to end.
        const HashEntry zero = {};
        EXPECT_EQ(read_entry(Hash[0]), zero);
        EXPECT_EQ(read_entry(Hash[hash_size - 1]), zero);
    }
    resize_hash(4);
    EXPECT_EQ(hash_size, size_t(4) * 65536);
}

namespace {

// Keys of distinct random positions, from a fixed seed.
uint64_t next_key(uint64_t& state) {
    uint64_t z = (state += 0x9E3779B97F4A7C15ULL);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
}

// Stores a lower bound for each of `count` random positions in this search.
void store_random_positions(size_t count, uint64_t seed) {
    current_record = PositionStack;
    for (size_t i = 0; i < count; i++) {
        current_record->key = next_key(seed);
        store_lower(0x0111, 10, 20);
    }
}

size_t entries_of_this_search() {
    size_t n = 0;
    for (size_t i = 0; i < hash_size; i++) n += slot_date(Hash[i]) == hash_date;
    return n;
}

}  // namespace

// Whatever its size, the table is used from end to end: stores of eight
// positions a bucket on average leave hardly an entry empty, and the share of
// entries written in this search that hashfull reports is the share the whole
// table holds.
TEST(TranspositionTableSize, Tables_Of_Every_Size_Fill_Every_Bucket_And_Hashfull_Counts_Them) {
    const uint32_t saved_date = hash_date;
    hash_date = 9;
    for (const int megabytes : {5, 8, 12, 24, 37}) {
        SCOPED_TRACE(std::to_string(megabytes) + " MB");
        resize_hash(megabytes);
        store_random_positions(hash_size / 2, uint64_t(megabytes));
        const size_t half = entries_of_this_search();
        EXPECT_NEAR(hash_permille(), 1000.0 * double(half) / double(hash_size), 50.0);
        store_random_positions(hash_size * 2 - hash_size / 2, uint64_t(megabytes) + 1000);
        const size_t full = entries_of_this_search();
        EXPECT_GT(double(full), 0.97 * double(hash_size));
        EXPECT_GE(hash_permille(), 950);
    }
    hash_date = saved_date;
    resize_hash(4);
    setup_position(StartFen);
}

// A table beyond the 32-bit range of offsets: bounds stored in its last
// buckets, more than 4 GB in, are where the keys' buckets are and are found
// again by the probes.  Both ways of indexing: a power of two (masked) and
// another size (scaled).
TEST(TranspositionTableSize, A_Table_Above_4_GB_Stores_And_Probes_Beyond_4_GB) {
#if UINTPTR_MAX <= 0xFFFFFFFFu
    GTEST_SKIP() << "a 32-bit address space has no room for a table above 4 GB";
#else
    const uint64_t physical = uint64_t(sysconf(_SC_PHYS_PAGES)) * uint64_t(sysconf(_SC_PAGESIZE));
    const uint32_t saved_date = hash_date;
    hash_date = 11;
    for (const int megabytes : {8192, 6000}) {
        SCOPED_TRACE(std::to_string(megabytes) + " MB");
        // The test touches a few pages only, but a machine with less memory
        // may refuse the table.
        if (physical < (uint64_t(megabytes) + 1024) << 20) {
            resize_hash(4);
            GTEST_SKIP() << "the machine has " << (physical >> 20) << " MB, too little for a table of " << megabytes
                         << " MB";
        }
        ASSERT_EQ(resize_hash(megabytes).taken, megabytes) << "the machine has " << (physical >> 20) << " MB";
        current_record = PositionStack;
        // High halves that both ways of indexing take more than 4 GB in.
        const uint64_t keys[] = {0xFFFFFFFF00000001ULL, 0xF7654321ABCDEF12ULL, 0xF123456712345678ULL,
                                 0xDFFFFFFF87654321ULL};
        for (const uint64_t key : keys) {
            SCOPED_TRACE(key);
            current_record->key = key;
            const HashSlot* const bucket = hash_bucket(key);
            const uint64_t offset = uint64_t(bucket - Hash) * sizeof(HashSlot);
            EXPECT_GT(offset, uint64_t(4) << 30);
            EXPECT_LT(offset, uint64_t(megabytes) << 20);
            store_lower(0x0222, 40, 30);
            store_upper(60, 28);
            bool in_bucket = false;
            for (int i = 0; i < HashBucketSize; i++) in_bucket |= read_entry(bucket[i]).check == uint32_t(key);
            EXPECT_TRUE(in_bucket);
            HashHit hit = {0, 0, 0};
            int cut = 0;
            EXPECT_TRUE(cut_probe(40, 30, true, &cut, &hit));
            EXPECT_EQ(cut, 40);
            EXPECT_TRUE(cut_probe(61, 28, true, &cut, &hit));
            EXPECT_EQ(cut, 60);
            EXPECT_EQ(pv_probe().move, 0x0222);
        }
        // The keys of the table's first and last bucket.
        EXPECT_EQ(hash_bucket(0), Hash);
        EXPECT_EQ(hash_bucket(~uint64_t(0)), Hash + hash_size - HashBucketSize);
    }
    hash_date = saved_date;
    resize_hash(4);
    setup_position(StartFen);
#endif
}

// An entry read while another thread writes it holds words of two writes:
// the check word folded with the data then matches neither position, so that
// no bound or move of one position is taken for another.
TEST(TranspositionTableSharing, A_Torn_Entry_Matches_No_Position) {
    constexpr int Words = sizeof(TableSlot::word) / sizeof(TableSlot::word[0]);
    const HashEntry a = {0x11111111u, 7, 0x0123, 250, 300, 20, 18};
    const HashEntry b = {0x22222222u, 7, 0x0456, -31000, -30000, 30, 0};
    HashSlot first, second;
    write_entry(first, a);
    write_entry(second, b);
    for (int mask = 1; mask < (1 << Words) - 1; mask++) {
        SCOPED_TRACE(mask);
        HashSlot torn;
        for (int w = 0; w < Words; w++) torn.word[w].store((mask >> w & 1 ? second : first).word[w].load());
        const HashEntry e = read_entry(torn);
        const bool same_data_as_a = e.move == a.move && e.low == a.low && e.high == a.high &&
                                    e.low_depth == a.low_depth && e.high_depth == a.high_depth;
        const bool same_data_as_b = e.move == b.move && e.low == b.low && e.high == b.high &&
                                    e.low_depth == b.low_depth && e.high_depth == b.high_depth;
        // A mix of the date alone is harmless; any other mix matches nothing.
        if (e.check == a.check) {
            EXPECT_TRUE(same_data_as_a);
        }
        if (e.check == b.check) {
            EXPECT_TRUE(same_data_as_b);
        }
    }
    const PvEntry p = {0x33333333u, 7, 24, 0x0789, 31000}, q = {0x44444444u, 7, 30, 0x0ABC, -15};
    PvSlot pfirst, psecond;
    write_entry(pfirst, p);
    write_entry(psecond, q);
    for (int mask = 1; mask < (1 << Words) - 1; mask++) {
        SCOPED_TRACE(mask);
        PvSlot torn;
        for (int w = 0; w < Words; w++) torn.word[w].store((mask >> w & 1 ? psecond : pfirst).word[w].load());
        const PvEntry e = read_entry(torn);
        if (e.check == p.check) {
            EXPECT_TRUE(e.value == p.value && e.move == p.move && e.depth == p.depth);
        }
        if (e.check == q.check) {
            EXPECT_TRUE(e.value == q.value && e.move == q.move && e.depth == q.depth);
        }
    }
}
