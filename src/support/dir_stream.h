// SPDX-License-Identifier: MIT
// Owns a directory stream and closes it on destruction.
#pragma once

#include <dirent.h>
#include <utility>

// Holds one DIR* or null; a move empties its source, so the source's destructor closes nothing.
class dir_stream {
public:
    dir_stream() = default;
    explicit dir_stream(DIR* stream) : stream_(stream) {}
    dir_stream(dir_stream&& other) noexcept : stream_(std::exchange(other.stream_, nullptr)) {}
    dir_stream& operator=(dir_stream&& other) noexcept
    {
        // Without this test, self-assignment would close the stream and keep null.
        if (this != &other) {
            close();
            stream_ = std::exchange(other.stream_, nullptr);
        }
        return *this;
    }
    dir_stream(const dir_stream&) = delete;
    dir_stream& operator=(const dir_stream&) = delete;
    ~dir_stream() { close(); }

    DIR* get() const { return stream_; }
    explicit operator bool() const { return stream_ != nullptr; }
    int close()
    {
        if (stream_ == nullptr)
            return 0;
        // The pointer is cleared before closedir runs, so a second call or the destructor finds
        // null and returns 0.
        return closedir(std::exchange(stream_, nullptr));
    }

private:
    DIR* stream_ = nullptr;
};
