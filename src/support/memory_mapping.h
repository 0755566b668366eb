// A read-only shared mapping of a whole file, unmapped on destruction.
#pragma once

#include <cstddef>
#include <optional>
#include <sys/mman.h>
#include <utility>

#include "support/byte_view.h"

class memory_mapping {
public:
    // Maps length bytes of fd from offset 0. A length of 0 cannot be mapped
    // and gives nothing, like any other failure.
    static std::optional<memory_mapping> map_file(int fd, std::size_t length)
    {
        if (length == 0)
            return std::nullopt;
        void* address = mmap(nullptr, length, PROT_READ, MAP_SHARED, fd, 0);
        if (address == MAP_FAILED)
            return std::nullopt;
        return memory_mapping(address, length);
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

private:
    memory_mapping(void* address, std::size_t length) : address_(address), length_(length) {}
    void unmap()
    {
        if (address_ != nullptr)
            munmap(address_, length_);
        address_ = nullptr;
    }

    void* address_ = nullptr;
    std::size_t length_ = 0;
};
