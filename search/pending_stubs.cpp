// Placeholders until the searchers land.
#include "search/search.h"
uint16_t History[16][64];
uint64_t poll_nodes;
int best_move, easy_move, best_stable, best_changed, score_dropped;
int last_depth = 128, iteration_time, depth_limit = 128, searching;
jmp_buf search_jump;
PositionRecord RootBackup;
BoardState BoardBackup;
uint32_t MultiPVList[MultiPVListSize];
int next_move() { return 0; }
// Alpha comes back unchanged, so a caller never sees a move raise it.
int pv_search(int alpha, int, int) { return alpha; }
// Returns at once with searching cleared and best_move untouched.
void iterate() { searching = 0; }
