// SPDX-License-Identifier: MIT
// A bounds-checked view of bytes read from a file. Every accessor takes
// 64-bit offsets and lengths, so that a file-supplied offset plus a size can
// never wrap around and pass a check, and returns nothing when the range
// does not lie wholly inside the view.
#pragma once

#include <cstdint>
#include <cstring>
#include <optional>

class byte_view {
public:
    byte_view() = default;
    byte_view(const void* data, std::uint64_t size)
        : data_(static_cast<const unsigned char*>(data)), size_(size)
    {
    }

    const unsigned char* data() const { return data_; }
    std::uint64_t size() const { return size_; }

    bool contains(std::uint64_t offset, std::uint64_t length) const
    {
        return offset <= size_ && length <= size_ - offset;
    }

    std::optional<std::uint32_t> u32_at(std::uint64_t offset) const
    {
        if (!contains(offset, 4))
            return std::nullopt;
        std::uint32_t word;
        std::memcpy(&word, data_ + offset, 4);
        return word;
    }

    std::optional<byte_view> sub(std::uint64_t offset, std::uint64_t length) const
    {
        if (!contains(offset, length))
            return std::nullopt;
        return byte_view(data_ + offset, length);
    }

    // The zero-terminated text at offset, only when its zero byte lies
    // inside the view.
    std::optional<const char*> cstring_at(std::uint64_t offset) const
    {
        if (offset >= size_)
            return std::nullopt;
        const void* end = std::memchr(data_ + offset, 0, size_ - offset);
        if (end == nullptr)
            return std::nullopt;
        return reinterpret_cast<const char*>(data_ + offset);
    }

private:
    const unsigned char* data_ = nullptr;
    std::uint64_t size_ = 0;
};
