// SPDX-License-Identifier: MIT
// Lowers the test process's descriptor limit for a scope, so that the code
// under test meets EMFILE exactly where the test wants it.
#pragma once

#include <algorithm>
#include <cstddef>
#include <sys/resource.h>
#include <vector>

#include "support/charmap_tree.h"

// Leaves exactly `free` more descriptors openable, and puts the old limit
// back at the end of the scope.
class scoped_descriptor_room {
public:
    explicit scoped_descriptor_room(std::size_t free)
    {
        getrlimit(RLIMIT_NOFILE, &old_);
        std::vector<int> open = open_descriptors();
        // A descriptor is refused when no number below the limit is free,
        // so the limit is the number below which exactly `free` are.
        rlim_t limit = 0;
        for (std::size_t room = 0;; ++limit) {
            bool taken = std::find(open.begin(), open.end(), static_cast<int>(limit)) != open.end();
            if (!taken && room++ == free)
                break;
        }
        struct rlimit lowered = old_;
        lowered.rlim_cur = limit;
        setrlimit(RLIMIT_NOFILE, &lowered);
    }
    scoped_descriptor_room(const scoped_descriptor_room&) = delete;
    scoped_descriptor_room& operator=(const scoped_descriptor_room&) = delete;
    ~scoped_descriptor_room() { setrlimit(RLIMIT_NOFILE, &old_); }

private:
    struct rlimit old_;
};
