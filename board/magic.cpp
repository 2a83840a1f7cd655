// Magic slider lookup: multipliers, shifts, offsets and the shared table, and
// the slow ray walk that fills it.  The multipliers for squares other than a1,
// b1, d4, e5 and h8 were found by tools/find_magics.cpp.
#include "board/board.h"

// clang-format off
const uint64_t BishopMagic[64] = {
    0x0048610528020080ULL, 0x00C4100212410004ULL, 0x0890112210228008ULL, 0x0408060042004008ULL,
    0x0441104000208000ULL, 0x0008245008400012ULL, 0x0000920170402041ULL, 0x0201004110182224ULL,
    0x0000040428080104ULL, 0x3001488230840100ULL, 0x0042080084008888ULL, 0x0104082080200000ULL,
    0x004001104024000CULL, 0x0405051008053010ULL, 0x4000084402084004ULL, 0x2810802111101080ULL,
    0x0010404024012C00ULL, 0x4811000881210400ULL, 0x0C100CA800822008ULL, 0x8008050082004042ULL,
    0x0801008820084082ULL, 0x0003000480414000ULL, 0x0080420108480400ULL, 0x2820290602020210ULL,
    0x8102483030204820ULL, 0xA010344A12840400ULL, 0x2804020640408108ULL, 0x0008080000820012ULL,
    0x2090840000802028ULL, 0x40100100008A8810ULL, 0x080384200301280CULL, 0x9800408000441400ULL,
    0x1318201000081288ULL, 0x02A2015081200200ULL, 0x0804040200810200ULL, 0x8401010800910040ULL,
    0x0000408020220200ULL, 0x00100204200600A0ULL, 0xE490508900060100ULL, 0x0804111021084C00ULL,
    0x8204018840110804ULL, 0x000C1A0104401048ULL, 0x0000092290001800ULL, 0x0061002018000101ULL,
    0x0000208208800400ULL, 0x8202483000200500ULL, 0x0004014C04000506ULL, 0x0064A90043024201ULL,
    0xC012010120900002ULL, 0x0482010092300000ULL, 0x00000A4318210002ULL, 0x0202108042022884ULL,
    0x01032810A0220110ULL, 0x028C20A282020080ULL, 0x102021040D104402ULL, 0x8020011111010200ULL,
    0x0000420804121242ULL, 0x0200004900882000ULL, 0x0604000500809000ULL, 0x0102481000208848ULL,
    0x0402000004608202ULL, 0x4444234011440120ULL, 0x0040622004250040ULL, 0x0002081204004200ULL,
};

// Multiplying the occupied squares of the rook's mask by this entry gathers them into the top bits
// of the product, which index the square's window. Two subsets may share an index only if their
// attack sets are equal; fill_window stores without comparing, so a new multiplier has to be
// tested for this first.
const uint64_t RookMagic[64] = {
    0x00800011400080A6ULL, 0x004000100120004EULL, 0x8100200008401100ULL, 0x8880041000800800ULL,
    0x1200100201200804ULL, 0x0200020004011008ULL, 0x2180010000800600ULL, 0x0200005088210204ULL,
    0x0400800040008021ULL, 0x0400400020005000ULL, 0x8240801000200080ULL, 0x8611001004200900ULL,
    0x008180800C001800ULL, 0x0100800200800400ULL, 0x0A02000102000408ULL, 0x8020802300104280ULL,
    0x0080004000402000ULL, 0xE010104000402000ULL, 0x0800808010002000ULL, 0xA280210008100100ULL,
    0x0001818014000800ULL, 0xA002010100080400ULL, 0x0080240001020870ULL, 0x0001020004048845ULL,
    0x0081826280004004ULL, 0x2020810900284000ULL, 0x0200100080802000ULL, 0x0025020900201000ULL,
    0x8083080100100500ULL, 0x4406000901000400ULL, 0x0005020080800100ULL, 0x0090204200008114ULL,
    0x0010400094800420ULL, 0x0900804000802002ULL, 0x0201001841002000ULL, 0x4100080080801000ULL,
    0x0000080011001500ULL, 0x0242000402000810ULL, 0x2000020804001001ULL, 0x9142800040800100ULL,
    0x1880400080288000ULL, 0x02C080410206002CULL, 0x0801200241050010ULL, 0x8400080010008080ULL,
    0x0008000500090010ULL, 0x0082009084020008ULL, 0x4012000108020004ULL, 0x9000104D08860004ULL,
    0x2004204114800100ULL, 0x0148802112400300ULL, 0x0202842000100880ULL, 0x001B080080900080ULL,
    0x001A002008100600ULL, 0x0004008004020080ULL, 0x5181000600040300ULL, 0x0000044401128A00ULL,
    0x8044110480002441ULL, 0x2008110084402202ULL, 0x90806005090010C1ULL, 0x000420310A004A42ULL,
    0x0023001004020801ULL, 0x0882001008040102ULL, 0x000230088118020CULL, 0x001400810044086AULL,
};
// clang-format on

