// Waits out a refusal of a process or a descriptor before it costs a name,
// the way a shell retries a refused fork: a short pause that doubles, a few
// times. Another process of the same user ending a child, or closing a
// descriptor, is usually all it takes. The pauses that were in vain share a
// budget for the whole listing, so that a shortage that lasts (a process
// limit with no room for even one decompressor) costs a bounded wait over
// the whole directory, not one for every charmap in it; a pause after which
// the charmap was had is not charged, so that a shortage that keeps passing
// costs no name however long the listing runs.
#pragma once

#include <chrono>

class shortage_wait {
public:
    using duration = std::chrono::microseconds;

    static constexpr duration first_pause{1000};
    static constexpr unsigned pauses_per_charmap = 10;  // 1 ms doubling to 512 ms
    static constexpr duration listing_budget{2'000'000};

    // Sleeps before the next attempt at the charmap that was refused; false,
    // at once, when that charmap has had all its pauses or the listing's
    // budget is spent, so that the refusal is to be taken as lasting.
    bool pause();

    // The charmap that was refused has been had (or was never refused), or
    // has been given up: the next refusal starts again from the shortest
    // pause, and only the pauses of one given up stay charged.
    void charmap_done(bool had)
    {
        if (had)
            spent_ -= charmap_spent_;
        charmap_spent_ = duration{0};
        pauses_ = 0;
    }

private:
    unsigned pauses_ = 0;
    duration charmap_spent_{0};
    duration spent_{0};
};
