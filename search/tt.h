// The transposition tables Hash and PVHash: the fields of an entry, how an
// entry is packed into words that threads share without locks, the tables,
// and the probes and stores of the searchers.  Includes nothing of the search
// but itself, so that the board can prefetch a bucket as it makes a move.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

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

// Entries of a position in Hash (a bucket) and in PVHash (a window).
constexpr int HashBucketSize = 4;
// Below every depth an entry can hold: where a look through a bucket for its
// deepest move starts (a depth of 0 counts).
constexpr int BelowEveryDepth = -256;

extern HashSlot* Hash;
extern size_t hash_size;     // entries, a multiple of HashBucketSize
extern size_t hash_buckets;  // hash_size / HashBucketSize
// For a table of a power of two entries, at most 2^32: hash_size -
// HashBucketSize, the mask of a key's high half that gives its bucket's first
// entry.  0 for every other size.
extern uint32_t hash_mask;
extern uint32_t hash_date;
extern PvSlot PVHash[PVHashSize + 3];

// The high half of the 128-bit product a * b, the same on every word size.
inline uint64_t multiply_high(uint64_t a, uint64_t b) {
#ifdef __SIZEOF_INT128__
    return static_cast<uint64_t>((static_cast<unsigned __int128>(a) * b) >> 64);
#else
    const uint64_t a_low = static_cast<uint32_t>(a), a_high = a >> 32;
    const uint64_t b_low = static_cast<uint32_t>(b), b_high = b >> 32;
    const uint64_t low_low = a_low * b_low, low_high = a_low * b_high, high_low = a_high * b_low;
    const uint64_t middle = (low_low >> 32) + static_cast<uint32_t>(low_high) + static_cast<uint32_t>(high_low);
    return a_high * b_high + (low_high >> 32) + (high_low >> 32) + (middle >> 32);
#endif
}

// The bucket of a key.  A table of a power of two entries takes the bucket
// from the key's high half, masked; any other size from the high bits of the
// key scaled to the number of buckets, so that every bucket of a table of any
// size is reached, as evenly as the keys fall.  Both leave the check word
// (the low half) out of the choice.
inline HashSlot* hash_bucket(uint64_t key) {
    if (hash_mask) return Hash + (static_cast<uint32_t>(key >> 32) & hash_mask);
    return Hash + static_cast<size_t>(multiply_high(key, hash_buckets)) * HashBucketSize;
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

// A node with the window (alpha, beta) decided by the tables, as the search
// with helpers has it: an exact score of PVHash from a search at least
// `depth` deep, clamped to the window, or a bound of Hash that deep beyond
// the window (no mate scores); the score in *result, the move of the entry
// in the current record.
bool pv_cut_probe(int alpha, int beta, int depth, int* result);

void store_lower(int move, int value, int depth);
void store_upper(int value, int depth);
void store_pv(int move, int value, int depth);
// Per mille of the first thousand Hash entries written in this search.
int hash_permille();
// Every entry of Hash empty (its size stays).
void clear_hash();
