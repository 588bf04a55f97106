// The main of every test program: GoogleTest's, or a warm program's.
#include <gtest/gtest.h>

#include "testing/warm_program.h"

int main(int argc, char** argv) {
    zt::ServeWarm(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
