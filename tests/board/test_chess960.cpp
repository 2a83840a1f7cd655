// Chess960: castling from any start counted by perft against fixed counts,
// the castling field in Shredder-FEN and X-FEN, castling rights as kings and
// rooks move, and castling through the real binary in the notation of the
// king taking its own rook.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "board/board.h"
#include "movegen/movegen.h"
#include "protocol/protocol.h"
#include "search_test_util.h"
#include "uci_session.h"

using namespace uci_session;

namespace {

// Chess960 mode for the scope of one test, and the start position after it.
struct Chess960Mode {
    Chess960Mode() { set_chess960(true); }
    ~Chess960Mode() {
        set_chess960(false);
        setup_position(StartFen);
    }
};

std::string square_name(int sq) { return {static_cast<char>('a' + file_of(sq)), static_cast<char>('1' + rank_of(sq))}; }

// The rook square of each right of the current position, in the order of
// the rights' bits (White king side, Black king side, White queen side,
// Black queen side).
std::string rooks_of_rights() {
    std::string s;
    for (int i = 0; i < 4; i++)
        if (current_record->castle_flags & (1 << i))
            s += (s.empty() ? "" : " ") + square_name(CastleRules[i].rook_from);
    return s;
}

void make_moves(const char* moves) {
    std::string token;
    for (const char* p = moves;; p++) {
        if (*p == ' ' || *p == 0) {
            if (!token.empty()) {
                const int m = move_from_text(token.c_str());
                Move legal[LegalListSize];
                const int n = gen_legal(legal);
                bool found = false;
                for (int i = 0; i < n; i++) found |= legal[i] == m;
                ASSERT_TRUE(found) << token << " is not legal";
                do_move(m);
            }
            token.clear();
            if (!*p) return;
        } else {
            token += *p;
        }
    }
}

}  // namespace

