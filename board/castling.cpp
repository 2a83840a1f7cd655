// The castling rules of the game: where the king and the rook of each right
// stand and land, the squares that must be empty and unattacked, and the
// table of rights each square's piece holds.  Written by position setup.
#include "board/board.h"

int chess960;
CastleRule CastleRules[4];
uint8_t CastleMask[64];
DroppedRight DroppedRights[MaxDroppedRights];
int dropped_rights;

void set_chess960(bool on) { chess960 = on ? 1 : 0; }

void set_castling(const int king_from[2], const int rook_from[4]) {
    for (uint8_t& m : CastleMask) m = 0xFF;
    for (int i = 0; i < 4; i++) {
        const int c = i & 1, base = c == White ? A1 : A8;
        const bool king_side = i < 2;
        const int kf = king_from[c], rf = rook_from[i];
        const int kt = base + (king_side ? 6 : 2), rt = base + (king_side ? 5 : 3);
        CastleRule& rule = CastleRules[i];
        rule.king_from = static_cast<uint8_t>(kf);
        rule.king_to = static_cast<uint8_t>(kt);
        rule.rook_from = static_cast<uint8_t>(rf);
        rule.rook_to = static_cast<uint8_t>(rt);
        rule.empty = (Between[kf][kt] | bit(kt) | Between[rf][rt] | bit(rt)) & ~(bit(kf) | bit(rf));
        rule.safe = Between[kf][kt] | bit(kt);
        rule.passed = Between[kf][kt];
        rule.uncovers = !king_side && rf == base + 1;
        CastleMask[kf] &= static_cast<uint8_t>(~(1 << i));
        CastleMask[rf] &= static_cast<uint8_t>(~(1 << i));
    }
}
