// The board, the position stack and the key history of each thread.
#include "board/board.h"

THREAD_LOCAL BoardState Board;
THREAD_LOCAL PositionRecord PositionStack[StackSize];
THREAD_LOCAL PositionRecord* current_record;
THREAD_LOCAL uint64_t KeyHistory[KeyHistorySize];
THREAD_LOCAL int32_t history_count;
THREAD_LOCAL uint64_t node_count;
