// SPDX-License-Identifier: MIT
// How long a test waits for what should follow at once (a process that
// ends, a child that starts, a listing that returns) before it takes the
// run for hung and says so. It decides nothing about speed: these things
// take milliseconds, and the guard leaves room for an emulated processor
// on a loaded machine many times over, so that only a run that would never
// get there reaches it.
#pragma once

#include <chrono>

inline constexpr std::chrono::seconds hang_guard{120};
