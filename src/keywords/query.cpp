// SPDX-License-Identifier: MIT
#include "keywords/query.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <error.h>
#include <langinfo.h>

#include "support/messages.h"
#include "support/option_flags.h"
#include "support/standard_streams.h"

static void print_keyword_prefix(const keyword_desc& row, const char* opening)
{
    if (opt_keyword_name)
        printf("%s=%s", row.name, opening);
}

static void print_string(const keyword_desc& row)
{
    const char* value = nl_langinfo(row.item);
    print_keyword_prefix(row, "\"");
    fputs(value != nullptr ? value : "", stdout);
    if (opt_keyword_name)
        putchar('"');
    putchar('\n');
}

static void print_string_series(const keyword_desc& row)
{
    print_keyword_prefix(row, "\"");
    int count = row.upper_bound > 1 ? row.upper_bound : 1;
    for (int i = 0; i < count; ++i) {
        if (const char* value = nl_langinfo(row.item + i))
            fputs(value, stdout);
        if (i + 1 < count)
            putchar(';');
    }
    if (opt_keyword_name)
        putchar('"');
    putchar('\n');
}

static void print_byte(const keyword_desc& row)
{
    const char* value = nl_langinfo(row.item);
    print_keyword_prefix(row, "");
    if (value != nullptr)
        printf("%d", static_cast<int>(static_cast<signed char>(value[0])));
    putchar('\n');
}

static void print_byte_string(const keyword_desc& row)
{
    const char* value = nl_langinfo(row.item);
    print_keyword_prefix(row, "");
    if (value == nullptr || value[0] == '\0') {
        printf("%d\n", -1);
        return;
    }
    for (const char* p = value; *p != '\0'; ++p) {
        // 127 (CHAR_MAX) marks a group that does not repeat: shown as -1.
        int number = *p == '\177' ? -1 : static_cast<signed char>(*p);
        printf(p[1] != '\0' ? "%d;" : "%d\n", number);
    }
}

static void print_integer(const keyword_desc& row)
{
    // Integer items come back as the value itself in place of the pointer:
    // the C library stores the 32-bit word in the first four bytes of the
    // pointer's storage. Those bytes are the pointer's low half on
    // little-endian and 32-bit machines but its high half on 64-bit
    // big-endian ones, so the word is read from the storage rather than
    // taken from the pointer's value.
    const char* value = nl_langinfo(row.item);
    print_keyword_prefix(row, "");
    std::int32_t number = 0;
    static_assert(sizeof value >= sizeof number);
    memcpy(&number, &value, sizeof number);
    printf("%d\n", number);
}

static void print_packed_strings(const keyword_desc& row)
{
    const char* value = nl_langinfo(row.item);
    if (value == nullptr)
        value = "";
    print_keyword_prefix(row, "");
    const char* quote = opt_keyword_name ? "\"" : "";
    for (int printed = 0; printed < row.upper_bound && *value != '\0'; ++printed) {
        printf("%s%s%s%s", printed == 0 ? "" : ";", quote, value, quote);
        value += strlen(value) + 1;
    }
    putchar('\n');
}

static void print_integer_array(const keyword_desc& row)
{
    const char* value = nl_langinfo(row.item);
    print_keyword_prefix(row, "");
    // No array at all is shown as an empty list rather than read through.
    if (value != nullptr) {
        const auto* numbers = reinterpret_cast<const std::int32_t*>(value);
        for (int i = 0; i < row.upper_bound; ++i)
            printf("%s%d", i == 0 ? "" : ";", numbers[i]);
    }
    putchar('\n');
}

void print_keyword_value(const keyword_desc& row)
{
    switch (row.kind) {
    case vk_string: print_string(row); break;
    case vk_string_series: print_string_series(row); break;
    case vk_byte: print_byte(row); break;
    case vk_byte_string: print_byte_string(row); break;
    case vk_integer: print_integer(row); break;
    case vk_packed_strings: print_packed_strings(row); break;
    case vk_integer_array: print_integer_array(row); break;
    case vk_wide:
    case vk_wide_series:
    case vk_wide_packed: break;
    }
}

static void print_category_line(const category_desc& category)
{
    if (opt_category_name)
        puts(category.name);
}

void query_name(const char* name)
{
    for (int slot = 0; slot < category_slot_count; ++slot) {
        if (slot == empty_category_slot)
            continue;
        const category_desc& category = category_table[slot];
        if (strcmp(name, category.name) == 0) {
            print_category_line(category);
            for (std::uint32_t i = 0; i < category.keyword_count; ++i)
                print_keyword_value(category.keywords[i]);
            return;
        }
        for (std::uint32_t i = 0; i < category.keyword_count; ++i) {
            if (strcmp(name, category.keywords[i].name) == 0) {
                print_category_line(category);
                print_keyword_value(category.keywords[i]);
                return;
            }
        }
    }
    flush_standard_output();
    error(1, 0, translate("unknown name \"%s\""), name);
}
