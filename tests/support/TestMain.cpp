// Shared entry of every test program: the engine expects the main thread to
// own a temporary stack before any test runs, as the player does at start-up.
#include <gtest/gtest.h>

#include "tests/support/EngineTestEnvironment.h"

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    velto::test::InitializeEngineForTests();
    const int result = RUN_ALL_TESTS();
    velto::test::ShutdownEngineForTests();
    return result;
}