TEST(Chess960, Option_Takes_True_Or_False) {
    struct Case {
        const char* line;
        bool before;
        int after;
        const char* reply;
    };
    static const Case cases[] = {
        {"setoption name UCI_Chess960 value true", false, 1, ""},
        {"setoption name uci_chess960 value TRUE", false, 1, ""},
        {"setoption name UCI_Chess960 value false", true, 0, ""},
        {"setoption name UCI_Chess960 value yes", true, 1,
         "info string true or false needed, value kept for option UCI_Chess960: yes\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        set_chess960(c.before);
        EXPECT_EQ(command(c.line), c.reply);
        EXPECT_EQ(chess960, c.after);
    }
    set_chess960(false);
}

TEST(Chess960, Perft_Counts_Of_Castling_From_Every_Arrangement) {
    struct Case {
        const char* fen;
        int depth;
        uint64_t nodes;
    };
    // Counts of an independent move generator.
    static const Case cases[] = {
        // Positions of the usual Chess960 perft list.
        {"bqnb1rkr/pp3ppp/3ppn2/2p5/5P2/P2P4/NPP1P1PP/BQ1BNRKR w HFhf - 2 9", 4, 326672},
        {"2nnrbkr/p1qppppp/8/1ppb4/6PP/3PP3/PPP2P2/BQNNRBKR w HEhe - 1 9", 4, 667366},
        {"b1q1rrkb/pppppppp/3nn3/8/P7/1PPP4/4PPPP/BQNNRKRB w GE - 1 9", 4, 273318},
        {"qbbnnrkr/2pp2pp/p7/1p2pp2/8/P3PP2/1PPP1KPP/QBBNNR1R w hf - 0 9", 4, 382958},
        {"1nbbnrkr/p1p1ppp1/3p4/1p3P1p/3Pq2P/8/PPP1P1P1/QNBBNRKR w HFhf - 0 9", 4, 1171749},
        {"qnbnr1kr/ppp1b1pp/4p3/3p1p2/8/2NPP3/PPP1BPPP/QNB1R1KR w HEhe - 1 9", 4, 824055},
        {"q1bnrkr1/ppppp2p/2n2p2/4b1p1/2NP4/8/PPP1PPPP/QNB1RRKB w ge - 1 9", 4, 732757},
        {"qbn1brkr/ppp1p1p1/2n4p/3p1p2/P7/6PP/QPPPPP2/1BNNBRKR w HFhf - 0 9", 4, 465806},
        {"qnnbbrkr/1p2ppp1/2pp3p/p7/1P5P/2NP4/P1P1PPP1/Q1NBBRKR w HFhf - 0 9", 4, 384260},
        {"qn1rbbkr/ppp2p1p/1n1pp1p1/8/3P4/P6P/1PP1PPPK/QNNRBB1R w hd - 2 9", 4, 679699},
        // The king between adjacent rooks: on the king side it lands where
        // its rook stood, on the queen side it crosses its rook's square.
        {"4rkr1/pppppppp/8/8/8/8/PPPPPPPP/4RKR1 w GEge - 0 1", 4, 272716},
        {"5rkr/pppppppp/8/8/8/8/PPPPPPPP/5RKR w HFhf - 0 1", 3, 10698},
        {"rkr5/pppppppp/8/8/8/8/PPPPPPPP/RKR5 w CAca - 0 1", 3, 10720},
        // The king on b1 or g1, and already on its destination (g1, c1).
        {"rk5r/pppppppp/8/8/8/8/PPPPPPPP/RK5R w HAha - 0 1", 4, 317199},
        {"r5kr/pppppppp/8/8/8/8/PPPPPPPP/R5KR w HAha - 0 1", 4, 318326},
        {"1rk4r/pppppppp/8/8/8/8/PPPPPPPP/1RK4R w HBhb - 0 1", 4, 318333},
        {"1r4kr/8/8/8/8/8/8/1R4KR w HBhb - 0 1", 4, 237166},
        {"rk4r1/8/8/8/8/8/8/RK4R1 w GAga - 0 1", 4, 218225},
        {"1rk3r1/8/8/8/8/8/8/1RK3R1 b GBgb - 0 1", 4, 214105},
        // A rook on the king's destination (g1, c1); rooks that stay on
        // their destination (f1, d1).
        {"2rk2r1/pppppppp/8/8/8/8/PPPPPPPP/2RK2R1 w GCgc - 0 1", 4, 318338},
        {"3rkr2/pppppppp/8/8/8/8/PPPPPPPP/3RKR2 w FDfd - 0 1", 4, 272716},
        {"2r1kr2/8/8/8/8/8/8/2R1KR2 b FCfc - 0 1", 4, 184478},
        // The king on g1 castles to the queen side past its rook on f1; with
        // f1 attacked it may not.
        {"1r4k1/8/8/8/8/8/8/5RK1 w F - 0 1", 4, 65100},
        {"5rk1/8/8/8/8/8/8/5RK1 w Ff - 0 1", 4, 47228},
        // The king crosses attacked squares (d1 to f1 on its way from b1 to g1).
        {"1k6/8/8/8/8/3r4/8/RK5R w HA - 0 1", 4, 134866},
        // Castling out of check is refused.
        {"4r2k/8/8/8/8/8/8/1R2K1R1 w GB - 0 1", 5, 396657},
        {"k7/8/8/8/8/8/3b4/1RK4R w HB - 0 1", 5, 186350},
        // Into a discovered check: the castling rook on b1 (b8) shields the
        // king's destination from a rook or queen in the corner.
        {"4k3/8/8/8/8/8/8/rRK4R w HB - 0 1", 4, 57884},
        {"4k3/8/8/8/8/8/8/qR1K3R w HB - 0 1", 4, 137070},
        {"Rrk4r/8/8/8/8/8/8/6K1 b hb - 0 1", 4, 50609},
        // An attacked castling rook may castle; a captured one takes its right along.
        {"4k3/8/8/8/8/8/6b1/RK5R w HA - 0 1", 4, 89892},
        {"r3k1r1/8/8/8/8/8/8/2B1K1R1 w Gga - 0 1", 4, 224206},
        {"4k3/8/8/8/8/1n6/8/R3K2R b KQ - 0 1", 4, 65856},
        // X-FEN: the outermost rook by K / Q, an inner one by its file letter.
        {"4k3/8/8/8/8/8/8/R3KR1R w FA - 0 1", 5, 592574},
        {"4k3/8/8/8/8/8/8/R3KR1R w KQ - 0 1", 5, 568879},
        {"rr2k2r/8/8/8/8/8/8/4K3 b kb - 0 1", 4, 27617},
        {"rr2k2r/8/8/8/8/8/8/4K3 b kq - 0 1", 4, 26932},
        // The king step f1g1 besides castling f1h1; pieces in the rook's path
        // only, in the king's path only; the king castling from d1 or e1.
        {"4k3/8/8/8/8/8/8/5K1R w H - 0 1", 5, 125416},
        {"4k3/8/8/8/8/8/8/RN3K1R w HA - 0 1", 4, 17851},
        {"4k3/8/8/8/8/8/8/R1N2KNR w HA - 0 1", 4, 21595},
        {"4k3/8/8/8/8/8/8/R2K3R w HA - 0 1", 4, 17882},
        {"4k3/8/8/8/8/8/8/1R2K1R1 w GB - 0 1", 4, 15818},
        {"4k3/8/8/8/8/8/8/1RK2R2 w FB - 0 1", 5, 288992},
        // Promotions on the castling rooks' squares; rights of one side only.
        {"r3k2r/1P6/8/8/8/8/6p1/R3K2R w HAha - 0 1", 4, 499134},
        {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", 4, 314346},
        {"8/3k4/8/8/8/8/8/R3K2R w HAha - 0 1", 4, 29295},
    };
    Chess960Mode mode;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fen);
        ASSERT_EQ(setup_position(c.fen), nullptr);
        EXPECT_EQ(perft(c.depth), c.nodes) << "depth " << c.depth;
    }
}

