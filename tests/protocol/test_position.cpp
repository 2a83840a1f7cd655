// The position command: setup, the move list, and its refusals.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "board/board.h"
#include "engine_process.h"
#include "protocol/protocol.h"
#include "search/search.h"
#include "search_test_util.h"

namespace {

// Sends position lines through command, which returns the reply text, and then inspects the
// engine's globals. After an accepted line the resulting position sits at the root of
// PositionStack, and KeyHistory holds the keys from the first position to the current one, at
// indices 0 to history_count. Expected keys come from keys_along, which plays the same moves
// without the command and must run before it, because both use the same board. That state passes
// from one test to the next, so some tests end by returning to the start position. The last test
// sends its lines to the built binaries instead.
const uint64_t StartKey = 0xFE20AB45636FFACDULL;

// The keys of the positions along a move list, made directly.
std::vector<uint64_t> keys_along(const char* fen, const std::vector<const char*>& moves) {
    // The result has one key more than there are moves, since the starting position comes first.
    std::vector<uint64_t> keys;
    // A fatal assertion is not possible in a function that returns a value, so a refused FEN is
    // only recorded here.
    EXPECT_EQ(setup_position(fen), nullptr);
    keys.push_back(current_record->key);
    for (const char* m : moves) {
        // Each text is parsed on the board left by the move before it, so the moves must be made
        // one at a time and in order.
        do_move(move_from_text(m));
        keys.push_back(current_record->key);
    }
    return keys;
}

// An empty history still has one entry: KeyHistory[0] is the key of the current position.
void expect_start_position() {
    EXPECT_EQ(PositionStack[0].key, StartKey);
    EXPECT_EQ(current_record, PositionStack);
    EXPECT_EQ(history_count, 0);
    EXPECT_EQ(KeyHistory[0], StartKey);
}

}  // namespace

TEST(Position, Startpos_With_Moves_Plays_Them_And_Keeps_Every_Key) {
    const std::vector<uint64_t> keys = keys_along(StartFen, {"e2e4", "e7e5", "g1f3"});
    // Read after keys_along, so that the moves made there stay out of the difference.
    const uint64_t nodes_before = node_count;
    ASSERT_EQ(command("position startpos moves e2e4 e7e5 g1f3"), "");
    EXPECT_EQ(node_count, nodes_before + 3);  // one per listed move
    EXPECT_EQ(current_record, PositionStack);
    EXPECT_EQ(PositionStack[0].turn, Black);
    EXPECT_EQ(history_count, 3);
    // Three moves leave four keys, from the start position at index 0 to the current one at index
    // 3.
    for (int i = 0; i <= 3; i++) EXPECT_EQ(KeyHistory[i], keys[i]) << i;
    EXPECT_EQ(PositionStack[0].key, keys[3]);
    // The pawn move e7e5 puts the counter at 0 and the knight move g1f3 raises it to 1.
    EXPECT_EQ(PositionStack[0].fifty, 1);
    EXPECT_EQ(Board.square[F3], WhiteKnight);
    EXPECT_EQ(Board.square[E5], BlackPawn);
    EXPECT_EQ(Board.square[G1], 0);
}

// The list holds castling on both sides, an en-passant capture (a2a4, b4a3) and a capture on a1
// that promotes to a knight. Comparing all nine keys shows at which ply a difference begins.
TEST(Position, Fen_With_Moves_Plays_Special_Moves) {
    const char* const fen = "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1";
    const std::vector<uint64_t> keys =
        keys_along(fen, {"e1g1", "e8c8", "a2a4", "b4a3", "d5d6", "a3b2", "d6c7", "b2a1n"});
    ASSERT_EQ(command(std::string("position fen ") + fen + " moves e1g1 e8c8 a2a4 b4a3 d5d6 a3b2 d6c7 b2a1n"), "");
    EXPECT_EQ(history_count, 8);
    for (int i = 0; i <= 8; i++) EXPECT_EQ(KeyHistory[i], keys[i]) << i;
    EXPECT_EQ(Board.square[A1], BlackKnight);
    EXPECT_EQ(Board.square[G1], WhiteKing);
    EXPECT_EQ(Board.square[C8], BlackKing);
    EXPECT_EQ(Board.square[A4], 0);  // taken en passant
}

TEST(Position, Startpos_With_An_Empty_Move_List_Gives_The_Start_Position) {
    for (const char* line :
         {"position startpos", "position startpos moves", "position startpos moves ", "\tposition  startpos\t"}) {
        SCOPED_TRACE(line);
        // A move is played first, so that a line which did nothing would leave a history of 1 and
        // fail.
        command("position startpos moves e2e4");
        ASSERT_EQ(history_count, 1);
        EXPECT_EQ(command(line), "");
        expect_start_position();
    }
}

