// An anonymous read-write mapping that the processes forked after it was
// made share with this one, at the same address; unmapped on destruction.
#pragma once

#include <cstddef>
#include <optional>
#include <sys/mman.h>
#include <utility>

class shared_memory {
public:
    // Maps length bytes, all zero. Pages cost memory only once touched.
    // Gives nothing when the mapping cannot be made; errno says why.
    static std::optional<shared_memory> map(std::size_t length)
    {
        if (length == 0)
            length = 1;
        void* address = mmap(nullptr, length, PROT_READ | PROT_WRITE,
                             MAP_SHARED | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
        if (address == MAP_FAILED)
            return std::nullopt;
        return shared_memory(address, length);
    }

    shared_memory(shared_memory&& other) noexcept
        : address_(std::exchange(other.address_, nullptr)), length_(std::exchange(other.length_, 0))
    {
    }
    shared_memory& operator=(shared_memory&& other) noexcept
    {
        if (this != &other) {
            unmap();
            address_ = std::exchange(other.address_, nullptr);
            length_ = std::exchange(other.length_, 0);
        }
        return *this;
    }
    shared_memory(const shared_memory&) = delete;
    shared_memory& operator=(const shared_memory&) = delete;
    ~shared_memory() { unmap(); }

    unsigned char* data() const { return static_cast<unsigned char*>(address_); }
    std::size_t size() const { return length_; }

private:
    shared_memory(void* address, std::size_t length) : address_(address), length_(length) {}
    void unmap()
    {
        if (address_ != nullptr)
            munmap(address_, length_);
        address_ = nullptr;
    }

    void* address_ = nullptr;
    std::size_t length_ = 0;
};
