// SPDX-License-Identifier: MIT
// Owns a stdio stream and closes it on destruction.
#pragma once

#include <cstdio>
#include <utility>

// Keeps one FILE* or null; moving from it, release() and close() each leave null behind, so the
// destructor then does nothing.
class file_stream {
public:
    file_stream() = default;
    explicit file_stream(FILE* stream) : stream_(stream) {}
    file_stream(file_stream&& other) noexcept : stream_(std::exchange(other.stream_, nullptr)) {}
    file_stream& operator=(file_stream&& other) noexcept
    {
        if (this != &other) {
            close();
            stream_ = std::exchange(other.stream_, nullptr);
        }
        return *this;
    }
    file_stream(const file_stream&) = delete;
    file_stream& operator=(const file_stream&) = delete;
    ~file_stream() { close(); }

    FILE* get() const { return stream_; }
    explicit operator bool() const { return stream_ != nullptr; }
    // The caller must close the returned stream; this object no longer will.
    FILE* release() { return std::exchange(stream_, nullptr); }
    // Returns fclose's result, which shows a failed last flush; the destructor and move assignment
    // drop it.
    int close()
    {
        if (stream_ == nullptr)
            return 0;
        return std::fclose(std::exchange(stream_, nullptr));
    }

private:
    FILE* stream_ = nullptr;
};
