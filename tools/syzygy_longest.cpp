// Finds, for each material given, a position with White to move that White
// wins with the greatest distance to the next capture, pawn move or mate
// (DTZ), by trying every placement of the pieces through the engine's own
// probe; prints it as a line of tests/data/syzygy_conversions.epd.  The white
// king stays in the a1-d1-d4 triangle for endings without pawns (the rest are
// its mirror images), on the a-d files with pawns.
//
// Build (after a build of the engine with the probing library in
// build/release) and run:
//   g++ -O2 -std=c++17 -I. -o build/syzygy_longest tools/syzygy_longest.cpp \
//       build/release/libbrisel_core.a -lpthread
//   build/syzygy_longest ../shared/syzygy KQvK KRvK KBNvK KQvKR
#include <cstdio>
#include <cstring>
#include <string>

#include "board/board.h"
#include "protocol/protocol.h"
#include "search/tablebase.h"

namespace {

// The pieces of a material name ("KBNvK") in FEN letters, White's in upper case.
std::string pieces_of(const char* name) {
    std::string out;
    bool black = false;
    for (const char* p = name; *p; p++) {
        if (*p == 'v') {
            black = true;
            continue;
        }
        out += black ? static_cast<char>(*p - 'A' + 'a') : *p;
    }
    return out;
}

std::string fen_of(const char* board) {
    std::string fen;
    for (int rank = 7; rank >= 0; rank--) {
        int empty = 0;
        for (int file = 0; file < 8; file++) {
            const char c = board[rank * 8 + file];
            if (!c) {
                empty++;
                continue;
            }
            if (empty) fen += static_cast<char>('0' + empty);
            empty = 0;
            fen += c;
        }
        if (empty) fen += static_cast<char>('0' + empty);
        if (rank) fen += '/';
    }
    return fen + " w - - 0 1";
}

bool king_square_allowed(int sq, bool pawns) {
    const int file = sq & 7, rank = sq >> 3;
    if (pawns) return file <= 3;
    return file <= 3 && rank <= file;
}

struct Search {
    std::string pieces;
    bool pawns;
    char board[64];
    int best_dtz = -1;
    std::string best_fen;

    void place(size_t i) {
        if (i == pieces.size()) {
            const std::string fen = fen_of(board);
            if (setup_position(fen.c_str()) != nullptr) return;
            const TablebaseVerdict v = probe_tablebases();
            if (v.found && v.wdl == 2 && v.dtz > best_dtz) {
                best_dtz = v.dtz;
                best_fen = fen;
            }
            return;
        }
        const char p = pieces[i];
        for (int sq = 0; sq < 64; sq++) {
            if (board[sq]) continue;
            if (p == 'K' && !king_square_allowed(sq, pawns)) continue;
            if ((p == 'P' || p == 'p') && ((sq >> 3) == 0 || (sq >> 3) == 7)) continue;
            board[sq] = p;
            place(i + 1);
            board[sq] = 0;
        }
    }
};

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s TABLES MATERIAL...\n", argv[0]);
        return 2;
    }
    engine_init(4);
    if (open_tablebases(argv[1]).outcome != TablebasesOpened) {
        std::fprintf(stderr, "no tables in %s\n", argv[1]);
        return 1;
    }
    for (int a = 2; a < argc; a++) {
        Search s;
        s.pieces = pieces_of(argv[a]);
        s.pawns = s.pieces.find_first_of("Pp") != std::string::npos;
        std::memset(s.board, 0, sizeof s.board);
        s.place(0);
        std::printf("%s ; 1-0 ; %s, the longest win: %d plies to the next zeroing move\n", s.best_fen.c_str(), argv[a],
                    s.best_dtz);
        std::fflush(stdout);
    }
    return 0;
}
