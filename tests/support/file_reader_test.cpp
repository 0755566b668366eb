// SPDX-License-Identifier: MIT
#include "support/file_reader.h"

#include <cstring>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <random>
#include <string>
#include <unistd.h>

#include "support/temp_dir.h"

namespace {

constexpr std::uint64_t page = 4096;

// A reader of a real file holding `bytes`, so that the test can cut the
// file between reads as another process would.
struct file_fixture {
    temp_dir dir;
    std::string path = dir / "data";

    explicit file_fixture(const std::string& bytes) { write_file(path, bytes); }

    file_reader open_reader() const
    {
        unique_fd fd(open(path.c_str(), O_RDONLY | O_CLOEXEC));
        EXPECT_TRUE(fd);
        struct stat status {};
        EXPECT_EQ(fstat(fd.get(), &status), 0);
        return file_reader(std::move(fd), static_cast<std::uint64_t>(status.st_size));
    }
    void cut_to(off_t size) const { ASSERT_EQ(truncate(path.c_str(), size), 0); }
};

// Bytes of the given size whose every byte differs from zero except at the
// given offsets.
std::string bytes_with_zeros_at(std::size_t size, std::initializer_list<std::size_t> zeros)
{
    std::string bytes(size, 'x');
    for (std::size_t at : zeros)
        bytes[at] = '\0';
    return bytes;
}

TEST(file_reader, words_and_texts_across_page_boundaries_read_whole)
{
    std::string bytes = bytes_with_zeros_at(3 * page, {page + 10, 3 * page - 1});
    const std::uint32_t word = 0x11223344;
    std::memcpy(&bytes[page - 2], &word, 4);
    file_fixture file(bytes);
    file_reader reader = file.open_reader();

    EXPECT_EQ(reader.u32_at(page - 2), word);
    // A text that starts on one page and ends on the next.
    std::optional<std::string_view> text = reader.text_at(page + 2);
    ASSERT_TRUE(text);
    EXPECT_EQ(*text, std::string(8, 'x'));
    text = reader.text_at(page - 100);
    ASSERT_TRUE(text);
    EXPECT_EQ(text->size(), 110u);
    // One that runs over a whole page to the file's last byte.
    text = reader.text_at(page + 11);
    ASSERT_TRUE(text);
    EXPECT_EQ(text->size(), 2 * page - 12);
    std::optional<byte_view> span = reader.bytes(page - 8, 16);
    ASSERT_TRUE(span);
    EXPECT_EQ(std::memcmp(span->data(), bytes.data() + page - 8, 16), 0);
    EXPECT_EQ(reader.error(), 0);
}

TEST(file_reader, nothing_past_the_size_it_was_opened_with)
{
    const std::string bytes = bytes_with_zeros_at(100, {99});
    file_fixture file(bytes);
    file_reader reader = file.open_reader();
    // The file grows after it was examined: the reader keeps to what the
    // checks were made on.
    write_file(file.path, bytes + std::string(100, '\0'));
    EXPECT_FALSE(reader.u32_at(97));
    EXPECT_FALSE(reader.bytes(100, 1));
    EXPECT_FALSE(reader.text_at(100));
    EXPECT_TRUE(reader.bytes(96, 4));
    EXPECT_EQ(reader.bytes(100, 0)->size(), 0u);
    // Offsets and lengths near the top of the range cannot wrap round.
    EXPECT_FALSE(reader.bytes(UINT64_MAX, 2));
    EXPECT_FALSE(reader.bytes(4, UINT64_MAX - 2));
}

TEST(file_reader, file_cut_between_reads_holds_only_what_lies_before_the_cut)
{
    const std::string bytes = bytes_with_zeros_at(3 * page, {20, page + 20, 2 * page + 20});
    file_fixture file(bytes);
    file_reader reader = file.open_reader();
    ASSERT_TRUE(reader.text_at(0));
    file.cut_to(static_cast<off_t>(page + 10));

    // The first page was read before the cut and is the file's as it was.
    EXPECT_TRUE(reader.text_at(0));
    // A text whose zero byte was cut away is no text, not one cut short.
    EXPECT_FALSE(reader.text_at(page));
    EXPECT_EQ(reader.end(), page + 10);
    EXPECT_FALSE(reader.text_at(2 * page));
    EXPECT_FALSE(reader.u32_at(page + 8));
    EXPECT_TRUE(reader.u32_at(page + 4));
    char into[64];
    EXPECT_EQ(reader.read(page, into, sizeof into), 10u);
    // A cut is the file's end, not a failed read.
    EXPECT_EQ(reader.error(), 0);
}

TEST(file_reader, text_without_a_zero_before_the_end_is_no_text)
{
    const std::string bytes = bytes_with_zeros_at(2 * page + 300, {10});
    for (bool in_memory : {false, true}) {
        SCOPED_TRACE(in_memory ? "in memory" : "from a file");
        file_fixture file(bytes);
        file_reader from_file = file.open_reader();
        file_reader from_memory(byte_view(bytes.data(), bytes.size()));
        file_reader& reader = in_memory ? from_memory : from_file;
        // Later starts first, then earlier ones that run into the same
        // unterminated stretch, then a terminated one before it.
        EXPECT_FALSE(reader.text_at(2 * page));
        EXPECT_FALSE(reader.text_at(page + 7));
        EXPECT_FALSE(reader.text_at(11));
        EXPECT_FALSE(reader.text_at(2 * page + 299));
        std::optional<std::string_view> text = reader.text_at(3);
        ASSERT_TRUE(text);
        EXPECT_EQ(*text, "xxxxxxx");
    }
}

TEST(file_reader, region_keeps_its_texts_and_words_inside_it)
{
    const std::string bytes = bytes_with_zeros_at(64, {9, 40});
    file_reader reader(byte_view(bytes.data(), bytes.size()));
    file_region region(reader, 4, 30);
    // The zero byte of the text at 4 + 1 lies inside the region...
    ASSERT_TRUE(region.text_at(1));
    EXPECT_EQ(region.text_at(1)->size(), 4u);
    // ...that of the text at 4 + 6 only past its end.
    EXPECT_FALSE(region.text_at(6));
    EXPECT_FALSE(region.text_at(30));
    EXPECT_TRUE(region.u32_at(26));
    EXPECT_FALSE(region.u32_at(27));
    EXPECT_EQ(region.held(), 30u);
}

// Reads scattered at random over more pages than the cache first holds,
// again and again, as a walk in slot order reads the records of a large
// archive: the cache grows until they fit, and each page is read a few
// times at most (once for each size the cache has had), not once for
// every word read from it.
TEST(file_reader, pages_read_again_and_again_are_read_a_few_times_at_most)
{
    const std::string bytes(2 << 20, 'r');
    file_reader reader(byte_view(bytes.data(), bytes.size()));
    std::mt19937 random(20270104);
    std::uniform_int_distribution<std::uint64_t> offset(0, bytes.size() - 4);
    for (int i = 0; i < 20000; ++i)
        ASSERT_TRUE(reader.u32_at(offset(random)));
    EXPECT_LT(reader.bytes_read(), 6 * bytes.size());
}

// Data read once, page after page, as the data of each locale is: every
// page is read once, whatever the cache's size.
TEST(file_reader, pages_read_once_are_read_once)
{
    const std::string bytes(8 << 20, 'd');
    file_reader reader(byte_view(bytes.data(), bytes.size()));
    for (std::uint64_t at = 0; at + 4 <= bytes.size(); at += 1000)
        ASSERT_TRUE(reader.u32_at(at));
    EXPECT_LE(reader.bytes_read(), bytes.size());
}

}  // namespace
