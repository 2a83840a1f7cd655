// Test entry: the engine's tables are built once, with a small Hash table.
#include <gtest/gtest.h>

#include "protocol/protocol.h"

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    engine_init(4);
    return RUN_ALL_TESTS();
}
