// SPDX-License-Identifier: MIT
// Owns a block from the C library's heap (from malloc, our allocators, or a
// C library call that allocates for its caller) and frees it on
// destruction.
#pragma once

#include <cstdlib>
#include <memory>

struct heap_block_deleter {
    void operator()(void* block) const { std::free(block); }
};

template <typename T> using heap_block = std::unique_ptr<T, heap_block_deleter>;
