// SPDX-License-Identifier: MIT
// The tests that user-mode emulation of another machine, or the target's
// C library as the tests run it, cannot run, and the listener that skips
// them there, saying why.
#pragma once

#include <gtest/gtest.h>

// True when the test program runs under an emulator: the cross build's
// test runner says so in LOCALE_TEST_EMULATOR.
bool running_under_emulator();

// Skips, at its start, each test that the emulator or the target cannot
// run, and only where the limit holds (under an emulator, without a
// converter).
class emulation_limits : public testing::EmptyTestEventListener {
public:
    void OnTestStart(const testing::TestInfo& test) override;
};
