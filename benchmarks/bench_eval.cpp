// Cost of one static evaluation, with the pawn hash warm (the entry matches)
// and cold (the entry is invalidated before every call, so the pawn
// structure is computed again).  Every call runs in full: eval_key is
// cleared first.
#include <benchmark/benchmark.h>

#include "board/board.h"
#include "eval/eval.h"

// From protocol/protocol.h, whose benchmark command's name would clash with
// the benchmark library's namespace.
void engine_init(int hash_megabytes);

namespace {

const char* const Positions[] = {
    // Middlegames.
    "r1bqkb1r/pppp1ppp/2n2n2/4p3/2B1P3/5N2/PPPP1PPP/RNBQK2R w KQkq - 4 4",
    "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
    "r2q1rk1/pp2bppp/2n1pn2/3p4/2PP4/2N1PN2/PP3PPP/R2QKB1R w KQ - 0 9",
    "2rq1rk1/pb1nbppp/1p2pn2/2pp4/2PP4/1PN1PN2/PB2BPPP/2RQ1RK1 w - - 0 12",
    // Endgames.
    "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
    "8/5pk1/6p1/3R4/5P2/6PK/r7/8 b - - 0 40",
    "8/8/4kpp1/3p4/3P1PP1/4K3/8/8 w - - 0 50",
    "6k1/5ppp/8/8/2n5/8/5PPP/3B2K1 w - - 0 30",
};
constexpr int PositionCount = sizeof Positions / sizeof Positions[0];

void ensure_engine() {
    static bool ready = false;
    if (!ready) {
        engine_init(4);
        ready = true;
    }
}

void BM_EvaluateWarmPawnHash(benchmark::State& state) {
    ensure_engine();
    const char* fen = Positions[state.range(0)];
    setup_position(fen);
    current_record->eval_key = 0;
    evaluate();  // fills the pawn entry
    for (auto _ : state) {
        current_record->eval_key = 0;
        evaluate();
        benchmark::DoNotOptimize(current_record->score);
    }
    state.SetLabel(state.range(0) < 4 ? "middlegame" : "endgame");
}

void BM_EvaluateColdPawnHash(benchmark::State& state) {
    ensure_engine();
    const char* fen = Positions[state.range(0)];
    setup_position(fen);
    PawnEntry* const entry = pawn_slot(current_record->pawn_key);
    const uint32_t miss = ~static_cast<uint32_t>(current_record->pawn_key);
    for (auto _ : state) {
        current_record->eval_key = 0;
        entry->check = miss;
        evaluate();
        benchmark::DoNotOptimize(current_record->score);
    }
    state.SetLabel(state.range(0) < 4 ? "middlegame" : "endgame");
}

BENCHMARK(BM_EvaluateWarmPawnHash)->DenseRange(0, PositionCount - 1);
BENCHMARK(BM_EvaluateColdPawnHash)->DenseRange(0, PositionCount - 1);

}  // namespace
