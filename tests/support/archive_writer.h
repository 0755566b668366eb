// SPDX-License-Identifier: MIT
// Writes locale archives in the layout the -a listing reads: a 56-byte
// header, a name table of 12-byte slots (hash word, name offset, record
// offset; record offset 0 marks an empty slot), the names, the locale
// records (a first word, then an offset and a length per category) and the
// categories' compiled data. Words are in the machine's byte order.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct archive_locale {
    std::string name;
    std::string identification;  // compiled LC_IDENTIFICATION data
    std::string ctype;           // compiled LC_CTYPE data
};

struct archive_options {
    // Slots in the name table; by default one more than the locales, so
    // that one slot stays empty.
    std::optional<std::uint32_t> slots;
    // The slot of locale i; by default slot i.
    std::vector<std::uint32_t> slot_of;
    // The header's name_table_used; by default the number of locales.
    std::optional<std::uint32_t> used;
    // A name written for every empty slot, which the listing must not take.
    std::optional<std::string> empty_slot_name;
};

// Header field offsets, for tests that corrupt one.
namespace archive_field {
inline constexpr std::uint64_t name_table_offset = 8;
inline constexpr std::uint64_t name_table_used = 12;
inline constexpr std::uint64_t name_table_slots = 16;
inline constexpr std::uint64_t area2_offset = 20;
inline constexpr std::uint64_t area2_size = 28;
inline constexpr std::uint64_t area3_offset = 32;
inline constexpr std::uint64_t area3_size = 40;
inline constexpr std::uint64_t area4_offset = 44;
inline constexpr std::uint64_t area4_size = 52;
}  // namespace archive_field

inline constexpr std::uint64_t archive_header_size = 56;
inline constexpr std::uint64_t archive_slot_size = 12;
inline constexpr std::uint64_t archive_record_size = 108;
// Offsets inside a locale record of the two locations the listing reads.
inline constexpr std::uint64_t record_ctype_location = 4;
inline constexpr std::uint64_t record_identification_location = 100;

struct archive_image {
    std::string bytes;
    std::uint32_t name_table_offset = 0;
    std::vector<std::uint32_t> name_offsets;            // per locale
    std::vector<std::uint32_t> record_offsets;          // per locale
    std::vector<std::uint32_t> identification_offsets;  // per locale
    std::vector<std::uint32_t> ctype_offsets;           // per locale

    std::uint64_t slot_at(std::uint32_t slot) const
    {
        return name_table_offset + archive_slot_size * slot;
    }
};

archive_image write_archive(const std::vector<archive_locale>& locales,
                            const archive_options& options = {});

// A locale with complete identification and code-set data.
archive_locale simple_archive_locale(const std::string& name, const std::string& title = "",
                                     const std::string& codeset = "");
