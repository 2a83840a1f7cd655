/*
 * Passes the command line to engine_main; once that returns, the exit status is 0.
 */
#include "protocol/protocol.h"

int main(int argc, char** argv) { engine_main(argc, argv); }
