// SPDX-License-Identifier: MIT
// Waits out a refusal of a process or a descriptor before it costs what
// the program was reading, the way a shell retries a refused fork: a short
// pause that grows, a few times. Another process of the same user ending a
// child, or closing a descriptor, is usually all it takes; on a busy
// machine that may take a while, so the pauses stop growing early and the
// item (a charmap, a locale file) is tried often rather than late. The
// pauses that were in vain share a budget for the whole run, so that a
// shortage that lasts (a process limit with no room for even one
// decompressor, a descriptor limit with no room for one file) costs a
// bounded wait over everything the run reads, not one for every item; a
// pause after which the item was had is not charged, so that a shortage
// that keeps passing costs nothing however long the run goes on.
#pragma once

#include <cerrno>
#include <chrono>

// The error numbers of a refusal for want of processes or descriptors,
// which may pass, unlike a reason that waiting does not change; in the
// order their losses are reported.
inline constexpr int shortage_reasons[] = {EAGAIN, EMFILE, ENFILE};

inline bool is_shortage(int error_number)
{
    for (int reason : shortage_reasons)
        if (error_number == reason)
            return true;
    return false;
}

// The error number with which opening path failed, as far as waiting is
// concerned: a refusal of a descriptor for a file that is not there is its
// absence, which no wait changes and which costs nothing.
int open_failure(const char* path, int error_number);

class shortage_wait {
public:
    using duration = std::chrono::microseconds;

    static constexpr duration first_pause{1000};          // doubling from 1 ms
    static constexpr duration longest_pause{64'000};      // up to 64 ms
    static constexpr duration most_per_item{1'000'000};   // given up after 1 s
    static constexpr duration listing_budget{2'000'000};  // in vain, in all

    // How many pauses one item gets while the run's budget lasts.
    static constexpr unsigned pauses_per_item()
    {
        unsigned pauses = 0;
        duration total{0};
        for (duration next = first_pause; total + next <= most_per_item;
             next = next * 2 < longest_pause ? next * 2 : longest_pause) {
            total += next;
            ++pauses;
        }
        return pauses;
    }

    // Sleeps before the next attempt at the item that was refused; false,
    // at once, when that item has been waited for long enough or the run's
    // budget is spent, so that the refusal is to be taken as lasting.
    bool pause();

    // The item that was refused has been had (or was never refused), or
    // has been given up: the next refusal starts again from the shortest
    // pause, and only the pauses of one given up stay charged.
    void item_done(bool had)
    {
        if (had)
            spent_ -= item_spent_;
        item_spent_ = duration{0};
        next_pause_ = first_pause;
    }

    // Makes attempt() once, and again after each refusal for as long as
    // pause() allows, then settles the item. attempt() answers 0 when it
    // had its item, else the error number that kept it from it; what the
    // last attempt answered is the answer, so that a shortage here is one
    // that lasted.
    template <typename Attempt> int retry(Attempt attempt)
    {
        for (;;) {
            const int error_number = attempt();
            if (is_shortage(error_number) && pause())
                continue;
            item_done(!is_shortage(error_number));
            return error_number;
        }
    }

private:
    duration next_pause_ = first_pause;
    duration item_spent_{0};
    duration spent_{0};
};
