// The main of every test program: GoogleTest's, or a warm program's.
#include <gtest/gtest.h>

#include "testing/warm_program.h"

int main(int argc, char** argv) {
    if (const auto served = zt::ServeWarm(argc, argv)) return *served;
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
