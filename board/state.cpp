// The one board, the position stack and the key history.
#include "board/board.h"

BoardState Board;
PositionRecord PositionStack[StackSize];
PositionRecord* current_record = PositionStack;
uint64_t KeyHistory[KeyHistorySize];
int32_t history_count;
uint64_t node_count;
