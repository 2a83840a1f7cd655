// Play at a chosen strength: the scale of the weakened levels, the budget of
// their search and the choice of the move they play.
#include "search/skill.h"

#include <algorithm>

#include "board/board.h"
#include "search/control.h"
#include "search/root.h"
#include "search/search.h"
#include "search/threads.h"
#include "search/types.h"

namespace {

// The scale: a weakened level between two of these points searches with a
// budget and plays within a margin interpolated between theirs.  The points
// were set by games at 10 s + 0.1 s (tests/games/STRENGTH.md).
struct ScalePoint {
    int elo;
    uint32_t nodes;
    int margin;
};
constexpr ScalePoint Scale[] = {
    {1350, 1000, 230}, {1400, 2500, 180}, {1600, 16000, 90}, {1800, 70000, 52}, {2000, 1000000, 14},
};
constexpr int ScalePoints = sizeof Scale / sizeof Scale[0];
static_assert(Scale[0].elo == MinLimitedElo && Scale[ScalePoints - 1].elo == MaxLimitedElo,
              "the scale spans the weakened levels");

// Every weakened level chooses among this many lines.
constexpr int CandidateLines = 4;
// Under a clock a weakened level plans with this share of the budgets: its
// lines cost more time a depth than a single line, and it must answer no
// slower than the full engine.
constexpr int ClockShareDivisor = 2;
// The candidates' scores are weighed in these steps of a centipawn, so that
// the draw can move a candidate by part of the margin.
constexpr int DrawSteps = 1024;

// The candidates of the last complete MultiPV iteration, best first.
struct Candidate {
    int move;
    int score;
};
Candidate candidates[MultiPVListSize];
int candidate_count;
int candidate_depth;

// A well-mixed 64-bit value of x: the same on every platform.
uint64_t mix(uint64_t x) {
    x += 0x9E3779B97F4A7C15ULL;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ULL;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBULL;
    return x ^ (x >> 31);
}

}  // namespace

StrengthLimit elo_strength(int elo) {
    elo = std::clamp(elo, MinLimitedElo, MaxLimitedElo);
    int i = 0;
    while (i + 2 < ScalePoints && Scale[i + 1].elo <= elo) i++;
    const ScalePoint& a = Scale[i];
    const ScalePoint& b = Scale[i + 1];
    const int64_t part = elo - a.elo, span = b.elo - a.elo;
    StrengthLimit s;
    s.elo = elo;
    s.nodes = static_cast<uint64_t>(a.nodes + (int64_t(b.nodes) - a.nodes) * part / span);
    s.margin = static_cast<int>(a.margin + (b.margin - a.margin) * part / span);
    s.lines = CandidateLines;
    return s;
}

StrengthLimit skill_level_strength(int level) {
    level = std::clamp(level, MinSkillLevel, FullSkillLevel);
    if (level == FullSkillLevel) return StrengthLimit{0, 0, 0, 0};
    // The weakened levels in equal steps from the weakest to the strongest.
    const int steps = FullSkillLevel - 1 - MinSkillLevel;
    return elo_strength(MinLimitedElo +
                        ((MaxLimitedElo - MinLimitedElo) * (level - MinSkillLevel) + steps / 2) / steps);
}

int lines_of_level(const StrengthLimit& strength, int multipv) {
    return strength.elo ? std::max(multipv, strength.lines) : multipv;
}

void limit_strength(SearchLimits& limits, const StrengthLimit& strength) {
    limits.strength = strength;
    if (!strength.elo) return;
    limits.multipv = lines_of_level(strength, limits.multipv);
    if (limits.clock) {
        limits.soft_limit /= ClockShareDivisor;
        limits.hard_limit /= ClockShareDivisor;
    }
}

void forget_candidates() { candidate_count = 0; }

void keep_candidates(int depth) {
    const StrengthLimit& s = control.limits->strength;
    if (!s.elo) return;
    int n = 0;
    for (; n < s.lines && n < root.lines && MultiPVList[n]; n++)
        candidates[n] = {entry_move(MultiPVList[n]), static_cast<int16_t>(MultiPVList[n] >> 16)};
    candidate_count = n;
    candidate_depth = depth;
}

bool strength_nodes_spent() {
    // Not before the first iteration is complete: every level has its
    // candidates to choose from.
    const uint64_t budget = control.limits->strength.nodes;
    return budget != 0 && candidate_count > 0 && total_nodes() >= budget;
}

void choose_played_move() {
    const StrengthLimit& s = control.limits->strength;
    if (!s.elo || candidate_count == 0) return;
    // Each candidate gains a share of the margin by the draw; the greatest
    // sum is played.  A mate in hand is always played.
    const int best = candidates[0].score;
    const int64_t margin = best > MateScore ? 0 : s.margin;
    const uint64_t seed = PositionStack[0].key ^ mix(static_cast<uint64_t>(s.elo));
    int chosen = 0;
    int64_t chosen_value = 0;
    for (int i = 0; i < candidate_count; i++) {
        const int64_t draw = static_cast<int64_t>(mix(seed + static_cast<uint64_t>(i)) % DrawSteps);
        const int64_t value = int64_t(candidates[i].score) * DrawSteps + margin * draw;
        if (i == 0 || value > chosen_value) {
            chosen = i;
            chosen_value = value;
        }
    }
    root.best_move = candidates[chosen].move;
    note_best_move(root.best_move, candidate_depth, candidates[chosen].score, BoundExact);
}
