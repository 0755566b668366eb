// SPDX-License-Identifier: MIT
// The pauses that a run under the failing-calls shim asked for, as its
// FAIL_PAUSES file noted them, and the check that a refusal which keeps
// passing is waited out with short pauses only.
#pragma once

#include <algorithm>
#include <cstddef>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "support/charmap_tree.h"
#include "support/shortage_wait.h"
#include "support/temp_dir.h"

// The pauses noted in `file`, in microseconds, in the order they were asked
// for; none when the file was never written.
inline std::vector<long long> noted_pauses(const std::string& file)
{
    std::vector<long long> pauses;
    std::error_code ignored;
    if (!std::filesystem::exists(file, ignored))
        return pauses;
    for (const std::string& line : output_lines(read_file(file)))
        pauses.push_back(std::stoll(line));
    return pauses;
}

// Whether the pauses come in runs that each start from the shortest pause
// and grow as the waiter makes them grow, with at most `most_in_a_row`
// pauses to a run: so it is when every refusal passes after at most that
// many attempts and the next refusal starts again from the shortest pause.
// `runs` is set to how many runs there were.
inline ::testing::AssertionResult pauses_start_again_from_the_shortest(
    const std::vector<long long>& pauses, std::size_t most_in_a_row, std::size_t& runs)
{
    const long long first = shortage_wait::first_pause.count();
    const long long longest = shortage_wait::longest_pause.count();
    runs = 0;
    std::size_t in_a_row = 0;
    for (std::size_t i = 0; i < pauses.size(); ++i) {
        if (pauses[i] == first) {
            ++runs;
            in_a_row = 1;
            continue;
        }
        if (i == 0 || pauses[i] != std::min(2 * pauses[i - 1], longest))
            return ::testing::AssertionFailure()
                   << "pause " << i << " of " << pauses[i] << " us does not follow one of "
                   << (i == 0 ? 0 : pauses[i - 1]) << " us";
        if (++in_a_row > most_in_a_row)
            return ::testing::AssertionFailure()
                   << "pause " << i << " of " << pauses[i] << " us is the " << in_a_row
                   << "th in a row, where no refusal lasts more than " << most_in_a_row
                   << " attempts";
    }
    return ::testing::AssertionSuccess();
}
