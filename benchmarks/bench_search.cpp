// Speed of the principal-variation search: pv_search with the full window at
// a fixed depth on middlegame positions, each search from cleared tables
// (Hash, PVHash, pawn hash, QuietHistory, killers), so that every iteration
// visits the same nodes.  Reports the node count of one search and the
// nodes per second.
#include <benchmark/benchmark.h>

#include <cstring>

#include "board/board.h"
#include "eval/eval.h"
#include "search/control.h"
#include "search/node.h"
#include "search/search.h"
#include "search/tt.h"
#include "search/types.h"

// From protocol/protocol.h, whose benchmark command's name would clash with
// the benchmark library's namespace.
void engine_init(int hash_megabytes);

namespace {

constexpr int SearchHashMB = 16;
constexpr int SearchPlies = 10;
constexpr int SearchDepth = 16 + 2 * SearchPlies;

const char* const Middlegames[] = {
    "r1bqkb1r/pppp1ppp/2n2n2/4p3/2B1P3/5N2/PPPP1PPP/RNBQK2R w KQkq - 4 4",
    "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
    "r2q1rk1/pp2bppp/2n1pn2/3p4/2PP4/2N1PN2/PP3PPP/R2QKB1R w KQ - 0 9",
    "2rq1rk1/pb1nbppp/1p2pn2/2pp4/2PP4/1PN1PN2/PB2BPPP/2RQ1RK1 w - - 0 12",
    "r1b2rk1/2qnppbp/2np2p1/ppp5/3PP3/P1P1BN1P/1PBN1PP1/R2Q1RK1 b - - 0 12",
};
constexpr int MiddlegameCount = sizeof Middlegames / sizeof Middlegames[0];

void ensure_engine() {
    static bool ready = false;
    if (!ready) {
        engine_init(SearchHashMB);
        ready = true;
    }
    if (hash_size != (size_t(SearchHashMB) << 20) / sizeof(HashSlot)) resize_hash(SearchHashMB);
}

// Everything the search reads besides the position, as after a new game.
void prepare(const char* fen) {
    new_game();
    std::memset(static_cast<void*>(PVHash), 0, sizeof PVHash);
    std::memset(PawnHash, 0, sizeof PawnHash);
    std::memset(PositionStack + 1, 0, sizeof(PositionRecord) * (StackSize - 1));
    setup_position(fen);
    poll_nodes = ~uint64_t(0) - 16384;  // no input poll: nothing reads standard input here
    node_count = 0;
}

void BM_PvSearch(benchmark::State& state) {
    ensure_engine();
    const char* const fen = Middlegames[state.range(0)];
    uint64_t total = 0, last = 0;
    for (auto _ : state) {
        state.PauseTiming();
        prepare(fen);
        state.ResumeTiming();
        const int v = pv_search(-MateValue, MateValue, SearchDepth);
        benchmark::DoNotOptimize(v);
        last = node_count;
        total += node_count;
    }
    state.counters["nodes"] = static_cast<double>(last);
    state.counters["nps"] = benchmark::Counter(static_cast<double>(total), benchmark::Counter::kIsRate);
    state.SetLabel(fen);
}

BENCHMARK(BM_PvSearch)->DenseRange(0, MiddlegameCount - 1)->Unit(benchmark::kMillisecond);

}  // namespace
