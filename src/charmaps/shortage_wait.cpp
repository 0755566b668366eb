/*
 * Sleeps for doubling lengths between attempts, charging each pause to the charmap and to the
 * listing.
 */
#include "charmaps/shortage_wait.h"

#include <cerrno>
#include <ctime>

bool shortage_wait::pause()
{
    if (pauses_ == pauses_per_charmap)
        return false;
    duration length = first_pause * (1U << pauses_);
    // Ten vain pauses cost 1023 ms, so a second charmap given up is refused its tenth: 1534 + 512
    // exceeds 2000.
    if (spent_ + length > listing_budget)
        return false;
    ++pauses_;
    charmap_spent_ += length;
    spent_ += length;
    auto seconds = std::chrono::duration_cast<std::chrono::seconds>(length);
    struct timespec left = {static_cast<time_t>(seconds.count()),
                            static_cast<long>((length - seconds).count() * 1000)};
    // A signal that interrupts the pause does not shorten it.
    while (nanosleep(&left, &left) != 0 && errno == EINTR) {}
    return true;
}