uint8_t BishopShift[64];
// 64 less the number of squares in RookMask, which leaves one index bit per mask square: d4 has
// 10, so a shift of 54 and a window of 1024 entries.
uint8_t RookShift[64];
uint32_t BishopOffset[64];
uint32_t RookOffset[64];
// Holds the bishop windows, 5248 entries, and then the rook windows, 102400 entries, so
// MagicTableSize must be at least 107648.
Bitboard MagicAttacks[MagicTableSize];

namespace {

constexpr int RookDirections[4][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};      // east, west, north, south
constexpr int BishopDirections[4][2] = {{1, 1}, {-1, 1}, {-1, -1}, {1, -1}};  // NE, NW, SW, SE

// Steps outward from sq in each direction until the board ends or a piece blocks. File and rank
// are kept apart so that a step off the h-file fails the range test instead of wrapping to the
// next rank.
Bitboard ray_walk(int sq, Bitboard occ, const int (*dirs)[2]) {
    Bitboard result = 0;
    for (int d = 0; d < 4; d++) {
        int f = file_of(sq) + dirs[d][0], r = rank_of(sq) + dirs[d][1];
        while (f >= 0 && f <= 7 && r >= 0 && r <= 7) {
            const Bitboard b = bit(r * 8 + f);
            // The blocker is added before the ray stops, so its square belongs to the result
            // whatever its colour.
            result |= b;
            if (occ & b) break;
            f += dirs[d][0];
            r += dirs[d][1];
        }
    }
    return result;
}

// Stores the attack set of every subset of the mask in the square's window.
void fill_window(int sq, Bitboard mask, uint64_t magic, int shift, uint32_t offset, bool rook) {
    // Twelve is the size of the largest mask, that of a rook in a corner: on a1 it is a2 to a7 and
    // b1 to g1.
    int squares[12];
    int n = 0;
    for (Bitboard m = mask; m;) squares[n++] = pop_lsb(m);
    // Bit j of i says whether squares[j] is occupied, so i runs through every subset, from the
    // empty one to the full mask.
    for (uint32_t i = 0; i < (1u << n); i++) {
        Bitboard occ = 0;
        for (int j = 0; j < n; j++)
            if (i & (1u << j)) occ |= bit(squares[j]);
        const Bitboard att = rook ? rook_attacks_slow(sq, occ) : bishop_attacks_slow(sq, occ);
        // Needs shift to be 64 - n, which keeps the index below 1 << n and so inside the window. A
        // lookup has to mask the occupancy and repeat this calculation.
        MagicAttacks[offset + ((occ * magic) >> shift)] = att;
    }
}

}  // namespace

Bitboard bishop_attacks_slow(int sq, Bitboard occ) { return ray_walk(sq, occ, BishopDirections); }

Bitboard rook_attacks_slow(int sq, Bitboard occ) { return ray_walk(sq, occ, RookDirections); }

// Needs BishopMask and RookMask; called by init_tables.
void init_magics() {
    // Runs on through both loops, so that no two windows overlap.
    uint32_t offset = 0;
    for (int sq = 0; sq < 64; sq++) {
        // Every mask has at least five squares, so the shift stays below 64, as C++ requires for a
        // 64-bit value.
        BishopShift[sq] = static_cast<uint8_t>(64 - popcount(BishopMask[sq]));
        BishopOffset[sq] = offset;
        offset += 1u << (64 - BishopShift[sq]);
    }
    for (int sq = 0; sq < 64; sq++) {
        RookShift[sq] = static_cast<uint8_t>(64 - popcount(RookMask[sq]));
        RookOffset[sq] = offset;
        offset += 1u << (64 - RookShift[sq]);
    }
    for (int sq = 0; sq < 64; sq++) {
        fill_window(sq, BishopMask[sq], BishopMagic[sq], BishopShift[sq], BishopOffset[sq], false);
        fill_window(sq, RookMask[sq], RookMagic[sq], RookShift[sq], RookOffset[sq], true);
    }
}
