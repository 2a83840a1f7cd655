// Shared by the move generation tests: readable move listings, a slow
// reference move generator written from the rules of chess alone, and random
// legal play from a fixed seed.
#pragma once

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "board/board.h"
#include "movegen/movegen.h"
#include "protocol/protocol.h"

namespace movegen_test {

// A history of zeros, for the tests that do not look at the quiet moves' scores.
constexpr HistoryTable NoHistory = {};

// "e2e4", "g7g8q", "e1g1(c)", "e5d6(ep)".
inline std::string move_name(int move) {
    char text[8];
    move_to_text(move, text);
    std::string s = text;
    if (is_castle(move)) s += "(c)";
    if (is_en_passant(move)) s += "(ep)";
    return s;
}

// "e2e4/0 g1f3/0 ...": every entry of a move list with its score.
inline std::string listing(const uint32_t* begin, const uint32_t* end) {
    std::string s;
    for (const uint32_t* p = begin; p < end; p++) {
        if (!s.empty()) s += ' ';
        s += move_name(static_cast<int>(*p & 0xFFFF)) + "/" + std::to_string(static_cast<int32_t>(*p) >> 16);
    }
    return s;
}

inline std::vector<int> moves_of(const uint32_t* begin, const uint32_t* end) {
    std::vector<int> v;
    for (const uint32_t* p = begin; p < end; p++) v.push_back(static_cast<int>(*p & 0xFFFF));
    return v;
}

inline std::string names(std::vector<int> moves) {
    std::sort(moves.begin(), moves.end());
    std::string s;
    for (int m : moves) s += (s.empty() ? "" : " ") + move_name(m);
    return s;
}

// ---------------------------------------------------------------------------
// Reference rules, from the board alone (slow ray walks, no record fields).
// ---------------------------------------------------------------------------

inline Bitboard reference_occupancy() {
    Bitboard occ = 0;
    for (int sq = 0; sq < 64; sq++)
        if (Board.square[sq]) occ |= bit(sq);
    return occ;
}

// Squares the piece on sq attacks on the board as it stands.
inline Bitboard reference_piece_attacks(int sq) {
    const int piece = Board.square[sq];
    const Bitboard occ = reference_occupancy();
    switch (piece >> 1) {
        case 1: return PawnAttacks[piece & 1][sq];
        case 2: return KnightAttacks[sq];
        case 3:
        case 4: return bishop_attacks_slow(sq, occ);
        case 5: return rook_attacks_slow(sq, occ);
        case 6: return bishop_attacks_slow(sq, occ) | rook_attacks_slow(sq, occ);
        case 7: return KingAttacks[sq];
        default: return 0;
    }
}

inline Bitboard reference_attacks(int colour) {
    Bitboard a = 0;
    for (int sq = 0; sq < 64; sq++)
        if (Board.square[sq] && (Board.square[sq] & 1) == colour) a |= reference_piece_attacks(sq);
    return a;
}

inline bool reference_in_check(int colour) {
    for (int sq = 0; sq < 64; sq++)
        if (Board.square[sq] == (colour | WhiteKing)) return (reference_attacks(colour ^ 1) & bit(sq)) != 0;
    return false;
}

// Every legal move of the side to move under the rules of chess, with all
// four promotion pieces (flags as the move text gives them).
inline std::vector<int> reference_legal_moves() {
    std::vector<int> pseudo;
    const int c = current_record->turn;
    const Bitboard occ = reference_occupancy();
    auto add_promotions = [&](int from, int to) {
        const int bishop = square_is_light(to) ? MovePromoLightBishop : MovePromoDarkBishop;
        for (int kind : {MovePromoQueen, MovePromoKnight, MovePromoRook, bishop})
            pseudo.push_back(make_move(from, to, kind));
    };
    for (int from = 0; from < 64; from++) {
        const int piece = Board.square[from];
        if (!piece || (piece & 1) != c) continue;
        if (piece < WhiteKnight) {
            const int step = c == White ? 8 : -8;
            const int last = c == White ? 7 : 0;
            const int home = c == White ? 1 : 6;
            const int ahead = from + step;
            if (!(occ & bit(ahead))) {
                if (rank_of(ahead) == last)
                    add_promotions(from, ahead);
                else
                    pseudo.push_back(make_move(from, ahead));
                if (rank_of(from) == home && !(occ & bit(ahead + step)))
                    pseudo.push_back(make_move(from, ahead + step));
            }
            Bitboard caps = PawnAttacks[c][from];
            while (caps) {
                const int to = pop_lsb(caps);
                const int victim = Board.square[to];
                if (victim && (victim & 1) != c) {
                    if (rank_of(to) == last)
                        add_promotions(from, to);
                    else
                        pseudo.push_back(make_move(from, to));
                } else if (!victim && current_record->ep_square != 0 && to == current_record->ep_square) {
                    pseudo.push_back(make_move(from, to, MoveEnPassant));
                }
            }
            continue;
        }
        Bitboard to_set = reference_piece_attacks(from);
        while (to_set) {
            const int to = pop_lsb(to_set);
            if (!Board.square[to] || (Board.square[to] & 1) != c) pseudo.push_back(make_move(from, to));
        }
        if (piece >= WhiteKing && !reference_in_check(c)) {
            // Castling, from any start: the king goes to the g- or c-file and
            // its rook to the f- or d-file; every square either crosses or
            // lands on is empty but for the two of them, and the king's way
            // from its square to its destination is not attacked.  Whether the
            // king then stands in check is tested below, as for every move.
            const Bitboard enemy = reference_attacks(c ^ 1);
            const int base = c == White ? 0 : 56;
            for (int i : {c, c | 2}) {
                if (!(current_record->castle_flags & (1 << i))) continue;
                const int rook = CastleRules[i].rook_from;
                const bool king_side = i < 2;
                const int king_to = base + (king_side ? 6 : 2), rook_to = base + (king_side ? 5 : 3);
                auto span = [](int a, int b) {
                    Bitboard m = 0;
                    for (int sq = std::min(a, b); sq <= std::max(a, b); sq++) m |= bit(sq);
                    return m;
                };
                const Bitboard must_be_empty = (span(from, king_to) | span(rook, rook_to)) & ~bit(from) & ~bit(rook);
                if (Board.square[rook] == (c | WhiteRook) && !(occ & must_be_empty) && !(enemy & span(from, king_to)))
                    pseudo.push_back(make_move(from, king_to, MoveCastle));
            }
        }
    }
    std::vector<int> legal;
    for (int m : pseudo) {
        do_move(m);
        if (!reference_in_check(c)) legal.push_back(m);
        undo_move(m);
    }
    return legal;
}

inline bool is_under_promotion(int move) { return is_promotion(move) && (move & 0xF000) != MovePromoQueen; }

// ---------------------------------------------------------------------------
// Random legal play from a fixed seed
// ---------------------------------------------------------------------------

// Calls visit() in every position of `games` random games of up to `plies`
// moves from each FEN (the start of each game included).  The board is left
// at the last FEN's setup.
template <class Visit>
void for_random_positions(const std::vector<const char*>& fens, int games, int plies, uint32_t seed, Visit visit) {
    std::mt19937 rng(seed);
    for (const char* fen : fens) {
        for (int g = 0; g < games; g++) {
            if (setup_position(fen) != nullptr) return;
            std::vector<int> played;
            for (int ply = 0; ply <= plies; ply++) {
                visit();
                if (ply == plies) break;
                Move list[LegalListSize];
                const int n = gen_legal(list);
                if (n == 0) break;
                const int m = list[rng() % static_cast<uint32_t>(n)];
                do_move(m);
                played.push_back(m);
            }
            while (!played.empty()) {
                undo_move(played.back());
                played.pop_back();
            }
        }
    }
}

// Positions rich in castling, en passant, promotions, pins and checks.
inline const std::vector<const char*>& varied_fens() {
    static const std::vector<const char*> fens = {
        StartFen,
        "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
        "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
        "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1",
        "rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8",
        "n1n5/PPPk4/8/8/8/8/4Kppp/5N1N b - - 0 1",
        "r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10",
    };
    return fens;
}

}  // namespace movegen_test
