// The move-path count that validates the generators: perft counts the legal
// move paths with the pin-test legal list.
#include "movegen/movegen.h"

namespace {

uint64_t count_paths(int depth) {
    Move list[LegalListSize];
    const int n = gen_legal_by_pins(list);
    if (depth == 1) return static_cast<uint64_t>(n);
    uint64_t total = 0;
    for (int i = 0; i < n; i++) {
        do_move(list[i]);
        total += count_paths(depth - 1);
        undo_move(list[i]);
    }
    return total;
}

}  // namespace

uint64_t perft(int depth) {
    if (depth <= 0) return 1;
    // The last ply's moves are tested in the record after it.
    if (stack_index() + depth > LastStackIndex) return 0;
    return count_paths(depth);
}
