// SPDX-License-Identifier: MIT
#include "support/category_writer.h"

#include <cstring>
#include <stdexcept>

// Lays out category data as a run of words followed by texts, and reads or patches single words in
// such strings. Writing past the end grows the string with zero bytes, whereas reading past it
// throws. Both go through memcpy, so an offset need not be aligned.
void put_u32(std::string& bytes, std::uint64_t offset, std::uint32_t value)
{
    if (offset + 4 > bytes.size())
        bytes.resize(offset + 4, '\0');
    std::memcpy(bytes.data() + offset, &value, 4);
}

std::uint32_t get_u32(const std::string& bytes, std::uint64_t offset)
{
    if (offset + 4 > bytes.size())
        throw std::out_of_range("get_u32 past the end");
    std::uint32_t value;
    std::memcpy(&value, bytes.data() + offset, 4);
    return value;
}

category_image write_category(std::uint32_t magic, const std::vector<std::string>& items)
{
    category_image image;
    put_u32(image.bytes, 0, magic);
    put_u32(image.bytes, 4, static_cast<std::uint32_t>(items.size()));
    std::uint64_t text = category_image::offset_word(items.size());
    // The offset table is reserved before any text is appended, so the texts land behind it: "ab"
    // and "c" start at 16 and 19, and the whole is 21 bytes.
    image.bytes.resize(text, '\0');
    for (std::size_t k = 0; k < items.size(); ++k) {
        auto at = static_cast<std::uint32_t>(image.bytes.size());
        put_u32(image.bytes, category_image::offset_word(k), at);
        image.text_offsets.push_back(at);
        image.bytes += items[k];
        image.bytes += '\0';
    }
    return image;
}

std::string identification_data(const std::vector<std::string>& fields)
{
    std::vector<std::string> items(fields);
    // Fills up with empty items, and drops fields past the sixteenth.
    items.resize(identification_item_count);
    return write_category(identification_magic_word, items).bytes;
}

std::string ctype_data(const std::string& codeset)
{
    std::vector<std::string> items(ctype_item_count);
    items[ctype_charmap_index] = codeset;
    return write_category(ctype_magic_word, items).bytes;
}
