// Zobrist keys drawn from a fixed-seed linear congruential generator, so the
// tables are the same in every run and on every build.
#include "board/board.h"

uint64_t TurnKey;
uint64_t EpKey[8];
uint64_t CastleKey[16];
uint64_t PieceKey[16][64];
uint64_t random_seed = 1;

namespace {

constexpr uint64_t LcgMultiplier = 6364136223846793005ULL;
constexpr uint64_t LcgIncrement = 1442695040888963407ULL;

// One generator step; the draw is the high half of the new state.
uint32_t draw() {
    random_seed = random_seed * LcgMultiplier + LcgIncrement;
    return static_cast<uint32_t>(random_seed >> 32);
}

}  // namespace

// Four draws, the low 16 bits of each; the first fills the top 16 bits.
uint64_t random64() {
    uint64_t result = 0;
    for (int i = 0; i < 4; i++) result = result << 16 | (draw() & 0xFFFF);
    return result;
}

void init_keys() {
    TurnKey = random64();
    for (uint64_t& k : EpKey) k = random64();
    for (uint64_t& k : CastleKey) k = random64();
    for (auto& row : PieceKey)
        for (uint64_t& k : row) k = random64();
}
