// SPDX-License-Identifier: MIT
// Owns the entry list that scandir() returns, and the entries in it.
#pragma once

#include <cerrno>
#include <cstdlib>
#include <dirent.h>
#include <span>

class scandir_list {
public:
    scandir_list(const char* directory, int (*filter)(const struct dirent*),
                 int (*compare)(const struct dirent**, const struct dirent**))
    {
        count_ = scandir(directory, &entries_, filter, compare);
        if (count_ < 0) {
            error_ = errno;
            entries_ = nullptr;
            count_ = 0;
        }
    }
    scandir_list(const scandir_list&) = delete;
    scandir_list& operator=(const scandir_list&) = delete;
    ~scandir_list()
    {
        for (int i = 0; i < count_; ++i)
            free(entries_[i]);
        free(entries_);
    }

    // Why the scan failed, or 0 when it did not.
    int error() const { return error_; }

    std::span<struct dirent* const> entries() const
    {
        return {entries_, static_cast<std::size_t>(count_)};
    }

private:
    struct dirent** entries_ = nullptr;
    int count_ = 0;
    int error_ = 0;
};
