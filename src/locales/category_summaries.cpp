// SPDX-License-Identifier: MIT
#include "locales/category_summaries.h"

#include <cstdio>
#include <optional>

namespace {

// Items 0 to 13 of LC_IDENTIFICATION, in item order.
const char* const identification_labels[] = {
    "title",    "source",    "address",  "contact",     "email",        "telephone", "fax",
    "language", "territory", "audience", "application", "abbreviation", "revision",  "date",
};

constexpr std::uint32_t ctype_charmap_item = 14;

// The compiled data of one category: its item count and offset table,
// known to lie inside the data.
struct compiled_category {
    byte_view data;
    std::uint32_t item_count;

    // The text of item k, or nothing when the data does not hold it safely:
    // an item beyond the declared count (its "offset" would be text bytes),
    // an offset past the end, or a text whose zero byte is past the end.
    std::optional<const char*> text(std::uint32_t k) const
    {
        if (k >= item_count)
            return std::nullopt;
        std::optional<std::uint32_t> offset = data.u32_at(8 + 4 * std::uint64_t{k});
        if (!offset)
            return std::nullopt;
        return data.cstring_at(*offset);
    }
};

std::optional<compiled_category> open_category(byte_view data, std::uint32_t magic)
{
    std::optional<std::uint32_t> found_magic = data.u32_at(0);
    std::optional<std::uint32_t> item_count = data.u32_at(4);
    if (!found_magic || *found_magic != magic || !item_count)
        return std::nullopt;
    if (!data.contains(8, 4 * std::uint64_t{*item_count}))
        return std::nullopt;
    return compiled_category{data, *item_count};
}

}  // namespace

void print_identification_summary(byte_view data)
{
    std::optional<compiled_category> category = open_category(data, identification_magic);
    if (!category)
        return;
    std::uint32_t k = 0;
    for (const char* label : identification_labels) {
        std::optional<const char*> text = category->text(k++);
        if (text && **text != '\0')
            printf("%9s | %s\n", label, *text);
    }
}

void print_codeset_summary(byte_view data)
{
    std::optional<compiled_category> category = open_category(data, ctype_magic);
    if (!category)
        return;
    std::optional<const char*> text = category->text(ctype_charmap_item);
    if (text && **text != '\0')
        printf("  codeset | %s\n", *text);
}
