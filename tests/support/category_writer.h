// SPDX-License-Identifier: MIT
// Writes compiled category data in the layout the -v summaries read: a
// magic word, the item count, one offset per item, then the items' texts,
// each ended by a zero byte. Words are in the machine's byte order.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

inline constexpr std::uint32_t identification_magic_word = 0x20031119;
inline constexpr std::uint32_t ctype_magic_word = 0x20090720;
// Item counts of complete data (LC_IDENTIFICATION has 16 items; LC_CTYPE
// more than 15, of which item 14 is the character map's name).
inline constexpr std::size_t identification_item_count = 16;
inline constexpr std::size_t ctype_item_count = 20;
inline constexpr std::size_t ctype_charmap_index = 14;

// The layout of data made by write_category, so that tests can corrupt
// exactly one part of it.
struct category_image {
    std::string bytes;
    std::vector<std::uint32_t> text_offsets;  // where each item's text starts
    // Where item k's offset word lies.
    static std::uint64_t offset_word(std::size_t k) { return 8 + 4 * std::uint64_t{k}; }
};

category_image write_category(std::uint32_t magic, const std::vector<std::string>& items);

// LC_IDENTIFICATION data whose items 0 to 13 are the given fields (missing
// ones empty), padded to the category's 16 items.
std::string identification_data(const std::vector<std::string>& fields);
// LC_CTYPE data whose item 14 is the code-set name, the others empty.
std::string ctype_data(const std::string& codeset);

// Little helpers for patching words of file images in place.
void put_u32(std::string& bytes, std::uint64_t offset, std::uint32_t value);
std::uint32_t get_u32(const std::string& bytes, std::uint64_t offset);
