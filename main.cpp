#include "protocol/protocol.h"

int main() { engine_main(); }