TEST(Chess960, Standard_Positions_Count_As_In_Standard_Mode) {
    struct Case {
        const char* fen;
        int depth;
        uint64_t nodes;
    };
    static const Case cases[] = {
        {StartFen, 4, 197281},
        {"r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1", 3, 97862},
        {"r3k2r/1b4bq/8/8/8/8/7B/R3K2R w KQkq - 0 1", 3, 27826},
        {"r3k2r/8/3Q4/8/8/5q2/8/R3K2R b KQkq - 0 1", 3, 50509},
        {"5k2/8/8/8/8/8/8/4K2R w K - 0 1", 5, 120330},
    };
    Chess960Mode mode;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fen);
        ASSERT_EQ(setup_position(c.fen), nullptr);
        EXPECT_EQ(perft(c.depth), c.nodes) << "depth " << c.depth;
    }
}

TEST(Chess960, Castling_Field_Names_The_Rook_Of_Each_Right) {
    struct Case {
        const char* fen;
        int flags;
        const char* rooks;  // of White king side, Black king side, White queen side, Black queen side
    };
    static const Case cases[] = {
        // Shredder-FEN and X-FEN of the same start.
        {"rk5r/8/8/8/8/8/8/RK5R w HAha - 0 1", 15, "h1 h8 a1 a8"},
        {"rk5r/8/8/8/8/8/8/RK5R w KQkq - 0 1", 15, "h1 h8 a1 a8"},
        {"rk5r/8/8/8/8/8/8/RK5R w aHhA - 0 1", 15, "h1 h8 a1 a8"},
        {"bbqnnrkr/pppppppp/8/8/8/8/PPPPPPPP/BBQNNRKR w KQkq - 0 1", 15, "h1 h8 f1 f8"},
        {"bbqnnrkr/pppppppp/8/8/8/8/PPPPPPPP/BBQNNRKR w HFhf - 0 1", 15, "h1 h8 f1 f8"},
        // Two rooks on one side: K / Q the outermost, a file letter either.
        {"4k3/8/8/8/8/8/8/R3KR1R w FA - 0 1", 5, "f1 a1"},
        {"4k3/8/8/8/8/8/8/R3KR1R w KQ - 0 1", 5, "h1 a1"},
        {"4k3/8/8/8/8/8/8/R3KR1R w HQ - 0 1", 5, "h1 a1"},
        {"rr2k2r/8/8/8/8/8/8/4K3 b kb - 0 1", 10, "h8 b8"},
        {"rr2k2r/8/8/8/8/8/8/4K3 b qk - 0 1", 10, "h8 a8"},
        // A file letter's side follows from where its rook stands.
        {"2r1kr2/8/8/8/8/8/8/2R1KR2 w FCfc - 0 1", 15, "f1 f8 c1 c8"},
        {"r3k2r/8/8/8/8/8/8/R3K2R w - - 0 1", 0, ""},
    };
    Chess960Mode mode;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fen);
        ASSERT_EQ(setup_position(c.fen), nullptr);
        EXPECT_EQ(current_record->castle_flags, c.flags);
        EXPECT_EQ(rooks_of_rights(), c.rooks);
        EXPECT_EQ(dropped_rights, 0);
    }
}

