// The legal moves of a position, built on the search's own generators: by
// making each move (gen_legal), and by the pin test (gen_legal_by_pins, the
// faster one that perft counts with).
#include "movegen/movegen.h"

namespace {

// Room for every pseudo-legal move a position can have (at most 16 men of a
// side, none with more than 27 moves) and the terminator.
constexpr int PseudoListSize = 512;

inline Bitboard diagonal_sliders(int colour) {
    return Board.bb[colour | WhiteLightBishop] | Board.bb[colour | WhiteDarkBishop] | Board.bb[colour | WhiteQueen];
}

inline Bitboard straight_sliders(int colour) { return Board.bb[colour | WhiteRook] | Board.bb[colour | WhiteQueen]; }

// The legal lists keep the generators' order and drop their scores: the
// quiet moves need no history.
constexpr HistoryTable NoHistory = {};

// The pseudo-legal moves the search would try here: evasions in check, else
// all captures and the quiet moves.  Returns the terminator.
uint32_t* pseudo_legal(uint32_t* list, bool in_check) {
    if (in_check) return gen_evasions(list);
    return gen_quiets(gen_captures(Board.bb[current_record->turn ^ 1], list), NoHistory);
}

// In check with an en-passant square, the evasion generator leaves out the
// capture that would interpose against a slider; add the missing ones.
uint32_t* missing_en_passant(uint32_t* begin, uint32_t* end) {
    const int ep = current_record->ep_square;
    for (uint32_t* p = begin; p < end; p++)
        if (is_en_passant(static_cast<int>(*p & 0xFFFF))) return end;
    const int c = current_record->turn;
    Bitboard takers = PawnAttacks[c ^ 1][ep] & Board.bb[c | WhitePawn];
    while (takers) *end++ = static_cast<uint32_t>(make_move(pop_lsb(takers), ep, MoveEnPassant));
    *end = 0;
    return end;
}

inline bool legal_after(int move, int mover) {
    do_move(move);
    const bool legal = !king_attacked(mover);
    undo_move(move);
    return legal;
}

// Appends a legal move and, for a queen promotion, the other three pieces.
inline int add_legal(int move, Move* out, int n) {
    out[n++] = static_cast<Move>(move);
    if (is_promotion(move)) {
        const int base = move & 0x0FFF;
        const int bishop = square_is_light(move_to(move)) ? MovePromoLightBishop : MovePromoDarkBishop;
        out[n++] = static_cast<Move>(base | MovePromoKnight);
        out[n++] = static_cast<Move>(base | MovePromoRook);
        out[n++] = static_cast<Move>(base | bishop);
    }
    return n;
}

}  // namespace

// The legal moves (with the under-promotions, in the order gen_legal gives
// them), found without making each move: the generators never move the king
// into an attacked square, and their other moves are legal unless the piece
// is pinned and leaves its line.  En passant, which can uncover a rank, is
// made and tested.
int gen_legal_by_pins(Move* out) {
    compute_attacks();
    const int c = current_record->turn, e = c ^ 1;
    const int k = king_square(c);
    const bool in_check = (current_record->att[e] & bit(k)) != 0;

    uint32_t list[PseudoListSize];
    uint32_t* end = pseudo_legal(list, in_check);
    if (in_check && current_record->ep_square != 0) end = missing_en_passant(list, end);

    const Bitboard occ = occupancy();
    const Bitboard own = Board.bb[c];
    Bitboard pinned = 0;
    Bitboard pinners = (BishopRays[k] & diagonal_sliders(e)) | (RookRays[k] & straight_sliders(e));
    while (pinners) {
        const Bitboard between = Between[k][pop_lsb(pinners)] & occ;
        if (between && !more_than_one(between) && (between & own)) pinned |= between;
    }

    int n = 0;
    for (const uint32_t* p = list; p < end; p++) {
        const int move = static_cast<int>(*p & 0xFFFF);
        const int from = move_from(move);
        bool legal;
        if (is_en_passant(move))
            legal = legal_after(move, c);
        else if (from == k || !(pinned & bit(from)))
            legal = true;
        else
            legal = (LineThrough[k][from] & bit(move_to(move))) != 0;
        if (legal) n = add_legal(move, out, n);
    }
    return n;
}

bool king_attacked(int colour) {
    const int k = king_square(colour), e = colour ^ 1;
    const Bitboard occ = occupancy();
    return (PawnAttacks[colour][k] & Board.bb[e | WhitePawn]) || (KnightAttacks[k] & Board.bb[e | WhiteKnight]) ||
           (KingAttacks[k] & Board.bb[e | WhiteKing]) || (bishop_attacks(k, occ) & diagonal_sliders(e)) ||
           (rook_attacks(k, occ) & straight_sliders(e));
}

int gen_legal(Move* out) {
    if (stack_index() >= LastStackIndex) return 0;  // no record left to test a move in
    compute_attacks();
    const int c = current_record->turn;
    const bool in_check = (current_record->att[c ^ 1] & bit(king_square(c))) != 0;

    uint32_t list[PseudoListSize];
    uint32_t* end = pseudo_legal(list, in_check);
    if (in_check && current_record->ep_square != 0) end = missing_en_passant(list, end);

    // The generators promote to a queen only; the other pieces are added.  The
    // moves made to test legality are not counted as nodes.
    const uint64_t nodes_before = node_count;
    int n = 0;
    for (const uint32_t* p = list; p < end; p++) {
        const int move = static_cast<int>(*p & 0xFFFF);
        if (legal_after(move, c)) n = add_legal(move, out, n);
    }
    node_count = nodes_before;
    return n;
}
