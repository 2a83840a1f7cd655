// Position setup from FEN, the full recomputation of derived state, and the
// new-game reset.
#include <cstring>

#include "board/board.h"

const char StartFen[] = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";

namespace {

struct ParsedFen {
    uint8_t square[64];
    int turn;
    const char* castling;  // the castling field, or nullptr for none
    int castling_length;
    int ep_square;
    int fifty;  // the halfmove clock, as far as the counter holds it
};

// The castling rights resolved against the board, with the rook of each.
struct Castling {
    int flags;
    int king_from[2];
    int rook_from[4];
    DroppedRight dropped[MaxDroppedRights];
    int dropped_count;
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
    const int k = lsb(pieces_of(square, colour | WhiteKing));
    const int e = colour ^ 1;
    const Bitboard diag = pieces_of(square, e | WhiteLightBishop) | pieces_of(square, e | WhiteDarkBishop) |
                          pieces_of(square, e | WhiteQueen);
    const Bitboard line = pieces_of(square, e | WhiteRook) | pieces_of(square, e | WhiteQueen);
    return (PawnAttacks[colour][k] & pieces_of(square, e | WhitePawn)) ||
           (KnightAttacks[k] & pieces_of(square, e | WhiteKnight)) ||
           (KingAttacks[k] & pieces_of(square, e | WhiteKing)) || (bishop_attacks(k, occ) & diag) ||
           (rook_attacks(k, occ) & line);
}

inline bool is_blank(char ch) { return ch == ' ' || ch == '\t'; }

// A field of the text: its start and length.
struct Field {
    const char* text;
    int length;
    bool is(const char* word) const {
        int i = 0;
        for (; i < length; i++)
            if (word[i] != text[i]) return false;
        return word[i] == 0;
    }
};

// The next field after p, if there is one before the end of the text.
bool next_field(const char*& p, Field& f) {
    while (is_blank(*p)) p++;
    f.text = p;
    while (*p && !is_blank(*p)) p++;
    f.length = static_cast<int>(p - f.text);
    return f.length > 0;
}

bool all_digits(const Field& f) {
    for (int i = 0; i < f.length; i++)
        if (f.text[i] < '0' || f.text[i] > '9') return false;
    return true;
}

// Castling letters: K Q k q, and in Chess960 mode the files A-H (White) and
// a-h (Black); each at most once, or a lone "-".
const char* check_castling_field(const Field& f) {
    if (f.is("-")) return nullptr;
    for (int i = 0; i < f.length; i++) {
        const char ch = f.text[i];
        const bool file = (ch >= 'A' && ch <= 'H') || (ch >= 'a' && ch <= 'h');
        if (file && !chess960) return "a castling file letter outside Chess960 mode";
        if (!file && ch != 'K' && ch != 'Q' && ch != 'k' && ch != 'q') return "an unknown letter in the castling field";
        for (int j = 0; j < i; j++)
            if (f.text[j] == ch) return "a castling letter given twice";
    }
    return nullptr;
}

// Reads the placement and the fields after it.  Returns nullptr or the reason
// the text cannot be read.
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
                return ch == '/' || is_blank(static_cast<char>(ch)) ? "a rank has fewer than 8 squares"
                                                                    : "an unknown character in the piece placement";
            }
            p++;
        }
        if (rank > 0) {
            if (*p != '/') {
                if (*p == 0) return "the piece placement is cut short";
                return is_blank(*p) ? "the piece placement has fewer than 8 ranks" : "a rank has more than 8 squares";
            }
            p++;
        } else if (*p && !is_blank(*p)) {
            return *p == '/' ? "the piece placement has more than 8 ranks" : "a rank has more than 8 squares";
        }
    }

    // Side to move, castling, en passant, halfmove clock, move number; a
    // field left out takes its default, and nothing may follow.
    Field f;
    if (!next_field(p, f)) return nullptr;
    if (!f.is("w") && !f.is("b")) return "the side to move is not w or b";
    out.turn = f.is("b") ? Black : White;

    if (!next_field(p, f)) return nullptr;
    if (const char* error = check_castling_field(f)) return error;
    if (!f.is("-")) {
        out.castling = f.text;
        out.castling_length = f.length;
    }

    if (!next_field(p, f)) return nullptr;
    if (!f.is("-")) {
        const bool square =
            f.length == 2 && f.text[0] >= 'a' && f.text[0] <= 'h' && (f.text[1] == '3' || f.text[1] == '6');
        if (!square) return "the en-passant field is not - or a square of the third or sixth rank";
        // An en-passant square is kept only when a pawn of the side to move
        // can actually capture there.
        const int s = (f.text[0] - 'a') + 8 * (f.text[1] - '1');
        const int behind = s ^ 8;
        const int expected_rank = out.turn == White ? 5 : 2;
        const int their_pawn = out.turn == White ? BlackPawn : WhitePawn;
        const int our_pawn = their_pawn ^ 1;
        const bool beside = (file_of(behind) > 0 && out.square[behind - 1] == our_pawn) ||
                            (file_of(behind) < 7 && out.square[behind + 1] == our_pawn);
        if (rank_of(s) == expected_rank && out.square[s] == 0 && out.square[behind] == their_pawn && beside)
            out.ep_square = s;
    }

    if (!next_field(p, f)) return nullptr;
    if (!all_digits(f)) return "the halfmove clock is not a number of 0 or more";
    for (int i = 0; i < f.length && out.fifty < MaxFifty; i++) out.fifty = out.fifty * 10 + (f.text[i] - '0');
    if (out.fifty > MaxFifty) out.fifty = MaxFifty;
    if (!next_field(p, f)) return nullptr;
    if (!all_digits(f)) return "the move number is not a number of 0 or more";
    if (next_field(p, f)) return "text after the move number";
    return nullptr;
}