TEST(Chess960, Rights_The_Board_Does_Not_Allow_Are_Dropped_With_An_Info_String) {
    struct Case {
        bool chess960;
        const char* fen;
        int flags;
        const char* output;
    };
    static const Case cases[] = {
        {true, "8/3k4/8/8/8/8/8/R3K2R w HAha - 0 1", 5,
         "info string FEN castling right h dropped: the black king is not on the last rank\n"
         "info string FEN castling right a dropped: the black king is not on the last rank\n"},
        {true, "4k3/8/8/8/8/8/4K3/R6R w HA - 0 1", 0,
         "info string FEN castling right H dropped: the white king is not on the first rank\n"
         "info string FEN castling right A dropped: the white king is not on the first rank\n"},
        {true, "r3k2r/8/8/8/8/8/8/R3K2R w HBha - 0 1", 11,
         "info string FEN castling right B dropped: no rook of that colour on that file\n"},
        {true, "4k3/8/8/8/8/8/8/r3K2R w AH - 0 1", 1,
         "info string FEN castling right A dropped: no rook of that colour on that file\n"},
        {true, "r3k2r/8/8/8/8/8/8/R3K2R w E - 0 1", 0,
         "info string FEN castling right E dropped: the king stands on that file\n"},
        {true, "r3k3/8/8/8/8/8/8/R3K3 w Kq - 0 1", 8,
         "info string FEN castling right K dropped: no rook on the h-side of the king\n"},
        {true, "4k2r/8/8/8/8/8/8/4K2R w Qk - 0 1", 2,
         "info string FEN castling right Q dropped: no rook on the a-side of the king\n"},
        // Standard mode drops them without a word, and wants the home squares.
        {false, "r3k2r/8/8/8/8/8/8/R2K3R w KQkq - 0 1", 10, ""},
        {false, "rk5r/8/8/8/8/8/8/RK5R w KQkq - 0 1", 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fen);
        set_chess960(c.chess960);
        EXPECT_EQ(command(std::string("position fen ") + c.fen), c.output);
        EXPECT_EQ(current_record->castle_flags, c.flags);
    }
    set_chess960(false);
    setup_position(StartFen);
}

TEST(Chess960, Rights_Go_With_The_King_And_With_The_Castling_Rook_Alone) {
    struct Case {
        const char* fen;
        const char* moves;
        int flags;
    };
    // Rooks on f1 and h1, the right with the f1 rook: only that rook takes
    // the king-side right along.
    const char* const two_rooks = "4k3/8/8/8/8/8/8/R3KR1R w FA - 0 1";
    static const Case cases[] = {
        {two_rooks, "h1h2", 5},
        {two_rooks, "f1f2", 4},
        {two_rooks, "a1a2", 1},
        {two_rooks, "e1d1", 0},
        {two_rooks, "e1f1", 0},  // castling (the rook stays on f1)
        // King moves and castling clear both rights of a side.
        {"rk5r/pppppppp/8/8/8/8/PPPPPPPP/RK5R w HAha - 0 1", "b1c1", 10},
        {"rk5r/8/8/8/8/8/8/RK5R w HAha - 0 1", "b1a1 b8a8", 0},
        // A rook captured on its square, and the capturing rook leaving its own.
        {"1r2k1r1/8/8/8/8/8/8/1R2K1R1 w GBgb - 0 1", "b1b8", 3},
        {"1r2k1r1/8/8/8/8/8/8/1R2K1R1 w GBgb - 0 1", "g1g8 e8d7", 4},
    };
    Chess960Mode mode;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.fen) + " moves " + c.moves);
        ASSERT_EQ(setup_position(c.fen), nullptr);
        ASSERT_NO_FATAL_FAILURE(make_moves(c.moves));
        EXPECT_EQ(current_record->castle_flags, c.flags);
    }
}

// ---------------------------------------------------------------------------
// Through the binary
// ---------------------------------------------------------------------------

namespace {

class Chess960Session : public BothBuilds {};

// The moves of a PV line or a bestmove line, legal in turn after the moves
// given, checked in Chess960 mode by the engine's own generator.
void expect_legal_line(const std::string& fen, std::vector<std::string> played, const std::vector<std::string>& line) {
    Chess960Mode mode;
    for (const std::string& m : line) played.push_back(m);
    EXPECT_EQ(illegal_move_in(fen, played), "") << joined(line);
}

}  // namespace

