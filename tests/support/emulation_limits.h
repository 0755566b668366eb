// SPDX-License-Identifier: MIT
// The tests that user-mode emulation of another machine cannot run, and
// the listener that skips them there, saying why.
#pragma once

#include <gtest/gtest.h>

// True when the test program runs under an emulator: the cross build's
// test runner says so in LOCALE_TEST_EMULATOR.
bool running_under_emulator();

// Skips, at its start and only under an emulator, each test that the
// emulator cannot run.
class emulation_limits : public testing::EmptyTestEventListener {
public:
    void OnTestStart(const testing::TestInfo& test) override;
};
