// Making and unmaking moves and null moves.  Every derived field of the new
// record is carried over incrementally: keys, castling rights, en-passant
// square, fifty-move counter, material index, piece-square sum, and the attack
// set of every slider whose rays cross a square the move changed.
#include <initializer_list>

#include "board/board.h"
#include "eval/pawn_hash.h"
#include "search/tt.h"

// The code arithmetic below relies on the layout of the piece codes and of
// the move kinds: a piece code is 2 * kind + colour, so colour | WhiteX (an
// even code) is the colour's piece of that kind and colour ^ 3 the pawn of
// the other colour; and the kind bits of a promotion (move >> 12) are the
// white code of the piece it makes, to which the colour is added.
static_assert((White | WhitePawn) == WhitePawn && (Black | WhitePawn) == BlackPawn &&
                  (Black | WhiteKnight) == BlackKnight && (Black | WhiteLightBishop) == BlackLightBishop &&
                  (Black | WhiteDarkBishop) == BlackDarkBishop && (Black | WhiteRook) == BlackRook &&
                  (Black | WhiteQueen) == BlackQueen && (Black | WhiteKing) == BlackKing,
              "colour | white code is the colour's piece");
static_assert((White ^ 3) == BlackPawn && (Black ^ 3) == WhitePawn, "colour ^ 3 is the other colour's pawn");
static_assert((MovePromoKnight >> 12) == WhiteKnight && (MovePromoLightBishop >> 12) == WhiteLightBishop &&
                  (MovePromoDarkBishop >> 12) == WhiteDarkBishop && (MovePromoRook >> 12) == WhiteRook &&
                  (MovePromoQueen >> 12) == WhiteQueen,
              "a promotion's kind bits are the white code of its piece");

namespace {

inline void prefetch_pawn_entry(uint64_t pawn_key) {
    pawn_entry = pawn_slot(pawn_key);
    __builtin_prefetch(pawn_entry, 0, 0);
}

inline void prefetch_bucket(uint64_t key) { __builtin_prefetch(hash_bucket(key), 0, 0); }

inline Bitboard slider_attacks(int code, int sq, Bitboard occ) {
    if (code < WhiteRook) return bishop_attacks(sq, occ);
    if (code < WhiteQueen) return rook_attacks(sq, occ);
    return queen_attacks(sq, occ);
}

// True when no side has more pieces of a kind than the material table covers.
bool material_in_range() {
    for (int c = 0; c < 2; c++) {
        if (more_than_one(Board.bb[c | WhiteLightBishop]) || more_than_one(Board.bb[c | WhiteDarkBishop])) return false;
        for (int code : {c | WhiteKnight, c | WhiteRook, c | WhiteQueen})
            if (popcount(Board.bb[code]) > 2) return false;
    }
    return true;
}

// The new piece np of colour c replaces the pawn that has arrived on to.
inline void promote(PositionRecord* n, int move, int c, int to) {
    const int pawn = c | WhitePawn;
    const int np = (move >> 12) + c;
    Board.square[to] = static_cast<uint8_t>(np);
    n->material += MaterialWeight[np] - MaterialWeight[pawn];
    const Bitboard existing = Board.bb[np];
    if (np >= WhiteLightBishop && np <= BlackDarkBishop ? existing != 0 : popcount(existing) >= 2)
        n->material |= UnusualMaterial;
    Board.bb[pawn] ^= bit(to);
    Board.bb[np] |= bit(to);
    n->pst += PST[np][to] - PST[pawn][to];
    n->key ^= PieceKey[np][to] ^ PieceKey[pawn][to];
    n->pawn_key ^= PieceKey[pawn][to];
}

// Moves a castling king and rook of a colour (unmaking: from their landing
// squares back).  Both leave their squares before either lands, since in
// Chess960 the king may land where its rook stood, or either may stay.
inline void move_castling_pieces(int colour, int king_from, int king_to, int rook_from, int rook_to) {
    const int king = colour | WhiteKing, rook = colour | WhiteRook;
    Board.square[king_from] = 0;
    Board.square[rook_from] = 0;
    Board.square[king_to] = static_cast<uint8_t>(king);
    Board.square[rook_to] = static_cast<uint8_t>(rook);
    Board.bb[king] ^= bit(king_from) ^ bit(king_to);
    Board.bb[rook] ^= bit(rook_from) ^ bit(rook_to);
    Board.bb[colour] ^= bit(king_from) ^ bit(king_to) ^ bit(rook_from) ^ bit(rook_to);
}

}  // namespace

