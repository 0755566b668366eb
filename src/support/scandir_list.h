// Owns the entry list that scandir() returns, and the entries in it.
#pragma once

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

    std::span<struct dirent* const> entries() const
    {
        return {entries_, static_cast<std::size_t>(count_)};
    }

private:
    struct dirent** entries_ = nullptr;
    int count_ = 0;
};
