// SPDX-License-Identifier: MIT
// The cells of the -m listing that worker processes share: the queue's
// counters and each charmap's finding. Workers reach them through memory
// mapped into every one of them, which only lock-free atomics are certain
// to work in, being address-free. Where the target's atomics are not
// lock-free (they take a lock, or a call into a library that the program
// is not to depend on), the listing starts no workers and reads every
// charmap in its own process, to the same output; the cells are then plain
// values, touched by that process alone.
#pragma once

#include <atomic>
#include <cstddef>
#include <type_traits>

// LOCALE_UNSHARED_CHARMAP_CELLS makes any target take the path of one
// whose atomics are not lock-free, so that the test build can show that
// path where the target itself would not take it.
#if defined(LOCALE_UNSHARED_CHARMAP_CELLS)
inline constexpr bool charmap_workers_share_cells = false;
#else
inline constexpr bool charmap_workers_share_cells =
    std::atomic<std::size_t>::is_always_lock_free && std::atomic<bool>::is_always_lock_free;
#endif

// A value that one process alone reads and writes, with the calls of the
// atomic it stands in for; the orders mean nothing within one thread.
template <typename value_type> class plain_cell {
public:
    constexpr plain_cell(value_type value = value_type()) : value_(value) {}
    plain_cell(const plain_cell&) = delete;
    plain_cell& operator=(const plain_cell&) = delete;

    value_type load(std::memory_order) const { return value_; }
    void store(value_type value, std::memory_order) { value_ = value; }
    value_type fetch_add(value_type step, std::memory_order)
    {
        value_type before = value_;
        value_ += step;
        return before;
    }

private:
    value_type value_;
};

template <typename value_type>
using shared_cell = std::conditional_t<charmap_workers_share_cells, std::atomic<value_type>,
                                       plain_cell<value_type>>;
