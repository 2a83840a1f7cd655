// The transposition tables: Hash, with separate lower and upper bounds and
// their depths per entry in buckets of four, and PVHash, the exact scores of
// the principal-variation search.
#include "search/tt.h"

#include <cstring>

#include "board/board.h"
#include "platform/platform.h"
#include "search/search.h"
#include "search/threads.h"
#include "search/types.h"

HashSlot* Hash;
size_t hash_size;
size_t hash_buckets;
uint32_t hash_mask;
uint32_t hash_date = 1;
PvSlot PVHash[PVHashSize + 3];

namespace {

HashSlot* hash_block;     // the table as allocated: Hash starts in it
size_t hash_block_bytes;  // its size
int hash_megabytes;       // the size of the table, 0 before the first

constexpr size_t EntriesPerMB = (size_t(1) << 20) / sizeof(HashSlot);
constexpr uint64_t WorstPriority = ~uint64_t(0);
// The greatest table whose buckets a masked high half of the key reaches.
constexpr uint64_t MaskedEntriesLimit = uint64_t(1) << 32;

inline uint64_t priority(uint32_t entry_date, int depth) { return (uint64_t(entry_date) << 32) + uint64_t(depth); }

inline uint32_t entry_check(const HashSlot& s) { return slot_check(s); }

// The replacement rank of an entry of another position: its date, then the
// greater of its two depths.
inline uint64_t other_priority(const HashSlot& s) {
    const HashEntry e = read_entry(s);
    return priority(e.date, e.low_depth > e.high_depth ? e.low_depth : e.high_depth);
}

// The narrowed windows a PV node tries after its moves fail low lie below
// alpha, and in a mated line below the lowest score.  Such a bound is kept as
// the lowest (or highest) score, a weaker but true bound, instead of wrapping
// around in the 16-bit fields into a winning one.
inline int bound_value(int v) { return v < -IllegalValue ? -IllegalValue : v > IllegalValue ? IllegalValue : v; }

}  // namespace

static_assert(sizeof(HashSlot) == 16, "a bucket of four entries fills one cache line");

namespace {

size_t block_bytes(int megabytes) { return (size_t(megabytes) * EntriesPerMB + HashBucketSize) * sizeof(HashSlot); }

void use_block(void* block, int megabytes) {
    hash_block = static_cast<HashSlot*>(block);
    hash_block_bytes = block_bytes(megabytes);
    hash_megabytes = megabytes;
    Hash = hash_block;
    hash_size = size_t(megabytes) * EntriesPerMB;
    hash_buckets = hash_size / HashBucketSize;
    const bool power_of_two = (hash_size & (hash_size - 1)) == 0;
    hash_mask = power_of_two && uint64_t(hash_size) <= MaskedEntriesLimit
                    ? static_cast<uint32_t>(hash_size - HashBucketSize)
                    : 0;
}

// The part of the table that thread `index` of `parts` clears: whole large
// pages, the last part up to the end.
void clear_part(int index, int parts) {
    const size_t bytes = hash_size * sizeof(HashSlot);
    const size_t pages = (bytes + LargePageSize - 1) / LargePageSize;
    const size_t first = pages * size_t(index) / size_t(parts) * LargePageSize;
    size_t last = pages * size_t(index + 1) / size_t(parts) * LargePageSize;
    if (last > bytes) last = bytes;
    if (last > first) std::memset(reinterpret_cast<char*>(Hash) + first, 0, last - first);
}

}  // namespace

HashSize resize_hash(int megabytes) {
    const int asked = megabytes < MinHashMB ? MinHashMB : megabytes > MaxHashMB ? MaxHashMB : megabytes;
    if (asked == hash_megabytes) {
        clear_hash();
        return {asked, asked};
    }
    // The system hands the table out zero-filled, its pages taken as they
    // are first written: even a big table is ready at once.  Should the
    // memory not be there, the old table stays as it was.
    if (void* block = allocate_zeroed(block_bytes(asked))) {
        free_hash();
        use_block(block, asked);
        return {asked, asked};
    }
    if (hash_block) return {asked, hash_megabytes};
    // At start-up there is no table to keep: smaller ones are tried.
    for (int m = asked / 2; m >= MinHashMB; m /= 2) {
        if (void* block = allocate_zeroed(block_bytes(m))) {
            use_block(block, m);
            return {asked, m};
        }
    }
    return {asked, 0};
}

void clear_hash() {
    // All threads clear a part each.  The pages of a table that no search
    // has written yet are taken from the system here, not in the search.
    run_on_every_thread(clear_part);
}

