// Play at a chosen strength below the engine's own (the options Skill Level,
// UCI_LimitStrength and UCI_Elo).  A weakened search ends at a budget of
// moves, keeps several root lines with exact scores, and plays one of them
// by a draw seeded with the position's key: a worse move within a margin of
// the best, the margin shrinking as the level rises.  The same position at
// the same level, searched the same way, gives the same move.
#pragma once

#include <cstdint>

// A level as the search plays it.  elo 0 is the engine's full strength: the
// search and its move are the engine's own, and the other fields are unused.
struct StrengthLimit {
    int elo;         // the level on the scale of the README's calibration
    uint64_t nodes;  // the search ends once all threads together have made this many moves (and one iteration
                     // is complete), pondering or not
    int lines;       // root lines searched with exact scores: the candidates
    int margin;      // a candidate this far (centipawns) or more below the best line is never played
};

// Skill Level: 0 to 19 are weakened levels, 20 is full strength.
constexpr int MinSkillLevel = 0;
constexpr int FullSkillLevel = 20;
// UCI_Elo: the weakened levels from the weakest to the strongest.
constexpr int MinLimitedElo = 1350;
constexpr int MaxLimitedElo = 2000;

// The level of a Skill Level (0 to 20) and of a UCI_Elo (MinLimitedElo to
// MaxLimitedElo); values out of range are brought into it.
StrengthLimit skill_level_strength(int level);
StrengthLimit elo_strength(int elo);

// The search for a go command (search_limits): the level, the lines it must
// search to have its candidates (at least the MultiPV shown), and under a
// clock its share of the time budgets.
struct SearchLimits;
void limit_strength(SearchLimits& limits, const StrengthLimit& strength);
// The lines a search at the level searches when MultiPV asks for multipv.
int lines_of_level(const StrengthLimit& strength, int multipv);

// The running search's side of a weakened level.
// A search starts: no candidates yet.
void forget_candidates();
// A MultiPV iteration of this depth (plies) is complete: its lines are the
// candidates.
void keep_candidates(int depth);
// The budget of moves of the level is spent (never before the first
// iteration is complete).
bool strength_nodes_spent();
// Before the report: best_move becomes the candidate the level plays (the
// best move found stays where no iteration was complete).
void choose_played_move();
