// SPDX-License-Identifier: MIT
// The entry point of every test program: the framework's own, with the
// tests that an emulator cannot run skipped there.
#include <gtest/gtest.h>

#include "support/emulation_limits.h"

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    testing::UnitTest::GetInstance()->listeners().Append(new emulation_limits);
    return RUN_ALL_TESTS();
}
