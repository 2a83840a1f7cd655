// The bench command: ten fixed positions searched to one depth, with node
// counts, time and speed.
#include <cinttypes>
#include <cstdio>

#include "board/board.h"
#include "platform/platform.h"
#include "protocol/protocol.h"
#include "search/search.h"

int benchmark_running;

namespace {

const char* const BenchPositions[10] = {
    "2b1rrk1/2q1n1bp/3p2p1/1pnPpp2/p1p1P2N/P1P1BN1P/1PB1QPP1/3RR1K1 w - f6 0 21",
    "5r2/6kr/3p4/1p6/p2qp1P1/P1P2p1P/1P5R/4R1K1 w - - 0 47",
    "r1b2rk1/2qnppbp/2np2p1/ppp5/3PP3/P1P1BN1P/1PBN1PP1/R2Q1RK1 b - - 0 12",
    "r2n1rk1/1bq2pbp/3p2p1/p1pp2Bn/PpP1P3/5N1P/RPB2PP1/1N1QR1K1 w - - 0 18",
    "3rk3/1pqbbpp1/2p1p2r/4Nn2/p2P1P2/P2B1Qp1/1PP2B2/1K2R2R w - - 0 23",
    "4rbk1/5pp1/6qp/2pn4/1p1P4/2P3P1/1P1B1P1P/R2Q1NK1 w - - 0 31",
    "4rbk1/R4pp1/4n2p/8/3B2Q1/1qP3P1/5P1P/5NK1 w - - 0 41",
    "2r4k/q6p/3p1rp1/p2Bp3/8/1PPQbPP1/2R3KP/3R4 b - - 0 32",
    "1rbq1r1k/5p1p/2np2p1/p2N4/R1B1PP1b/1PP1N3/8/3QK2R w K - 0 22",
    "1r2r2k/4Npbp/p2pb3/q3p2Q/1nB1Pp2/NP6/P4PPP/2R2RK1 w - - 0 21",
};

constexpr int MinBenchDepth = 5;
constexpr int MaxBenchDepth = 32;

// The benchmark's searches print nothing; their polls execute what comes in
// (isready is answered, quit ends the program; no search started by go runs,
// so stop, ponderhit and MultiPV have nothing to end).  The end of input ends
// the program only once the benchmark is done.
void bench_poll() {
    while (input_pending() && read_line(input_line, InputLineSize) >= 0) execute_command(input_line);
}

void no_depth(int) {}
void no_current_move(int, int) {}
void no_line(const SearchLine&) {}
void no_best_move(int, int, uint64_t) {}

const SearchHooks BenchHooks = {no_depth, no_current_move, no_line, no_best_move, bench_poll};

}  // namespace

int bench_depth(const char* args, int default_depth, bool* clamped) {
    *clamped = false;
    const char* p = args;
    Token t;
    if (!next_token(p, t)) return default_depth;
    int64_t depth;
    if (!parse_integer(t, &depth)) return -1;
    if (depth < MinBenchDepth || depth > MaxBenchDepth) {
        *clamped = true;
        return depth < MinBenchDepth ? MinBenchDepth : MaxBenchDepth;
    }
    return static_cast<int>(depth);
}

void benchmark(const char* args, int default_depth) {
    bool clamped = false;
    int depth = bench_depth(args, default_depth, &clamped);
    if (depth < 0) {
        std::printf("info string bench depth must be a number from %d to %d: searching at %d\n", MinBenchDepth,
                    MaxBenchDepth, default_depth);
        depth = default_depth;
    } else if (clamped) {
        std::printf("info string bench depth is %d to %d: searching at %d\n", MinBenchDepth, MaxBenchDepth, depth);
    }
    std::fflush(stdout);
#ifdef BRISEL_FUZZ
    if (depth > FuzzBenchDepth) depth = FuzzBenchDepth;
#endif

    // Every run starts from the tables and the history of a fresh process, so
    // that a second bench in one process, or one after a search, prints the
    // same counts as the first.
    clear_search_tables();
    const uint32_t t0 = now_ms();
    // No time test and no limit: nothing depends on the clock.
    start_benchmark(BenchHooks);
    benchmark_running = 1;
    uint64_t nodes = 0;  // over all positions so far
    for (int k = 0; k < 10; k++) {
        setup_position(BenchPositions[k]);
        nodes = bench_position(depth);
        std::printf("Positions parsed: %d, nodes = %" PRId64 "\n", k + 1, static_cast<int64_t>(nodes));
        std::fflush(stdout);
    }
    benchmark_running = 0;
    const uint32_t elapsed = now_ms() - t0;

    std::printf("\nBenchmark: depth = %d\n", depth);
    // A run faster than the clock's resolution is timed as 1 ms.
    const uint64_t nps = nodes * 1000 / (elapsed ? elapsed : 1);
    const double time = elapsed * 0.001;
    std::printf("nodes = %" PRId64 ", time = %fs, nps = %" PRIu64 "\n", static_cast<int64_t>(nodes), time, nps);
    std::fflush(stdout);
}
