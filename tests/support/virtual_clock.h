// SPDX-License-Identifier: MIT
// What a run under the failing-calls shim slept on its virtual clock
// (FAIL_CLOCK): every pause it asked for returned at once and was counted,
// so that a test of a wait checks its length exactly, and quickly, without
// timing anything.
#pragma once

#include <chrono>
#include <cstdint>
#include <fstream>
#include <string>

struct virtual_sleep {
    std::chrono::microseconds slept{0};
    std::uint64_t pauses = 0;
};

// The counts that runs with FAIL_CLOCK set to `file` left there; none when
// no run wrote it.
inline virtual_sleep slept_on_virtual_clock(const std::string& file)
{
    std::uint64_t counts[2] = {0, 0};
    std::ifstream in(file, std::ios::binary);
    in.read(reinterpret_cast<char*>(counts), sizeof counts);
    virtual_sleep seen;
    if (in.gcount() == static_cast<std::streamsize>(sizeof counts)) {
        seen.slept = std::chrono::microseconds(static_cast<std::int64_t>(counts[0]));
        seen.pauses = counts[1];
    }
    return seen;
}
