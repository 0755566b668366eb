// SPDX-License-Identifier: MIT
// The categories and keywords that users may ask for by name, with the item
// code that nl_langinfo answers for each and how the answer is printed.
#pragma once

#include <cstdint>
#include <langinfo.h>

enum value_kind {
    vk_string = 1,      // one NUL-terminated string
    vk_string_series,   // upper_bound consecutive string items
    vk_byte,            // a string whose first byte is a signed number
    vk_byte_string,     // a string of signed 8-bit numbers
    vk_integer,         // the integer itself, delivered in place of the pointer
    vk_packed_strings,  // strings stored one after another
    vk_integer_array,   // a pointer to upper_bound signed 32-bit integers
    vk_wide,            // wide data: never printed
    vk_wide_series,
    vk_wide_packed,
};

struct keyword_desc {
    nl_item item;  // for a series, the code of its first item
    const char* name;
    std::int32_t flag;  // not read
    value_kind kind;
    std::int32_t lower_bound;  // not read
    std::int32_t upper_bound;  // element count of series, packed and array kinds
};

struct category_desc {
    nl_item item_count_code;  // code just past the category's last item; not read
    const char* name;
    std::uint32_t keyword_count;
    const keyword_desc* keywords;
};

// The C library's category numbers, 0 to 12; slot 6 (LC_ALL) is empty and
// every walk of the table skips it by its index.
inline constexpr int category_slot_count = 13;
inline constexpr int empty_category_slot = 6;

// Item codes are the category number in the high half and the item's index
// within the category in the low half.
constexpr nl_item item_code(int category, int index)
{
    return static_cast<nl_item>(category * 65536 + index);
}

extern const category_desc category_table[category_slot_count];
