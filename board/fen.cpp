// Position setup from FEN, the full recomputation of derived state, and the
// new-game reset.
#include <cstring>

#include "board/board.h"
#include "eval/eval.h"

const char StartFen[] = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";

namespace {

struct ParsedFen {
    uint8_t square[64];
    int turn;
    int castle_flags;
    int ep_square;
};

Bitboard pieces_of(const uint8_t* square, int code) {
    Bitboard b = 0;
    for (int sq = 0; sq < 64; sq++)
        if (square[sq] == code) b |= bit(sq);
    return b;
}

// Whether the king of `colour` stands attacked on the parsed board.
bool king_attacked(const uint8_t* square, int colour) {
    Bitboard occ = 0;
    for (int sq = 0; sq < 64; sq++)
        if (square[sq]) occ |= bit(sq);
    const int k = lsb(pieces_of(square, colour | 14));
    const int e = colour ^ 1;
    const Bitboard diag = pieces_of(square, e | 6) | pieces_of(square, e | 8) | pieces_of(square, e | 12);
    const Bitboard line = pieces_of(square, e | 10) | pieces_of(square, e | 12);
    return (PawnAttacks[colour][k] & pieces_of(square, e | 2)) || (KnightAttacks[k] & pieces_of(square, e | 4)) ||
           (KingAttacks[k] & pieces_of(square, e | 14)) || (bishop_attacks(k, occ) & diag) ||
           (rook_attacks(k, occ) & line);
}

// Reads the placement, side, castling and en-passant fields within the text.
// Returns nullptr or the reason the text cannot be read.
const char* parse_fen(const char* p, ParsedFen& out) {
    std::memset(&out, 0, sizeof out);
    for (int rank = 7; rank >= 0; rank--) {
        int file = 0;
        while (file <= 7) {
            const unsigned char ch = static_cast<unsigned char>(*p);
            if (ch == 0) return "the piece placement is cut short";
            if (ch >= '1' && ch <= '8') {
                file += ch - '0';
                if (file > 8) return "a rank has more than 8 squares";
            } else if (PieceFromChar[ch]) {
                int code = PieceFromChar[ch];
                if ((code == WhiteLightBishop || code == BlackLightBishop) && !square_is_light(rank * 8 + file))
                    code += 2;
                out.square[rank * 8 + file] = static_cast<uint8_t>(code);
                file++;
            } else {
                return ch == '/' || ch == ' ' ? "a rank has fewer than 8 squares"
                                              : "an unknown character in the piece placement";
            }
            p++;
        }
        if (rank > 0) {
            if (*p != '/') {
                if (*p == 0) return "the piece placement is cut short";
                return *p == ' ' ? "the piece placement has fewer than 8 ranks" : "a rank has more than 8 squares";
            }
            p++;
        } else if (*p == ' ') {
            p++;  // the space before the side to move
        } else if (*p) {
            return *p == '/' ? "the piece placement has more than 8 ranks" : "a rank has more than 8 squares";
        }
    }

    out.turn = *p == 'b' ? Black : White;
    if (*p) p++;  // side letter
    if (*p) p++;  // space
    if (*p == '-') p++;
    if (*p == 'K') out.castle_flags |= WhiteKingSide, p++;
    if (*p == 'Q') out.castle_flags |= WhiteQueenSide, p++;
    if (*p == 'k') out.castle_flags |= BlackKingSide, p++;
    if (*p == 'q') out.castle_flags |= BlackQueenSide, p++;
    if (*p) p++;  // space

    // An en-passant square is kept only when a pawn of the side to move can
    // actually capture there.
    if (p[0] >= 'a' && p[0] <= 'h' && p[1] >= '1' && p[1] <= '8') {
        const int s = (p[0] - 'a') + 8 * (p[1] - '1');
        const int behind = s ^ 8;
        const int expected_rank = out.turn == White ? 5 : 2;
        const int their_pawn = out.turn == White ? BlackPawn : WhitePawn;
        const int our_pawn = their_pawn ^ 1;
        const bool beside = (file_of(behind) > 0 && out.square[behind - 1] == our_pawn) ||
                            (file_of(behind) < 7 && out.square[behind + 1] == our_pawn);
        if (rank_of(s) == expected_rank && out.square[s] == 0 && out.square[behind] == their_pawn && beside)
            out.ep_square = s;
    }
    return nullptr;
}

// Refuses positions the engine cannot search; drops castling rights whose
// king or rook is not on its home square.
const char* check_position(ParsedFen& f) {
    for (int c = 0; c < 2; c++) {
        if (popcount(pieces_of(f.square, c | 14)) != 1)
            return c == White ? "White must have exactly one king" : "Black must have exactly one king";
        int pawns = 0, men = 0;
        for (int sq = 0; sq < 64; sq++) {
            if (f.square[sq] == 0 || (f.square[sq] & 1) != c) continue;
            men++;
            if (f.square[sq] < 4) pawns++;
        }
        if (pawns > 8) return c == White ? "White has more than 8 pawns" : "Black has more than 8 pawns";
        if (men > 16) return c == White ? "White has more than 16 pieces" : "Black has more than 16 pieces";
    }
    for (int sq = 0; sq < 64; sq++)
        if (f.square[sq] && f.square[sq] < 4 && (rank_of(sq) == 0 || rank_of(sq) == 7))
            return "a pawn stands on the first or last rank";
    if (king_attacked(f.square, f.turn ^ 1)) return "the side not to move is in check";

    struct Right {
        int flag, king_sq, king, rook_sq, rook;
    };
    static const Right rights[4] = {
        {WhiteKingSide, E1, WhiteKing, H1, WhiteRook},
        {WhiteQueenSide, E1, WhiteKing, A1, WhiteRook},
        {BlackKingSide, E8, BlackKing, H8, BlackRook},
        {BlackQueenSide, E8, BlackKing, A8, BlackRook},
    };
    for (const Right& r : rights)
        if (f.square[r.king_sq] != r.king || f.square[r.rook_sq] != r.rook) f.castle_flags &= ~r.flag;
    return nullptr;
}

}  // namespace