TEST_P(Chess960Session, Option_Castling_Both_Ways_And_Search_In_King_Takes_Rook_Notation) {
    EngineProcess e;
    ASSERT_TRUE(start_quiet(e, binary));
    send_line(e, "uci");
    const std::vector<std::string> reply = read_until(e, "uciok", ReplyTimeoutMs);
    ASSERT_EQ(reply.back(), "uciok");
    EXPECT_NE(std::find(reply.begin(), reply.end(), "option name UCI_Chess960 type check default false"), reply.end());
    send_line(e, "setoption name UCI_Chess960 value true");

    // Black castles king side with its king staying on g8 (g8h8), White
    // queen side with its king crossing its rook's square (g1f1).
    const std::string fen = "bbqnnrkr/pppppppp/8/8/8/8/PPPPPPPP/BBQNNRKR w HFhf - 0 1";
    const std::vector<std::string> moves = words("d1e3 f7f5 e1d3 f8f6 b2b3 g8h8 c1b2 a7a6 g1f1");
    std::string position = "position fen " + fen + " moves";
    for (const std::string& m : moves) position += " " + m;
    const std::vector<std::string> lines = search(e, position + "\ngo depth 6\n");
    ASSERT_TRUE(std::regex_match(lines.back(), bestmove_line())) << joined(lines);
    EXPECT_FALSE(any_starts_with(lines, "info string")) << joined(lines);
    std::smatch m;
    for (const std::string& l : lines)
        if (std::regex_match(l, m, pv_line())) expect_legal_line(fen, moves, words(m[7].str()));
    std::vector<std::string> best = words(lines.back());
    best.erase(best.begin());
    if (best.size() == 3) best.erase(best.begin() + 1);  // "ponder"
    expect_legal_line(fen, moves, best);

    // Mate by castling: the king takes its rook in the answer.
    EXPECT_EQ(search(e, "position fen 2rkr3/2p1p3/8/8/8/8/8/RK6 w A - 0 1\ngo depth 3\n").back(), "bestmove b1a1");
    EXPECT_EQ(quit_and_wait(e), 0);
}

TEST_P(Chess960Session, A_Standard_Game_Castles_As_The_King_Taking_Its_Rook) {
    EngineProcess e;
    ASSERT_TRUE(start_quiet(e, binary));
    const std::string mate = "position fen 8/8/8/8/2ppp1N1/2pk2N1/8/R3K3 w Q - 0 1\ngo depth 3\n";
    const std::string italian = "position startpos moves e2e4 e7e5 g1f3 g8f6 f1c4 f8c5 ";
    // Standard mode, as ever: e1c1 / e1g1.
    EXPECT_EQ(search(e, mate).back(), "bestmove e1c1");
    send_line(e, italian + "e1h1");
    EXPECT_EQ(read_until(e, "info string", ReplyTimeoutMs).back(),
              "info string illegal move e1h1, position after the previous move");

    send_line(e, "setoption name UCI_Chess960 value true");
    EXPECT_EQ(search(e, mate).back(), "bestmove e1a1");
    send_line(e, italian + "e1g1");
    EXPECT_EQ(read_until(e, "info string", ReplyTimeoutMs).back(),
              "info string illegal move e1g1, position after the previous move");
    send_line(e, italian + "e1h1");
    send_line(e, "perft 1");
    const std::vector<std::string> perft = read_until(e, "Nodes searched", ReplyTimeoutMs);
    EXPECT_FALSE(any_starts_with(perft, "info string")) << joined(perft);
    EXPECT_TRUE(any_starts_with(perft, "e8h8: 1")) << joined(perft);  // and so does Black
    EXPECT_FALSE(any_starts_with(perft, "e8g8")) << joined(perft);
    EXPECT_EQ(perft.back(), "Nodes searched: 33");

    // Back in standard mode the same line castles as before.
    send_line(e, "setoption name UCI_Chess960 value false");
    send_line(e, italian + "e1g1");
    send_line(e, "perft 1");
    const std::vector<std::string> standard = read_until(e, "Nodes searched", ReplyTimeoutMs);
    EXPECT_FALSE(any_starts_with(standard, "info string")) << joined(standard);
    EXPECT_TRUE(any_starts_with(standard, "e8g8: 1")) << joined(standard);
    EXPECT_EQ(standard.back(), "Nodes searched: 33");
    EXPECT_EQ(quit_and_wait(e), 0);
}

TEST_P(Chess960Session, Standard_Positions_Are_Searched_Exactly_As_In_Standard_Mode) {
    // The benchmark's positions have standard castling rights: in Chess960
    // mode they give the same node counts, position by position.
    auto bench_counts = [&](const std::string& commands) {
        EngineProcess e;
        EXPECT_TRUE(start_quiet(e, binary));
        send_raw(e, commands + "bench\n");
        std::vector<std::string> counts;
        for (const std::string& l : read_until(e, "nodes = ", ReplyTimeoutMs))
            if (starts_with(l, "Positions parsed"))
                counts.push_back(l);
            else if (starts_with(l, "nodes = "))
                counts.push_back(l.substr(0, l.find(',')));  // without the time
        EXPECT_EQ(quit_and_wait(e), 0);
        return counts;
    };
    const std::vector<std::string> standard = bench_counts("");
    ASSERT_EQ(standard.size(), 11u) << joined(standard);
    EXPECT_EQ(standard.back(), "nodes = 112680");
    EXPECT_EQ(bench_counts("setoption name UCI_Chess960 value true\n"), standard);
}

INSTANTIATE_TEST_SUITE_P(Builds, Chess960Session, testing::ValuesIn(builds_under_test()), build_name);
