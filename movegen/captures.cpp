// Captures of chosen targets, en-passant captures and queen promotions, each
// scored so that the most valuable victim and the cheapest attacker come
// first.
#include "movegen/movegen.h"

namespace {

// Captures of targets by the sliders in `pieces`, by ascending from-square,
// read from the attack sets kept in the record.
inline uint32_t* slider_captures(Bitboard pieces, Bitboard targets, int bonus, uint32_t* list) {
    const PositionRecord* const r = current_record;
    while (pieces) {
        const int from = pop_lsb(pieces);
        Bitboard to_set = r->slider_att[from] & targets;
        while (to_set) {
            const int to = pop_lsb(to_set);
            *list++ = scored_move(make_move(from, to), capture_score(Board.square[to], bonus));
        }
    }
    return list;
}

}  // namespace

uint32_t* gen_captures(Bitboard targets, uint32_t* list) {
    const PositionRecord* const r = current_record;
    const int c = r->turn;
    const int s = SideBonus[c];
    const Bitboard own_pawns = Board.bb[c | WhitePawn];

    // En passant, whatever the targets: the pawn on the higher file first (it
    // moves towards the a-file), then the one on the lower file.
    if (r->ep_square != 0) {
        const int ep = r->ep_square;
        Bitboard takers = PawnAttacks[c ^ 1][ep] & own_pawns;
        while (takers) {
            const int from = msb(takers);
            takers ^= bit(from);
            *list++ = scored_move(make_move(from, ep, MoveEnPassant), EnPassantScore);
        }
    }

    if (targets & r->att[c]) {
        // Pawns that do not promote: all captures towards the a-file, then all
        // towards the h-file, to-squares ascending.
        const Bitboard pawns = own_pawns & ~SeventhRank[c];
        const int pawn_bonus = CaptureBonus[WhitePawn] + s;
        Bitboard west, east;
        int west_step, east_step;  // from = to - step
        if (c == White) {
            west = ((pawns & NotFileA) << 7) & targets;
            east = ((pawns & NotFileH) << 9) & targets;
            west_step = 7;
            east_step = 9;
        } else {
            west = ((pawns & NotFileA) >> 9) & targets;
            east = ((pawns & NotFileH) >> 7) & targets;
            west_step = -9;
            east_step = -7;
        }
        while (west) {
            const int to = pop_lsb(west);
            *list++ = scored_move(make_move(to - west_step, to), capture_score(Board.square[to], pawn_bonus));
        }
        while (east) {
            const int to = pop_lsb(east);
            *list++ = scored_move(make_move(to - east_step, to), capture_score(Board.square[to], pawn_bonus));
        }

        Bitboard knights = Board.bb[c | WhiteKnight];
        while (knights) {
            const int from = pop_lsb(knights);
            Bitboard to_set = KnightAttacks[from] & targets;
            while (to_set) {
                const int to = pop_lsb(to_set);
                *list++ =
                    scored_move(make_move(from, to), capture_score(Board.square[to], CaptureBonus[WhiteKnight] + s));
            }
        }

        list = slider_captures(Board.bb[c | WhiteLightBishop] | Board.bb[c | WhiteDarkBishop], targets,
                               CaptureBonus[WhiteLightBishop] + s, list);

        // The king never takes a defended piece.
        const int k = king_square(c);
        Bitboard to_set = KingAttacks[k] & targets & ~r->att[c ^ 1];
        while (to_set) {
            const int to = pop_lsb(to_set);
            *list++ = scored_move(make_move(k, to), capture_score(Board.square[to], CaptureBonus[WhiteKing] + s));
        }

        list = slider_captures(Board.bb[c | WhiteRook], targets, CaptureBonus[WhiteRook] + s, list);
        list = slider_captures(Board.bb[c | WhiteQueen], targets, CaptureBonus[WhiteQueen] + s, list);
    }

    // Queen promotions, whatever the targets: push first, then the captures.
    Bitboard promoting = own_pawns & SeventhRank[c];
    if (promoting) {
        const Bitboard enemies = Board.bb[c ^ 1];
        const Bitboard occ = occupancy();
        while (promoting) {
            const int from = pop_lsb(promoting);
            const int ahead = c == White ? from + 8 : from - 8;
            if (!(occ & bit(ahead))) *list++ = scored_move(make_move(from, ahead, MovePromoQueen), PromotionPushScore);
            // White: from + 7 (not on the a-file), from + 9 (not on the h-file);
            // Black: from - 7 (not on the h-file), from - 9 (not on the a-file).
            const int first = c == White ? from + 7 : from - 7;
            const int second = c == White ? from + 9 : from - 9;
            const bool first_ok = c == White ? file_of(from) != 0 : file_of(from) != 7;
            const bool second_ok = c == White ? file_of(from) != 7 : file_of(from) != 0;
            if (first_ok && (enemies & bit(first)))
                *list++ = scored_move(make_move(from, first, MovePromoQueen),
                                      capture_score(Board.square[first], PromotionCaptureBonus + s));
            if (second_ok && (enemies & bit(second)))
                *list++ = scored_move(make_move(from, second, MovePromoQueen),
                                      capture_score(Board.square[second], PromotionCaptureBonus + s));
        }
    }

    *list = 0;
    return list;
}
