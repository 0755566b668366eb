// SPDX-License-Identifier: MIT
// Waits out a refusal of a process or a descriptor before it costs a name,
// the way a shell retries a refused fork: a short pause that grows, a few
// times. Another process of the same user ending a child, or closing a
// descriptor, is usually all it takes; on a busy machine that may take a
// while, so the pauses stop growing early and the charmap is tried often
// rather than late. The pauses that were in vain share a budget for the
// whole listing, so that a shortage that lasts (a process limit with no
// room for even one decompressor) costs a bounded wait over the whole
// directory, not one for every charmap in it; a pause after which the
// charmap was had is not charged, so that a shortage that keeps passing
// costs no name however long the listing runs.
#pragma once

#include <chrono>

class shortage_wait {
public:
    using duration = std::chrono::microseconds;

    static constexpr duration first_pause{1000};            // doubling from 1 ms
    static constexpr duration longest_pause{64'000};        // up to 64 ms
    static constexpr duration most_per_charmap{1'000'000};  // given up after 1 s
    static constexpr duration listing_budget{2'000'000};    // in vain, in all

    // How many pauses one charmap gets while the listing's budget lasts.
    static constexpr unsigned pauses_per_charmap()
    {
        unsigned pauses = 0;
        duration total{0};
        for (duration next = first_pause; total + next <= most_per_charmap;
             next = next * 2 < longest_pause ? next * 2 : longest_pause) {
            total += next;
            ++pauses;
        }
        return pauses;
    }

    // Sleeps before the next attempt at the charmap that was refused; false,
    // at once, when that charmap has been waited for long enough or the
    // listing's budget is spent, so that the refusal is to be taken as
    // lasting.
    bool pause();

    // The charmap that was refused has been had (or was never refused), or
    // has been given up: the next refusal starts again from the shortest
    // pause, and only the pauses of one given up stay charged.
    void charmap_done(bool had)
    {
        if (had)
            spent_ -= charmap_spent_;
        charmap_spent_ = duration{0};
        next_pause_ = first_pause;
    }

private:
    duration next_pause_ = first_pause;
    duration charmap_spent_{0};
    duration spent_{0};
};