void do_move(int move) {
    PositionRecord* const p = current_record;
    PositionRecord* const n = p + 1;
    const int to = move_to(move), from = move_from(move);
    const int pc = Board.square[from], c = pc & 1;
    const int v = Board.square[to];
    Bitboard changed, excluded;

    n->ep_square = 0;
    if (is_castle(move)) {
        // Castling, with the rook of the right the king's destination names.
        const CastleRule& rule = CastleRules[castle_index(to)];
        const int rf = rule.rook_from, rt = rule.rook_to, r = c | WhiteRook;
        move_castling_pieces(c, from, to, rf, rt);
        changed = (bit(from) | bit(rf)) ^ (bit(to) | bit(rt));
        excluded = bit(rt);

        n->capture = 0;
        n->fifty = 0;
        n->castle_flags = p->castle_flags & CastleMask[from] & CastleMask[rf];
        n->key = p->key ^ PieceKey[pc][from] ^ PieceKey[pc][to] ^ PieceKey[r][rf] ^ PieceKey[r][rt] ^
                 CastleKey[p->castle_flags] ^ CastleKey[n->castle_flags];
        n->pst = p->pst + PST[pc][to] - PST[pc][from] + PST[r][rt] - PST[r][rf];
        n->material = p->material;
        n->pawn_key = p->pawn_key ^ PieceKey[pc][from] ^ PieceKey[pc][to];
        prefetch_pawn_entry(n->pawn_key);
        n->slider_att[rt] = rook_attacks(rt, occupancy());
    } else if (v != 0) {
        // A capture (possibly with promotion); the occupancy of to does not change.
        n->capture = static_cast<uint8_t>(v);
        Board.square[from] = 0;
        Board.square[to] = static_cast<uint8_t>(pc);
        Board.bb[pc] ^= bit(from) | bit(to);
        Board.bb[c] ^= bit(from) | bit(to);
        Board.bb[v] ^= bit(to);
        Board.bb[c ^ 1] ^= bit(to);
        changed = bit(from);
        excluded = bit(to);

        n->castle_flags = p->castle_flags & CastleMask[to] & CastleMask[from];
        n->pst = p->pst + PST[pc][to] - PST[v][to] - PST[pc][from];
        n->key = p->key ^ CastleKey[p->castle_flags] ^ CastleKey[n->castle_flags] ^ PieceKey[v][to] ^
                 PieceKey[pc][from] ^ PieceKey[pc][to];
        n->pawn_key = p->pawn_key;
        if (v < WhiteKnight) n->pawn_key ^= PieceKey[v][to];
        n->material = p->material - MaterialWeight[v];
        if ((p->material & UnusualMaterial) && v >= WhiteKnight && material_in_range()) n->material &= ~UnusualMaterial;

        if (pc < WhiteKnight) {  // a pawn
            n->pawn_key ^= PieceKey[pc][from] ^ PieceKey[pc][to];
            if (is_promotion(move)) promote(n, move, c, to);
            prefetch_pawn_entry(n->pawn_key);
        } else if (pc >= WhiteKing) {
            n->pawn_key ^= PieceKey[pc][from] ^ PieceKey[pc][to];
            prefetch_pawn_entry(n->pawn_key);
        } else if (v < WhiteKnight) {
            prefetch_pawn_entry(n->pawn_key);
        }
        n->fifty = 0;
    } else {
        n->capture = 0;
        n->fifty = static_cast<uint8_t>(p->fifty + (p->fifty < MaxFifty));  // saturates, never wraps
        Board.square[from] = 0;
        Board.square[to] = static_cast<uint8_t>(pc);
        Board.bb[pc] ^= bit(from) | bit(to);
        Board.bb[c] ^= bit(from) | bit(to);
        changed = bit(from) | bit(to);
        excluded = bit(to);

        n->castle_flags = p->castle_flags & CastleMask[from] & CastleMask[to];
        n->key =
            p->key ^ PieceKey[pc][from] ^ PieceKey[pc][to] ^ CastleKey[p->castle_flags] ^ CastleKey[n->castle_flags];
        n->pst = p->pst + PST[pc][to] - PST[pc][from];
        n->material = p->material;

        if (pc < WhiteKnight) {  // a pawn
            n->fifty = 0;
            n->pawn_key = p->pawn_key ^ PieceKey[pc][from] ^ PieceKey[pc][to];
            if (is_en_passant(move)) {
                const int e = to ^ 8, op = c ^ 3;
                Board.square[e] = 0;
                Board.bb[op] ^= bit(e);
                Board.bb[c ^ 1] ^= bit(e);
                n->key ^= PieceKey[op][e];
                n->pawn_key ^= PieceKey[op][e];
                n->pst -= PST[op][e];
                n->material -= MaterialWeight[op];
                changed |= bit(e);
            } else if (is_promotion(move)) {
                promote(n, move, c, to);
            } else if ((from ^ to) == 16) {
                const int m = (from + to) / 2;
                if (PawnAttacks[c][m] & Board.bb[c ^ 3]) {
                    n->ep_square = static_cast<uint8_t>(m);
                    n->key ^= EpKey[m & 7];
                }
            }
            prefetch_pawn_entry(n->pawn_key);
        } else {
            if (pc >= WhiteKing) {
                n->pawn_key = p->pawn_key ^ PieceKey[pc][from] ^ PieceKey[pc][to];
                prefetch_pawn_entry(n->pawn_key);
            } else {
                n->pawn_key = p->pawn_key;
            }
        }
    }

    if (p->ep_square != 0) n->key ^= EpKey[p->ep_square & 7];
    n->turn = static_cast<uint8_t>(p->turn ^ 1);
    n->key ^= TurnKey;
    prefetch_bucket(n->key);

    const Bitboard occ = occupancy();
    const int q = Board.square[to];
    if (q >= WhiteLightBishop && q <= BlackQueen) n->slider_att[to] = slider_attacks(q, to, occ);

    // Sliders whose old attack set meets a changed square look their set up again.
    Bitboard bishops = (Board.bb[6] | Board.bb[7] | Board.bb[8] | Board.bb[9]) & ~excluded;
    while (bishops) {
        const int s = pop_lsb(bishops);
        const Bitboard a = p->slider_att[s];
        n->slider_att[s] = (a & changed) ? bishop_attacks(s, occ) : a;
    }
    Bitboard rooks = (Board.bb[WhiteRook] | Board.bb[BlackRook]) & ~excluded;
    while (rooks) {
        const int s = pop_lsb(rooks);
        const Bitboard a = p->slider_att[s];
        n->slider_att[s] = (a & changed) ? rook_attacks(s, occ) : a;
    }
    Bitboard queens = (Board.bb[WhiteQueen] | Board.bb[BlackQueen]) & ~excluded;
    while (queens) {
        const int s = pop_lsb(queens);
        const Bitboard a = p->slider_att[s];
        if (!(a & changed))
            n->slider_att[s] = a;
        else if (!(changed & BishopRays[s]))
            n->slider_att[s] = (a & BishopRays[s]) | rook_attacks(s, occ);
        else if (!(changed & RookRays[s]))
            n->slider_att[s] = (a & RookRays[s]) | bishop_attacks(s, occ);
        else
            n->slider_att[s] = queen_attacks(s, occ);
    }

    current_record = n;
    node_count++;
    history_count++;
    KeyHistory[history_count] = n->key;
}

