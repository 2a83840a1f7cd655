// Finds magic multipliers for the slider lookup and prints them as the two
// constant tables of board/magic.cpp.
//
// Each square keeps the shift 64 - (number of mask squares), so the table
// layout (bishop windows from offset 0, rook windows from 5248) is fixed; a
// multiplier is valid when every pair of mask subsets that lands on the same
// index has the same attack set.  The multipliers for a1, b1, d4, e5 and h8 are
// the engine's established values and are kept as they are.
//
// Build and run:  g++ -O2 -o find_magics tools/find_magics.cpp && ./find_magics
#include <cstdint>
#include <cstdio>
#include <vector>

namespace {

using u64 = uint64_t;

u64 slow_attacks(int sq, u64 occ, bool rook) {
    static const int rook_dirs[4][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
    static const int bishop_dirs[4][2] = {{1, 1}, {-1, 1}, {-1, -1}, {1, -1}};
    const int(*dirs)[2] = rook ? rook_dirs : bishop_dirs;
    u64 result = 0;
    for (int d = 0; d < 4; d++) {
        int f = sq & 7, r = sq >> 3;
        for (;;) {
            f += dirs[d][0];
            r += dirs[d][1];
            if (f < 0 || f > 7 || r < 0 || r > 7) break;
            result |= u64(1) << (r * 8 + f);
            if (occ & (u64(1) << (r * 8 + f))) break;
        }
    }
    return result;
}

u64 mask_of(int sq, bool rook) {
    int f = sq & 7, r = sq >> 3;
    u64 rays = slow_attacks(sq, 0, rook);
    if (!rook) return rays & 0x007E7E7E7E7E7E00ULL;
    if (f != 0) rays &= ~0x0101010101010101ULL;
    if (f != 7) rays &= ~0x8080808080808080ULL;
    if (r != 0) rays &= ~0x00000000000000FFULL;
    if (r != 7) rays &= ~0xFF00000000000000ULL;
    return rays;
}

u64 rng_state = 0x2545F4914F6CDD1DULL;

u64 next_random() {
    // xorshift64*
    rng_state ^= rng_state >> 12;
    rng_state ^= rng_state << 25;
    rng_state ^= rng_state >> 27;
    return rng_state * 0x2545F4914F6CDD1DULL;
}

u64 sparse_random() { return next_random() & next_random() & next_random(); }

bool valid(u64 magic, int shift, const std::vector<u64>& occ, const std::vector<u64>& att) {
    std::vector<u64> used(size_t(1) << (64 - shift), ~u64(0));
    for (size_t i = 0; i < occ.size(); i++) {
        u64 idx = (occ[i] * magic) >> shift;
        if (used[idx] == ~u64(0))
            used[idx] = att[i];
        else if (used[idx] != att[i])
            return false;
    }
    return true;
}

struct Known {
    int sq;
    u64 bishop, rook;
};

const Known KnownRows[] = {
    {0, 0x0048610528020080ULL, 0x00800011400080A6ULL},  {1, 0x00C4100212410004ULL, 0x004000100120004EULL},
    {27, 0x0008080000820012ULL, 0x0025020900201000ULL}, {36, 0x0000408020220200ULL, 0x0000080011001500ULL},
    {63, 0x0002081204004200ULL, 0x001400810044086AULL},
};

}  // namespace

int main() {
    for (int kind = 0; kind < 2; kind++) {
        bool rook = kind == 1;
        std::printf("const uint64_t %s[64] = {\n", rook ? "RookMagic" : "BishopMagic");
        for (int sq = 0; sq < 64; sq++) {
            u64 mask = mask_of(sq, rook);
            int bits = __builtin_popcountll(mask);
            int shift = 64 - bits;
            std::vector<u64> occ, att;
            u64 sub = 0;
            do {
                occ.push_back(sub);
                att.push_back(slow_attacks(sq, sub, rook));
                sub = (sub - mask) & mask;
            } while (sub);
            u64 magic = 0;
            for (const Known& k : KnownRows)
                if (k.sq == sq) magic = rook ? k.rook : k.bishop;
            if (magic) {
                if (!valid(magic, shift, occ, att)) {
                    std::fprintf(stderr, "established multiplier of square %d is not valid\n", sq);
                    return 1;
                }
            } else {
                do {
                    magic = sparse_random();
                } while (__builtin_popcountll((mask * magic) & 0xFF00000000000000ULL) < 6 ||
                         !valid(magic, shift, occ, att));
            }
            std::printf("%s0x%016llXULL,%s", sq % 4 == 0 ? "    " : " ", static_cast<unsigned long long>(magic),
                        sq % 4 == 3 ? "\n" : "");
        }
        std::printf("};\n\n");
    }
    return 0;
}
