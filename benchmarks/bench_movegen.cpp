// Speed of perft and of the generators on a middlegame position.
#include <benchmark/benchmark.h>

#include "board/board.h"
#include "movegen/movegen.h"

// From protocol/protocol.h, whose bench command `benchmark()` would clash
// with the library's namespace.
void engine_init(int hash_megabytes);

namespace {

// White is to move here, so Board.bb[Black], handed to the generators below, is the set of enemy
// pieces.
constexpr const char* Kiwipete = "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1";
// The quiet moves scored by an empty history (the search hands in its own).
constexpr HistoryTable NoHistory = {};

// Runs during static initialisation, before a benchmark loads a position, because setup_position
// already reads PieceFromChar and the attack tables.
const bool initialised = [] {
    engine_init(4);
    return true;
}();

// setup_position zeroes the root record and refills its keys, sums and slider_att, but not att or
// patt, so compute_attacks has to come second, on the board just loaded.
void load(const char* fen) {
    setup_position(fen);
    compute_attacks();
}

// The position is loaded once for all iterations, so perft has to leave the board as it found it.
void BM_Perft_Start(benchmark::State& state) {
    load(StartFen);
    const int depth = static_cast<int>(state.range(0));
    uint64_t total = 0;
    for (auto _ : state) total += perft(depth);
    // The total spans all iterations and kIsRate divides it by elapsed time, so the figure does
    // not depend on the iteration count.
    state.counters["nodes/s"] = benchmark::Counter(static_cast<double>(total), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_Perft_Start)->Arg(4)->Arg(5)->Unit(benchmark::kMillisecond);

void BM_Perft_Kiwipete(benchmark::State& state) {
    load(Kiwipete);
    uint64_t total = 0;
    for (auto _ : state) total += perft(4);
    state.counters["nodes/s"] = benchmark::Counter(static_cast<double>(total), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_Perft_Kiwipete)->Unit(benchmark::kMillisecond);

void BM_Compute_Attacks(benchmark::State& state) {
    load(Kiwipete);
    for (auto _ : state) {
        current_record->eval_key = 1;  // force the work
        compute_attacks();
        benchmark::DoNotOptimize(current_record->att[0]);
    }
}
BENCHMARK(BM_Compute_Attacks);

void BM_Gen_Captures(benchmark::State& state) {
    load(Kiwipete);
    uint32_t list[MoveListSize];
    for (auto _ : state) benchmark::DoNotOptimize(gen_captures(Board.bb[Black], list));
}
BENCHMARK(BM_Gen_Captures);

void BM_Gen_Quiets(benchmark::State& state) {
    load(Kiwipete);
    uint32_t list[MoveListSize];
    for (auto _ : state) benchmark::DoNotOptimize(gen_quiets(list, NoHistory));
}
BENCHMARK(BM_Gen_Quiets);

void BM_Gen_Checks(benchmark::State& state) {
    load(Kiwipete);
    uint32_t list[MoveListSize];
    for (auto _ : state) benchmark::DoNotOptimize(gen_checks(Board.bb[Black], list));
}
BENCHMARK(BM_Gen_Checks);

void BM_Gen_Evasions(benchmark::State& state) {
    // Black's king on e8 is attacked through c6 and d7, so the replies are to block there or step
    // to e7.
    load("rnbqkbnr/ppp2ppp/8/1B1pp3/4P3/8/PPPP1PPP/RNBQK1NR b KQkq - 1 3");  // the bishop checks
    uint32_t list[MoveListSize];
    for (auto _ : state) benchmark::DoNotOptimize(gen_evasions(list));
}
BENCHMARK(BM_Gen_Evasions);

void BM_Gen_Legal(benchmark::State& state) {
    load(Kiwipete);
    Move list[LegalListSize];
    for (auto _ : state) benchmark::DoNotOptimize(gen_legal(list));
}
BENCHMARK(BM_Gen_Legal);

void BM_See_All_Captures(benchmark::State& state) {
    load(Kiwipete);
    uint32_t list[MoveListSize];
    // Generated once outside the loop, so that only the exchange tests are timed.
    uint32_t* end = gen_captures(Board.bb[Black], list);
    for (auto _ : state) {
        int sum = 0;
        for (const uint32_t* p = list; p < end; p++) sum += see_not_losing(static_cast<int>(*p));
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_See_All_Captures);

void BM_Is_Legal_All_Moves(benchmark::State& state) {
    load(Kiwipete);
    uint32_t list[MoveListSize];
    // The quiet moves are written from the end pointer gen_captures returns, which makes one
    // contiguous list.
    uint32_t* end = gen_quiets(gen_captures(Board.bb[Black], list), NoHistory);
    for (auto _ : state) {
        int sum = 0;
        // The mask drops the ordering score: d5xe6 with score 5 is 0x000508EC and becomes the bare
        // move 0x08EC.
        for (const uint32_t* p = list; p < end; p++) sum += is_pseudo_legal(static_cast<int>(*p & 0xFFFF));
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_Is_Legal_All_Moves);

}  // namespace
