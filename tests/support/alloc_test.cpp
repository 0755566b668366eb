// SPDX-License-Identifier: MIT
// Allocation that either succeeds or ends the program with
// "memory exhausted" and status 1: callers never see a null pointer.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>

#include <gtest/gtest.h>

#include "support/alloc.h"

#if defined(__SANITIZE_ADDRESS__)
// A request that cannot be met must come back as a null pointer, as it does
// from the plain C library, rather than stop the sanitizer.
extern "C" const char* __asan_default_options() { return "allocator_may_return_null=1"; }
#endif
#if defined(__SANITIZE_THREAD__)
extern "C" const char* __tsan_default_options() { return "allocator_may_return_null=1"; }
#endif

namespace {

// More than the address space can hold. Half of a 64-bit space lies far
// beyond what any processor maps; half of a 32-bit one is 2 GiB, which the
// allocator may well grant, so there the request is for all of the space
// but its last page.
constexpr std::size_t impossible_size = sizeof(void*) >= 8 ? SIZE_MAX / 2 : SIZE_MAX - 4095;

const char* const exhausted_message = ": memory exhausted\n$";

}  // namespace

TEST(alloc_or_die, zero_bytes_gives_a_usable_block)
{
    void* block = alloc_or_die(0);
    ASSERT_NE(block, nullptr);
    std::free(block);
}

TEST(alloc_or_die, block_holds_what_was_asked_for)
{
    auto* block = static_cast<unsigned char*>(alloc_or_die(4096));
    ASSERT_NE(block, nullptr);
    std::memset(block, 0xa5, 4096);
    EXPECT_EQ(block[4095], 0xa5);
    std::free(block);
}

TEST(memory_exhausted, zero_size_request_is_answered_with_one_byte)
{
    auto* block = static_cast<char*>(memory_exhausted(0));
    ASSERT_NE(block, nullptr);
    block[0] = 'x';
    std::free(block);
}

TEST(realloc_or_die, null_block_is_a_fresh_allocation)
{
    auto* block = static_cast<char*>(realloc_or_die(nullptr, 32));
    ASSERT_NE(block, nullptr);
    std::memset(block, 'y', 32);
    std::free(block);
}

TEST(realloc_or_die, growing_keeps_the_contents)
{
    auto* block = static_cast<char*>(alloc_or_die(6));
    std::memcpy(block, "hello", 6);
    block = static_cast<char*>(realloc_or_die(block, 1 << 20));
    ASSERT_NE(block, nullptr);
    EXPECT_STREQ(block, "hello");
    std::free(block);
}

// The C library's realloc releases the block for a size of 0 and may answer
// null; the caller still receives a block it can use and free.
TEST(realloc_or_die, zero_size_still_gives_a_block)
{
    void* block = alloc_or_die(64);
    block = realloc_or_die(block, 0);
    ASSERT_NE(block, nullptr);
    std::free(block);
}

TEST(strdup_or_die, copies_the_string_and_its_terminator)
{
    const char original[] = "de_DE.UTF-8";
    char* copy = strdup_or_die(original);
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, original);
    EXPECT_STREQ(copy, original);
    std::free(copy);

    char* empty = strdup_or_die("");
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty[0], '\0');
    std::free(empty);
}

TEST(alloc_death, impossible_request_ends_the_program_with_status_1)
{
    EXPECT_EXIT(alloc_or_die(impossible_size), testing::ExitedWithCode(1), exhausted_message);
}

TEST(alloc_death, impossible_resize_ends_the_program_with_status_1)
{
    EXPECT_EXIT(
        {
            void* block = alloc_or_die(16);
            realloc_or_die(block, impossible_size);
        },
        testing::ExitedWithCode(1), exhausted_message);
    EXPECT_EXIT(realloc_or_die(nullptr, impossible_size), testing::ExitedWithCode(1),
                exhausted_message);
}

#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
TEST(alloc_death, operator_new_fails_the_same_way)
{
    EXPECT_EXIT(
        {
            install_memory_exhausted_handler();
            volatile std::size_t size = impossible_size;
            // The block is kept where the compiler must assume it is read,
            // since an allocation that nothing uses may be left out.
            static char* volatile kept;
            kept = new char[size];
            kept[0] = 0;
        },
        testing::ExitedWithCode(1), exhausted_message);
}
#endif
