// Coordinate move notation and the position command.
#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "board/board.h"
#include "movegen/movegen.h"
#include "protocol/protocol.h"

namespace {

bool valid_square_text(const char* t) { return t[0] >= 'a' && t[0] <= 'h' && t[1] >= '1' && t[1] <= '8'; }

// Room the search needs above the last game position in KeyHistory.
constexpr int SearchRoom = StackSize;

// The castling rights the last setup dropped (Chess960 mode), one line each.
void print_dropped_rights() {
    for (int i = 0; i < dropped_rights; i++) {
        std::printf("info string FEN castling right %c dropped: %s\n", DroppedRights[i].letter,
                    DroppedRights[i].reason);
        std::fflush(stdout);
    }
}

}  // namespace

// Returns 0 for a text that does not name two squares.  Castling is the
// king's two-square move, in Chess960 mode the king taking its own rook.
int move_from_text(const char* text) {
    if (!valid_square_text(text) || !valid_square_text(text + 2)) return 0;
    const int from = (text[0] - 'a') + 8 * (text[1] - '1');
    const int to = (text[2] - 'a') + 8 * (text[3] - '1');
    int move = from * 64 + to;
    const int piece = Board.square[from];
    if (chess960) {
        if (piece >= WhiteKing && Board.square[to] == ((piece & 1) | WhiteRook)) {
            for (const int i : {piece & 1, (piece & 1) | 2})
                if ((current_record->castle_flags & (1 << i)) && CastleRules[i].rook_from == to)
                    move = make_move(from, CastleRules[i].king_to, MoveCastle);
        }
    } else if ((piece == WhiteKing || piece == BlackKing) && (to - from == 2 || from - to == 2)) {
        move += MoveCastle;
    }
    if ((piece == WhitePawn || piece == BlackPawn) && current_record->ep_square != 0 && to == current_record->ep_square)
        move += MoveEnPassant;
    switch (text[4]) {
        case 'q': move += MovePromoQueen; break;
        case 'r': move += MovePromoRook; break;
        case 'n': move += MovePromoKnight; break;
        case 'b': move += square_is_light(to) ? MovePromoLightBishop : MovePromoDarkBishop; break;
        default: break;
    }
    return move;
}

void move_to_text(int move, char* buffer) {
    const int from = move_from(move);
    const int to = chess960 && is_castle(move) ? CastleRules[castle_index(move_to(move))].rook_from : move_to(move);
    buffer[0] = static_cast<char>('a' + file_of(from));
    buffer[1] = static_cast<char>('1' + rank_of(from));
    buffer[2] = static_cast<char>('a' + file_of(to));
    buffer[3] = static_cast<char>('1' + rank_of(to));
    int n = 4;
    if (is_promotion(move)) {
        switch (move & 0xE000) {
            case MovePromoQueen: buffer[n++] = 'q'; break;
            case MovePromoRook: buffer[n++] = 'r'; break;
            case MovePromoKnight: buffer[n++] = 'n'; break;
            default: buffer[n++] = 'b'; break;
        }
    }
    buffer[n] = 0;
}

// position [startpos | fen <FEN>] [moves <move> ...].  A FEN the engine cannot
// search, or a line of another shape, is refused and the position kept; the
// move list is played while its tokens are legal moves.
void position_command(const char* args) {
    constexpr int FenTextSize = 256;  // far more than any FEN takes
    const char* p = args;
    Token t;
    char fen[FenTextSize];
    const char* refusal = nullptr;
    if (!next_token(p, t)) {
        refusal = "position needs startpos or fen";
    } else if (token_is(t, "startpos")) {
        std::strcpy(fen, StartFen);
    } else if (token_is(t, "fen")) {
        // The FEN runs up to the word moves or the end of the line.
        const char* start = p;
        while (*start == ' ') start++;
        const char* end = start;
        const char* q = start;
        while (next_token(q, t) && !token_is(t, "moves")) end = t.text + t.length;
        if (end == start)
            refusal = "position fen needs a FEN";
        else if (end - start >= FenTextSize)
            refusal = "the FEN is too long";
        else {
            std::memcpy(fen, start, static_cast<size_t>(end - start));
            fen[end - start] = 0;
        }
        p = end;
    } else {
        refusal = "position needs startpos or fen";
    }
    // After the position only the move list may come.
    const char* moves = nullptr;
    if (!refusal && next_token(p, t)) {
        if (token_is(t, "moves"))
            moves = p;
        else
            refusal = "only a move list, after the word moves, may follow the position";
    }
    if (refusal) {
        std::printf("info string position refused, position kept: %s\n", refusal);
        std::fflush(stdout);
        return;
    }

    const char* error = setup_position(fen);
    if (error) {
        std::printf("info string FEN refused, position kept: %s\n", error);
        std::fflush(stdout);
        return;
    }
    print_dropped_rights();
    if (!moves) return;

    while (next_token(moves, t)) {
        char shown[16];
        printable_copy(t, shown, sizeof shown);
        if (history_count + 1 + SearchRoom >= KeyHistorySize) {
            std::printf("info string move list too long, stopped before %s\n", shown);
            std::fflush(stdout);
            return;
        }
        char text[8];
        copy_token(t, text, sizeof text);
        Move legal[LegalListSize];
        const int count = gen_legal(legal);
        const int move = t.length >= 4 && t.length <= 5 ? move_from_text(text) : 0;
        bool found = false;
        for (int i = 0; i < count && !found; i++) found = legal[i] == move && move != 0;
        // Written exactly as the engine writes it (no stray fifth character).
        char written[8];
        if (found) move_to_text(move, written);
        if (!found || std::strcmp(written, text) != 0) {
            std::printf("info string illegal move %s, position after the previous move\n", shown);
            std::fflush(stdout);
            return;
        }
        do_move(move);
        PositionStack[0] = *current_record;
        current_record = PositionStack;
    }
}
