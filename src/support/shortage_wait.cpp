// SPDX-License-Identifier: MIT
#include "support/shortage_wait.h"

#include <algorithm>
#include <ctime>
#include <sys/stat.h>

int open_failure(const char* path, int error_number)
{
    // Looking needs no descriptor. Whatever else keeps the file from being
    // looked at would keep it from being opened as well.
    struct stat status;
    if (is_shortage(error_number) && stat(path, &status) != 0 && !is_shortage(errno))
        return errno;
    return error_number;
}

// Charges the pause to both the item and the run before sleeping; a refusal changes nothing.
bool shortage_wait::pause()
{
    duration length = next_pause_;
    // Tested before sleeping: pauses of 1 to 32 ms total 63, fourteen of 64 reach 959, and another
    // would pass 1000.
    if (item_spent_ + length > most_per_item || spent_ + length > listing_budget)
        return false;
    next_pause_ = std::min(2 * next_pause_, longest_pause);
    item_spent_ += length;
    spent_ += length;
    auto seconds = std::chrono::duration_cast<std::chrono::seconds>(length);
    struct timespec left = {static_cast<time_t>(seconds.count()),
                            static_cast<long>((length - seconds).count() * 1000)};
    // A signal that interrupts the pause does not shorten it.
    while (nanosleep(&left, &left) != 0 && errno == EINTR) {}
    return true;
}
