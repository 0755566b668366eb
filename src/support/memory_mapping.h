// SPDX-License-Identifier: MIT
// A memory mapping, unmapped on destruction: an anonymous read-write one
// that processes forked after it was made share with this one, at the same
// address. Data files are read, not mapped (see file_reader.h).
#pragma once

#include <cstddef>
#include <optional>
#include <sys/mman.h>
#include <utility>

#include "support/byte_view.h"

class memory_mapping {
public:
    // Maps length bytes, all zero, shared with the processes forked later.
    // Pages cost memory only once touched. Gives nothing when the mapping
    // cannot be made; errno says why.
    static std::optional<memory_mapping> map_shared_anonymous(std::size_t length)
    {
        return map(length == 0 ? 1 : length, PROT_READ | PROT_WRITE,
                   MAP_SHARED | MAP_ANONYMOUS | MAP_NORESERVE, -1);
    }

    memory_mapping(memory_mapping&& other) noexcept
        : address_(std::exchange(other.address_, nullptr)), length_(std::exchange(other.length_, 0))
    {
    }
    memory_mapping& operator=(memory_mapping&& other) noexcept
    {
        if (this != &other) {
            unmap();
            address_ = std::exchange(other.address_, nullptr);
            length_ = std::exchange(other.length_, 0);
        }
        return *this;
    }
    memory_mapping(const memory_mapping&) = delete;
    memory_mapping& operator=(const memory_mapping&) = delete;
    ~memory_mapping() { unmap(); }

    byte_view view() const { return byte_view(address_, length_); }
    // The bytes of a writable mapping.
    unsigned char* data() const { return static_cast<unsigned char*>(address_); }
    std::size_t size() const { return length_; }

private:
    memory_mapping(void* address, std::size_t length) : address_(address), length_(length) {}
    static std::optional<memory_mapping> map(std::size_t length, int protection, int flags, int fd)
    {
        void* address = mmap(nullptr, length, protection, flags, fd, 0);
        if (address == MAP_FAILED)
            return std::nullopt;
        return memory_mapping(address, length);
    }
    void unmap()
    {
        if (address_ != nullptr)
            munmap(address_, length_);
        address_ = nullptr;
    }

    void* address_ = nullptr;
    std::size_t length_ = 0;
};