void prepare_search_tables() {
    hash_date = 1;
    advise_large_pages(PVHash, sizeof PVHash);
}

void free_hash() {
    free_zeroed(hash_block, hash_block_bytes);
    hash_block_bytes = 0;
    hash_block = nullptr;
    hash_megabytes = 0;
    Hash = nullptr;
    hash_size = hash_buckets = 0;
    hash_mask = 0;
}

// The stores read each entry of the bucket once, change their copy of it
// and write the copy back.
void store_lower(int move, int value, int depth) {
    value = bound_value(value);
    HashSlot* const bucket = hash_bucket(current_record->key);
    const uint32_t check = static_cast<uint32_t>(current_record->key);
    int victim = 0;
    uint64_t best = WorstPriority;
    int taken = -1;
    for (int i = 0; i < HashBucketSize && taken < 0; i++) {
        uint64_t prio;
        if (entry_check(bucket[i]) == check) {
            HashEntry e = read_entry(bucket[i]);
            e.date = hash_date;
            if (e.high_depth <= depth && e.high < value) e.high = static_cast<int16_t>(value);
            if (e.low_depth < depth && e.low <= value) {
                e.low_depth = static_cast<uint8_t>(depth);
                e.low = static_cast<int16_t>(value);
                if (move) e.move = static_cast<uint16_t>(move);
                taken = i;
            } else if (e.low_depth == depth) {
                if (e.low < value) {
                    e.low = static_cast<int16_t>(value);
                    if (move) e.move = static_cast<uint16_t>(move);
                }
                taken = i;
            }
            write_entry(bucket[i], e);
            if (taken == i) continue;
            if (e.low_depth > depth && e.low >= value) return;  // a deeper bound at least as good
            prio = priority(hash_date, e.low_depth);
        } else {
            prio = other_priority(bucket[i]);
        }
        if (prio < best) {
            best = prio;
            victim = i;
        }
    }
    if (taken < 0) {
        HashEntry v = read_entry(bucket[victim]);
        v.date = hash_date;
        v.low = static_cast<int16_t>(value);
        v.low_depth = static_cast<uint8_t>(depth);
        if (v.check != check) {
            v.check = check;
            v.high = 0;
            v.high_depth = 0;
            v.move = static_cast<uint16_t>(move);
        } else if (move) {
            v.move = static_cast<uint16_t>(move);
        }
        write_entry(bucket[victim], v);
        return;
    }
    // Later duplicates of the position are brought into line.
    for (int j = taken + 1; j < HashBucketSize; j++) {
        HashEntry e = read_entry(bucket[j]);
        if (e.check != check) continue;
        if (e.high_depth <= depth && e.high < value) e.high = static_cast<int16_t>(value);
        if (e.low_depth <= depth && e.low <= value) {
            e.low_depth = 0;
            e.low = static_cast<int16_t>(value);
        }
        write_entry(bucket[j], e);
    }
}

void store_upper(int value, int depth) {
    value = bound_value(value);
    HashSlot* const bucket = hash_bucket(current_record->key);
    const uint32_t check = static_cast<uint32_t>(current_record->key);
    int victim = 0;
    uint64_t best = WorstPriority;
    int taken = -1;
    for (int i = 0; i < HashBucketSize && taken < 0; i++) {
        uint64_t prio;
        if (entry_check(bucket[i]) == check) {
            HashEntry e = read_entry(bucket[i]);
            e.date = hash_date;
            if (e.low_depth <= depth && e.low > value) e.low = static_cast<int16_t>(value);
            if (e.high_depth < depth && (e.high >= value || e.high_depth == 0)) {
                e.high_depth = static_cast<uint8_t>(depth);
                e.high = static_cast<int16_t>(value);
                taken = i;
            } else if (e.high_depth == depth) {
                if (e.high > value) e.high = static_cast<int16_t>(value);
                taken = i;
            }
            write_entry(bucket[i], e);
            if (taken == i) continue;
            if (e.high_depth > depth && e.high <= value) return;  // a deeper bound at least as good
            prio = priority(hash_date, e.high_depth);
        } else {
            prio = other_priority(bucket[i]);
        }
        if (prio < best) {
            best = prio;
            victim = i;
        }
    }
    if (taken < 0) {
        HashEntry v = read_entry(bucket[victim]);
        v.date = hash_date;
        v.high = static_cast<int16_t>(value);
        v.high_depth = static_cast<uint8_t>(depth);
        if (v.check != check) {
            v.check = check;
            v.low = 0;
            v.low_depth = 0;
            v.move = 0;
        }
        write_entry(bucket[victim], v);
        return;
    }
    for (int j = taken + 1; j < HashBucketSize; j++) {
        HashEntry e = read_entry(bucket[j]);
        if (e.check != check) continue;
        if (e.low_depth <= depth && e.low > value) e.low = static_cast<int16_t>(value);
        if (e.high_depth <= depth && e.high >= value) {
            e.high_depth = 0;
            e.high = static_cast<int16_t>(value);
        }
        write_entry(bucket[j], e);
    }
}