// The command word must end where it is expected to: positionxyz is an unknown command, not a
// position line with a bad argument. Each reply is compared whole, with its line end.
TEST(Position, Lines_Of_Another_Shape_Are_Refused_And_The_Position_Kept) {
    const struct {
        const char* line;
        const char* reply;
    } cases[] = {
        {"position", "info string position refused, position kept: position needs startpos or fen\n"},
        {"position fen", "info string position refused, position kept: position fen needs a FEN\n"},
        {"position fen moves e2e4", "info string position refused, position kept: position fen needs a FEN\n"},
        {"position startpos e2e4",
         "info string position refused, position kept: only a move list, after the word moves, may follow the "
         "position\n"},
        {"position startfen", "info string position refused, position kept: position needs startpos or fen\n"},
        {"position e2e4", "info string position refused, position kept: position needs startpos or fen\n"},
        {"positionxyz", "info string unknown command: positionxyz\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        // Gives the refused line something to lose: both the key after e2e4 and the history of one
        // move must survive it.
        command("position startpos moves e2e4");
        const uint64_t key = PositionStack[0].key;
        EXPECT_EQ(command(c.line), c.reply);
        EXPECT_EQ(PositionStack[0].key, key);
        EXPECT_EQ(history_count, 1);
    }
}

// The key after both moves shows that extra spaces neither end the list early nor count as an
// empty, illegal move.
TEST(Position, Spaces_Around_Moves_Are_Accepted) {
    static const char* const lines[] = {
        "position startpos moves e2e4 e7e5",     "position startpos moves e2e4 e7e5 ",
        "position startpos moves  e2e4    e7e5", "position startpos moves e2e4 e7e5   ",
        "position   startpos   moves e2e4 e7e5",
    };
    const std::vector<uint64_t> keys = keys_along(StartFen, {"e2e4", "e7e5"});
    for (const char* line : lines) {
        SCOPED_TRACE(line);
        EXPECT_EQ(command(line), "");
        EXPECT_EQ(history_count, 2);
        EXPECT_EQ(PositionStack[0].key, keys[2]);
    }
}

// Moves before the bad token stay played and those after it are ignored: in the first row e2e4
// counts, e7e9 is reported and g1f3 is never tried.
TEST(Position, Bad_Token_Ends_The_List_After_The_Previous_Move) {
    struct Case {
        const char* line;
        int played;
        const char* token;
    };
    static const Case cases[] = {
        {"position startpos moves e2e4 e7e9 g1f3", 1, "e7e9"},
        {"position startpos moves e2e4 i7i5", 1, "i7i5"},
        {"position startpos moves e2e4 e7e5 g1", 2, "g1"},
        {"position startpos moves e2e4 e7e", 1, "e7e"},
        {"position startpos moves e2e5", 0, "e2e5"},            // not a legal move
        {"position startpos moves e2e4 e2e4", 1, "e2e4"},       // no piece there
        {"position startpos moves e2e4 e7e5 e1g1", 2, "e1g1"},  // castling through pieces
        {"position startpos moves E2E4", 0, "E2E4"},
        {"position fen k7/4P3/8/8/8/8/8/4K3 w - - 0 1 moves e7e8Q", 0, "e7e8Q"},  // no plain move to the last rank
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        const std::string out = command(c.line);
        EXPECT_EQ(out, std::string("info string illegal move ") + c.token + ", position after the previous move\n");
        EXPECT_EQ(history_count, c.played);
        EXPECT_EQ(current_record, PositionStack);
        // After a list that was cut short, the newest history entry must still be the key of the
        // root position.
        EXPECT_EQ(KeyHistory[history_count], PositionStack[0].key);
    }
}

TEST(Position, Refused_Fen_Keeps_The_Position_And_Its_Moves) {
    command("position startpos moves e2e4 e7e5");
    const uint64_t key = PositionStack[0].key;
    // The rank written as 9 makes the FEN invalid, so the move list behind it must not be played
    // on the old position either.
    const std::string out = command("position fen rnbqkbnr/pppppppp/9/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1 moves e2e4");
    EXPECT_EQ(out, "info string FEN refused, position kept: an unknown character in the piece placement\n");
    EXPECT_EQ(PositionStack[0].key, key);
    EXPECT_EQ(history_count, 2);
    EXPECT_EQ(command("position fen 4k3/8/8/8/8/8/8/8 w - - 0 1"),
              "info string FEN refused, position kept: White must have exactly one king\n");
    EXPECT_EQ(PositionStack[0].key, key);
}

TEST(Position, Move_List_Stops_Before_The_Key_History_Runs_Out) {
    std::string line = "position startpos moves";
    // 500 rounds of four plies give 2000 moves, all legal, so only the length can stop the list.
    for (int i = 0; i < 500; i++) line += " g1f3 g8f6 f3g1 f6g8";
    const std::string out = command(line);
    EXPECT_EQ(out.rfind("info string move list too long", 0), 0u) << out;
    // One report covers the whole rest of the list, not one for each move left over.
    EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 1);
    // The list must leave StackSize entries free above the game's keys. Together with the next
    // check, the count has to lie within the last four values up to that limit, so stopping far
    // too early fails as well.
    EXPECT_LE(history_count, KeyHistorySize - 1 - StackSize);
    EXPECT_GT(history_count, KeyHistorySize - 1 - StackSize - 4);
    EXPECT_EQ(current_record, PositionStack);
    // The knights came home every four plies: the keys repeat with that period.
    for (int i = 4; i <= history_count; i++) ASSERT_EQ(KeyHistory[i], KeyHistory[i - 4]) << i;
    EXPECT_EQ(KeyHistory[history_count], PositionStack[0].key);
    command("position startpos");
}