// Standard castling: K, Q, k, q need the king on e1 / e8 and the rook in its
// corner; a right without them is dropped.
void standard_castling(const ParsedFen& f, Castling& out) {
    struct Right {
        char letter;
        int flag, king_sq, king, rook_sq, rook;
    };
    static const Right rights[4] = {
        {'K', WhiteKingSide, E1, WhiteKing, H1, WhiteRook},
        {'Q', WhiteQueenSide, E1, WhiteKing, A1, WhiteRook},
        {'k', BlackKingSide, E8, BlackKing, H8, BlackRook},
        {'q', BlackQueenSide, E8, BlackKing, A8, BlackRook},
    };
    out.king_from[White] = E1;
    out.king_from[Black] = E8;
    out.rook_from[0] = H1, out.rook_from[1] = H8, out.rook_from[2] = A1, out.rook_from[3] = A8;
    for (int i = 0; i < f.castling_length; i++)
        for (const Right& r : rights)
            if (f.castling[i] == r.letter && f.square[r.king_sq] == r.king && f.square[r.rook_sq] == r.rook)
                out.flags |= r.flag;
}

// Chess960 castling.  The king of a right stands anywhere on its first rank;
// K / k names the outermost rook on the h-side of the king, Q / q the
// outermost on the a-side, a file letter the rook on that file (the side by
// where it stands from the king).  A right the board does not allow is
// dropped with a note; two letters for one right refuse the text.
const char* chess960_castling(const ParsedFen& f, Castling& out) {
    // Defaults for the rights the text leaves out (their rules are never used).
    out.rook_from[0] = H1, out.rook_from[1] = H8, out.rook_from[2] = A1, out.rook_from[3] = A8;
    out.king_from[White] = E1;
    out.king_from[Black] = E8;
    for (int c = 0; c < 2; c++) {
        const int k = lsb(pieces_of(f.square, c | WhiteKing));
        if (rank_of(k) == (c == White ? 0 : 7)) out.king_from[c] = k;
    }
    for (int n = 0; n < f.castling_length; n++) {
        const char ch = f.castling[n];
        const int c = ch >= 'a' ? Black : White;
        const int base = c == White ? A1 : A8, rook = c | WhiteRook;
        const int k = lsb(pieces_of(f.square, c | WhiteKing));
        const char* reason = nullptr;
        int rook_sq = -1;
        if (rank_of(k) != rank_of(base)) {
            reason = c == White ? "the white king is not on the first rank" : "the black king is not on the last rank";
        } else if (ch == 'K' || ch == 'k') {
            for (int sq = base + 7; sq > k && rook_sq < 0; sq--)
                if (f.square[sq] == rook) rook_sq = sq;
            if (rook_sq < 0) reason = "no rook on the h-side of the king";
        } else if (ch == 'Q' || ch == 'q') {
            for (int sq = base; sq < k && rook_sq < 0; sq++)
                if (f.square[sq] == rook) rook_sq = sq;
            if (rook_sq < 0) reason = "no rook on the a-side of the king";
        } else {
            const int sq = base + (ch - (c == White ? 'A' : 'a'));
            if (f.square[sq] == rook)
                rook_sq = sq;
            else
                reason = sq == k ? "the king stands on that file" : "no rook of that colour on that file";
        }
        if (reason) {
            out.dropped[out.dropped_count++] = {ch, reason};
            continue;
        }
        const int index = (rook_sq > k ? 0 : 2) + c;
        if (out.flags & (1 << index)) return "the castling field names one right twice";
        out.flags |= 1 << index;
        out.rook_from[index] = rook_sq;
    }
    return nullptr;
}