const char* setup_position(const char* fen) {
    ParsedFen f;
    const char* error = parse_fen(fen, f);
    if (!error) error = check_position(f);
    if (error) return error;

    current = PositionStack;
    std::memset(&Board, 0, sizeof Board);
    std::memset(current, 0, sizeof *current);
    std::memcpy(Board.square, f.square, sizeof Board.square);
    current->turn = static_cast<uint8_t>(f.turn);
    current->castle_flags = static_cast<uint8_t>(f.castle_flags);
    current->ep_square = static_cast<uint8_t>(f.ep_square);
    compute_state();
    return nullptr;
}

void compute_state() {
    current = PositionStack;
    history_count = 0;
    PositionRecord* const r = current;

    r->key = PieceKey[0][0] ^ CastleKey[r->castle_flags];
    if (r->turn == Black) r->key ^= TurnKey;
    if (r->ep_square != 0) r->key ^= EpKey[r->ep_square & 7];
    r->pawn_key = 0;
    r->material = 0;
    r->pst = 0;

    std::memset(Board.bb, 0, sizeof Board.bb);
    for (int sq = 0; sq < 64; sq++) {
        const int c = Board.square[sq];
        if (c == 0) continue;
        Board.bb[c] |= bit(sq);
        Board.bb[c & 1] |= bit(sq);
        r->key ^= PieceKey[c][sq];
        if (c < 4 || c >= WhiteKing) r->pawn_key ^= PieceKey[c][sq];
        r->material += MaterialWeight[c];
        r->pst += PST[c][sq];
    }

    const Bitboard occ = occupancy();
    for (int sq = 0; sq < 64; sq++) {
        const int c = Board.square[sq];
        if (c >= WhiteLightBishop && c <= BlackDarkBishop)
            r->slider_att[sq] = bishop_attacks(sq, occ);
        else if (c == WhiteRook || c == BlackRook)
            r->slider_att[sq] = rook_attacks(sq, occ);
        else if (c == WhiteQueen || c == BlackQueen)
            r->slider_att[sq] = queen_attacks(sq, occ);
    }

    for (int c = 0; c < 2; c++) {
        if (popcount(Board.bb[c | 4]) > 2 || popcount(Board.bb[c | 6]) > 1 || popcount(Board.bb[c | 8]) > 1 ||
            popcount(Board.bb[c | 10]) > 2 || popcount(Board.bb[c | 12]) > 2)
            r->material |= UnusualMaterial;
    }

    r->capture = 0;
    r->killer[0] = r->killer[1] = 0;
    r->move = 0;
    r->fifty = 0;
    KeyHistory[0] = r->key;
}