// The fifty-move counter is a byte: over a longer run of reversible plies it
// must stay at its top value, not wrap around to a small count that would
// hide the draw by the fifty-move rule.
TEST(Position, Fifty_Move_Counter_Saturates_Instead_Of_Wrapping) {
    std::string line = "position startpos moves";
    // 260 is past the range of a byte: a counter that wrapped would show 260 - 256 = 4, and not
    // 255.
    for (int i = 0; i < 65; i++) line += " g1f3 g8f6 f3g1 f6g8";  // 260 plies
    EXPECT_EQ(command(line), "");
    EXPECT_EQ(history_count, 260);
    EXPECT_EQ(PositionStack[0].fifty, 255);
    command("position startpos");
}

// A long run of reversible plies in which no position comes twice, so that
// only the fifty-move rule can make the won position a draw.
TEST(Position, The_Fifty_Move_Rule_Alone_Draws_A_Won_Position) {
    const char* const fen = "k7/8/8/3n4/8/8/8/KQR4R w - - 0 1";
    const std::string moves = fresh_quiet_moves(fen, 102);
    ASSERT_FALSE(moves.empty()) << "no run of 102 fresh quiet moves";
    // The moves are appended directly to the word moves, so the generated text has to begin with a
    // space.
    const std::string line = std::string("position fen ") + fen + " moves" + moves;
    EXPECT_EQ(command(line), "");
    // 102 plies is an even number, so White, the stronger side, is to move again and the draw
    // score cannot come from Black's turn.
    ASSERT_EQ(history_count, 102);
    EXPECT_EQ(PositionStack[0].fifty, 102);
    EXPECT_EQ(PositionStack[0].turn, White);
    // The history holds 103 keys for 102 plies. They are sorted in a copy, which puts equal keys
    // side by side and leaves the engine's history as it was.
    std::vector<uint64_t> keys(KeyHistory, KeyHistory + history_count + 1);
    std::sort(keys.begin(), keys.end());
    EXPECT_EQ(std::adjacent_find(keys.begin(), keys.end()), keys.end()) << "no position comes twice";
    current_record = PositionStack;
    // The window is fully open, so the score is not cut off at a bound and can be compared with
    // exactly 0.
    EXPECT_EQ(pv_search(-MateValue, MateValue, 20), 0) << "a queen and a rook up, but drawn by the fifty-move rule";
    // Two plies earlier the counter is below the rule: taking the knight
    // starts it again, and White is winning.
    command(line.substr(0, line.rfind(' ', line.rfind(' ') - 1)));
    ASSERT_EQ(PositionStack[0].fifty, 100);
    current_record = PositionStack;
    EXPECT_GT(pv_search(-MateValue, MateValue, 20), 900);
    command("position startpos");
}

// One session mixes a bad move, a refused FEN and a good position, which shows that the process
// carries on after each refusal.
TEST(Position, Through_The_Binaries_Of_Both_Word_Sizes) {
    for (const char* binary : {engine_binary(), peer_binary()}) {
        // An empty path means that there is no such binary to run, and it is skipped.
        if (!*binary) continue;
        SCOPED_TRACE(binary);
        // Starts at a value other than 0, so that a status which was never filled in cannot pass
        // for a clean exit.
        int status = -1;
        const std::string out = run_session(
            "position startpos moves e2e4 e7e9\n"
            "position fen 8/8/8 w - - 0 1\n"
            "position fen 4k3/8/8/8/8/8/8/4K3 w - - 0 1 moves e1e2 e8e7\n"
            "isready\n"
            "go depth 1\n"
            "isready\n",
            &status, 60000, binary);
        EXPECT_EQ(status, 0);
        // The search is of the last position: only the White king's moves
        // from e2 and the kings' replies.
        EXPECT_EQ(out.substr(0, out.find("info depth 1\n")),
                  "Brisel 1.0a\n\n"
                  "info string illegal move e7e9, position after the previous move\n"
                  "info string FEN refused, position kept: the piece placement has fewer than 8 ranks\n"
                  "readyok\n");
        EXPECT_NE(out.find("info depth 1\n"), std::string::npos) << out;
        EXPECT_NE(out.find("\nbestmove e2"), std::string::npos) << out;
    }
}