void store_pv(int move, int value, int depth) {
    PvSlot* const window = pv_window(current_record->key);
    const uint32_t check = static_cast<uint32_t>(current_record->key);
    int victim = 0;
    uint64_t best = WorstPriority;
    for (int i = 0; i < HashBucketSize; i++) {
        PvEntry e = read_entry(window[i]);
        if (e.check == check) {
            e.date = hash_date;
            if (e.depth <= depth) {
                e.value = value;
                e.depth = static_cast<uint16_t>(depth);
                e.move = static_cast<uint16_t>(move);
            }
            write_entry(window[i], e);
            return;
        }
        const uint64_t prio = priority(e.date, e.depth);
        if (prio < best) {
            best = prio;
            victim = i;
        }
    }
    PvEntry e;
    e.check = check;
    e.value = value;
    e.depth = static_cast<uint16_t>(depth);
    e.move = static_cast<uint16_t>(move);
    e.date = hash_date;
    write_entry(window[victim], e);
}

int hash_permille() {
    constexpr size_t Sample = 1000;
    int written = 0;
    for (size_t i = 0; i < Sample && i < hash_size; i++) written += slot_date(Hash[i]) == hash_date;
    return written;
}

bool cut_probe(int beta, int depth, bool refresh, int* cut, HashHit* hit) {
    HashSlot* const bucket = hash_bucket(current_record->key);
    const uint32_t check = static_cast<uint32_t>(current_record->key);
    for (int i = 0; i < HashBucketSize; i++) {
        const HashEntry e = probe_entry(bucket[i]);
        if (e.check != check) continue;
        if (e.high_depth >= depth && e.high < beta) {
            if (refresh) write_date(bucket[i], check, hash_date);
            *cut = beta - 1;
            return true;
        }
        if (e.low_depth >= depth && e.low >= beta) {
            if (refresh) write_date(bucket[i], check, hash_date);
            *cut = beta;
            return true;
        }
        if (e.move && e.low_depth > hit->low_depth) {
            hit->move = e.move;
            hit->low_depth = e.low_depth;
            hit->low = e.low;
            current_record->move = e.move;
        }
    }
    return false;
}

HashHit pv_probe() {
    HashHit hit = {0, 0, -MateValue};
    const HashSlot* const bucket = hash_bucket(current_record->key);
    const uint32_t check = static_cast<uint32_t>(current_record->key);
    for (int i = 0; i < HashBucketSize; i++) {
        const HashEntry e = probe_entry(bucket[i]);
        if (e.check == check && e.move && e.low_depth > hit.low_depth) {
            hit.move = e.move;
            hit.low_depth = e.low_depth;
            hit.low = e.low;
        }
    }
    current_record->move = static_cast<uint16_t>(hit.move);
    return hit;
}

bool pv_cut_probe(int alpha, int beta, int depth, int* result) {
    const uint32_t check = static_cast<uint32_t>(current_record->key);
    const PvSlot* const window = pv_window(current_record->key);
    for (int i = 0; i < HashBucketSize; i++) {
        const PvEntry e = read_entry(window[i]);
        if (e.check != check) continue;
        if (e.depth >= depth && e.value < MateScore && e.value > -MateScore) {
            *result = e.value <= alpha ? alpha : e.value >= beta ? beta : e.value;
            current_record->move = e.move;
            return true;
        }
        break;
    }
    const HashSlot* const bucket = hash_bucket(current_record->key);
    for (int i = 0; i < HashBucketSize; i++) {
        const HashEntry e = probe_entry(bucket[i]);
        if (e.check != check) continue;
        if (e.low_depth >= depth && e.low >= beta && e.low < MateScore) {
            *result = beta;
            current_record->move = e.move;
            return true;
        }
        if (e.high_depth >= depth && e.high <= alpha && e.high > -MateScore) {
            *result = alpha;
            return true;
        }
    }
    return false;
}
