// Helpers shared by the evaluation tests: a FEN of the board (plain or with
// colours flipped), and the term-by-term evaluation of a FEN.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "board/board.h"
#include "eval/eval.h"

// The position on the board and in the current record as FEN.  Mirrored:
// ranks turned over, colours swapped, side to move, castling rights and the
// en-passant square flipped with them.
inline std::string board_fen(bool mirrored = false) {
    static const char Letters[] = " PNBBRQK";
    std::string fen;
    for (int rank = 7; rank >= 0; rank--) {
        int empty = 0;
        for (int file = 0; file < 8; file++) {
            const int sq = rank * 8 + file;
            int code = Board.square[mirrored ? sq ^ 56 : sq];
            if (code == 0) {
                empty++;
                continue;
            }
            if (mirrored) code ^= 1;
            if (empty) fen += static_cast<char>('0' + empty);
            empty = 0;
            const char letter = Letters[code >> 1];
            fen += (code & 1) ? static_cast<char>(letter - 'A' + 'a') : letter;
        }
        if (empty) fen += static_cast<char>('0' + empty);
        if (rank) fen += '/';
    }
    const int turn = current_record->turn ^ (mirrored ? 1 : 0);
    fen += turn == White ? " w " : " b ";
    int flags = current_record->castle_flags;
    if (mirrored)
        flags = (flags & WhiteKingSide ? BlackKingSide : 0) | (flags & BlackKingSide ? WhiteKingSide : 0) |
                (flags & WhiteQueenSide ? BlackQueenSide : 0) | (flags & BlackQueenSide ? WhiteQueenSide : 0);
    std::string castling;
    if (flags & WhiteKingSide) castling += 'K';
    if (flags & WhiteQueenSide) castling += 'Q';
    if (flags & BlackKingSide) castling += 'k';
    if (flags & BlackQueenSide) castling += 'q';
    fen += castling.empty() ? "-" : castling;
    fen += ' ';
    if (current_record->ep_square) {
        const int ep = mirrored ? current_record->ep_square ^ 56 : current_record->ep_square;
        fen += static_cast<char>('a' + file_of(ep));
        fen += static_cast<char>('1' + rank_of(ep));
    } else {
        fen += '-';
    }
    fen += " 0 1";
    return fen;
}

// Sets up the FEN (which must load) and evaluates it term by term.
inline EvalBreakdown breakdown_of(const char* fen) {
    EvalBreakdown b{};
    const char* error = setup_position(fen);
    EXPECT_EQ(error, nullptr) << fen << ": " << error;
    if (!error) evaluate_breakdown(b);
    return b;
}

// Bitboard with ranks turned over.
inline Bitboard flip_ranks(Bitboard b) { return __builtin_bswap64(b); }