// Refuses positions the engine cannot search; resolves the castling field.
const char* check_position(ParsedFen& f, Castling& castling) {
    for (int c = 0; c < 2; c++) {
        if (popcount(pieces_of(f.square, c | WhiteKing)) != 1)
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

    std::memset(&castling, 0, sizeof castling);
    if (!chess960) {
        standard_castling(f, castling);
        return nullptr;
    }
    return chess960_castling(f, castling);
}

}  // namespace

const char* setup_position(const char* fen) {
    ParsedFen f;
    Castling castling;
    const char* error = parse_fen(fen, f);
    if (!error) error = check_position(f, castling);
    if (error) return error;

    set_castling(castling.king_from, castling.rook_from);
    dropped_rights = castling.dropped_count;
    std::memcpy(DroppedRights, castling.dropped, sizeof DroppedRights);

    current_record = PositionStack;
    std::memset(&Board, 0, sizeof Board);
    std::memset(current_record, 0, sizeof *current_record);
    std::memcpy(Board.square, f.square, sizeof Board.square);
    current_record->turn = static_cast<uint8_t>(f.turn);
    current_record->castle_flags = static_cast<uint8_t>(castling.flags);
    current_record->ep_square = static_cast<uint8_t>(f.ep_square);
    compute_state();
    // The plies since the last capture or pawn move: the fifty-move rule
    // counts on from the FEN's clock.
    current_record->fifty = static_cast<uint8_t>(f.fifty);
    return nullptr;
}

void compute_state() {
    current_record = PositionStack;
    history_count = 0;
    PositionRecord* const r = current_record;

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
        if (c < WhiteKnight || c >= WhiteKing) r->pawn_key ^= PieceKey[c][sq];  // pawns and kings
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
        if (popcount(Board.bb[c | WhiteKnight]) > 2 || popcount(Board.bb[c | WhiteLightBishop]) > 1 ||
            popcount(Board.bb[c | WhiteDarkBishop]) > 1 || popcount(Board.bb[c | WhiteRook]) > 2 ||
            popcount(Board.bb[c | WhiteQueen]) > 2)
            r->material |= UnusualMaterial;
    }

    r->capture = 0;
    r->killer[0] = r->killer[1] = 0;
    r->move = 0;
    r->fifty = 0;
    KeyHistory[0] = r->key;
}