void undo_move(int move) {
    const PositionRecord* const p = current_record;
    const int to = move_to(move), from = move_from(move);
    const int s = p->turn, c = s ^ 1;
    if (is_castle(move)) {
        const CastleRule& rule = CastleRules[castle_index(to)];
        move_castling_pieces(c, to, from, rule.rook_to, rule.rook_from);
        current_record--;
        history_count--;
        return;
    }
    int pc;
    if (is_promotion(move)) {
        Board.bb[Board.square[to]] ^= bit(to);
        pc = c | WhitePawn;
    } else {
        pc = Board.square[to];
    }
    Board.square[from] = static_cast<uint8_t>(pc);
    Board.bb[pc] |= bit(from);
    Board.bb[c] |= bit(from);
    Board.bb[pc] &= ~bit(to);
    Board.bb[c] &= ~bit(to);
    Board.square[to] = p->capture;
    if (p->capture != 0) {
        Board.bb[p->capture] |= bit(to);
        Board.bb[s] |= bit(to);
    } else if (is_en_passant(move)) {
        const int e = to ^ 8;
        Board.square[e] = static_cast<uint8_t>(s | WhitePawn);
        Board.bb[s] |= bit(e);
        Board.bb[s | WhitePawn] |= bit(e);
    }
    current_record--;
    history_count--;
}

void do_null() {
    PositionRecord* const p = current_record;
    PositionRecord* const n = p + 1;
    n->key = p->key ^ TurnKey;
    if (p->ep_square != 0) n->key ^= EpKey[p->ep_square & 7];
    prefetch_bucket(n->key);

    n->pawn_key = p->pawn_key;
    n->eval_key = 0;
    n->turn = static_cast<uint8_t>(p->turn ^ 1);
    n->material = p->material;
    n->pst = p->pst;
    n->castle_flags = p->castle_flags;
    n->fifty = 0;
    n->ep_square = 0;
    n->capture = 0;

    Bitboard sliders = Board.bb[6] | Board.bb[7] | Board.bb[8] | Board.bb[9] | Board.bb[10] | Board.bb[11] |
                       Board.bb[12] | Board.bb[13];
    while (sliders) {
        const int s = pop_lsb(sliders);
        n->slider_att[s] = p->slider_att[s];
    }
    node_count++;
    current_record = n;

    // The evaluation results do not depend on the side to move.
    n->att[0] = p->att[0];
    n->att[1] = p->att[1];
    n->patt[0] = p->patt[0];
    n->patt[1] = p->patt[1];
    n->passed = p->passed;
    n->scale = p->scale;
    n->score = static_cast<int16_t>(-p->score);
    n->positional = static_cast<int16_t>(-p->positional);

    history_count++;
    KeyHistory[history_count] = n->key;
}

void undo_null() {
    current_record--;
    history_count--;
}
