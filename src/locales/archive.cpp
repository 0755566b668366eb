// SPDX-License-Identifier: MIT
#include "locales/archive.h"

#include <cerrno>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>

#include "locales/category_summaries.h"
#include "support/alloc.h"
#include "support/heap_block.h"
#include "support/option_flags.h"

namespace {

constexpr std::uint64_t header_size = 56;
constexpr std::uint64_t slot_size = 12;

// A locale record: a first word the listing does not read, then where each
// category's compiled data lies, by the C library's category number.
struct category_location {
    std::uint32_t offset;
    std::uint32_t length;
};
struct locale_record {
    std::uint32_t first_word;
    category_location locations[13];
};
static_assert(sizeof(locale_record) == 108);
static_assert(LC_CTYPE < 13 && LC_IDENTIFICATION < 13);

struct archive_header {
    std::uint32_t name_table_offset;
    std::uint32_t name_table_used;
    std::uint32_t name_table_slots;
};

// The header, provided the file passes the size checks of its layout: each
// area's offset plus its size (for the name table, plus its number of
// slots) within the file. The sums are made in 64 bits, so none can wrap
// round and pass.
std::optional<archive_header> read_header(byte_view archive)
{
    if (archive.size() < header_size)
        return std::nullopt;
    auto word = [&](std::uint64_t offset) { return std::uint64_t{*archive.u32_at(offset)}; };
    const std::uint64_t size = archive.size();
    if (size < word(8) + word(16) || size < word(20) + word(28) || size < word(32) + word(40)
        || size < word(44) + word(52))
        return std::nullopt;
    return archive_header{*archive.u32_at(8), *archive.u32_at(12), *archive.u32_at(16)};
}

// Offers take(name, record_offset) every occupied slot whose name can be
// read safely, in slot order, until `capacity` of them have been taken; take
// says whether it took the slot. The size checks do not bound the name table
// in bytes, so only the slots that lie wholly inside the file are walked; a
// slot whose name has no zero byte inside the file is skipped.
template <typename Take>
int walk_name_table(byte_view archive, const archive_header& header, std::uint64_t capacity,
                    Take take)
{
    // A name is terminated inside the file exactly when it starts at or
    // before the file's last zero byte; testing that first keeps many slots
    // that point into one long unterminated run from each scanning it.
    const void* last_zero = memrchr(archive.data(), 0, archive.size());
    const std::uint64_t names_end =
        last_zero ? static_cast<const unsigned char*>(last_zero) - archive.data() + 1 : 0;
    std::uint64_t taken = 0;
    for (std::uint64_t slot = 0; slot < header.name_table_slots && taken < capacity; ++slot) {
        std::uint64_t at = header.name_table_offset + slot * slot_size;
        std::optional<std::uint32_t> name_offset = archive.u32_at(at + 4);
        std::optional<std::uint32_t> record_offset = archive.u32_at(at + 8);
        if (!name_offset || !record_offset)
            break;  // this slot and all after it lie past the end
        if (*record_offset == 0)
            continue;
        if (*name_offset >= names_end)
            continue;
        std::optional<const char*> name = archive.cstring_at(*name_offset);
        if (!name)
            continue;
        if (take(*name, *record_offset))
            ++taken;
    }
    return static_cast<int>(taken);
}

// The slots of the name table that lie inside the file: a bound on the
// number of occupied slots that does not trust the header.
std::uint64_t slots_inside(byte_view archive, const archive_header& header)
{
    if (header.name_table_offset >= archive.size())
        return 0;
    std::uint64_t room = (archive.size() - header.name_table_offset) / slot_size;
    return room < header.name_table_slots ? room : header.name_table_slots;
}

// The compiled data of the two categories a block summarises.
struct block_data {
    byte_view identification;
    byte_view ctype;
};

// The block data of the locale record at record_offset, provided the whole
// record and both regions lie inside the file. A record that breaks one of
// these limits has no block at all: a block with a summary missing would
// pass for a locale that lacks those fields.
std::optional<block_data> read_block_data(byte_view archive, std::uint64_t record_offset)
{
    std::optional<byte_view> bytes = archive.sub(record_offset, sizeof(locale_record));
    if (!bytes)
        return std::nullopt;
    locale_record record;
    std::memcpy(&record, bytes->data(), sizeof record);
    auto region = [&](int category) {
        const category_location& location = record.locations[category];
        return archive.sub(location.offset, location.length);
    };
    std::optional<byte_view> identification = region(LC_IDENTIFICATION);
    std::optional<byte_view> ctype = region(LC_CTYPE);
    if (!identification || !ctype)
        return std::nullopt;
    return block_data{*identification, *ctype};
}

}  // namespace

int compare_locale_names(const void* a, const void* b)
{
    return strcoll(static_cast<const archive_entry*>(a)->name,
                   static_cast<const archive_entry*>(b)->name);
}

int collect_archive_locales(byte_view archive, const char* archive_path, name_set& set,
                            const char* separator_line)
{
    std::optional<archive_header> header = read_header(archive);
    if (!header)
        return 0;
    std::uint64_t inside = slots_inside(archive, *header);
    // Without -v no record is read, so a slot whose record is damaged still
    // names a locale here.
    if (!opt_verbose)
        return walk_name_table(archive, *header, inside, [&](const char* name, std::uint32_t) {
            set.add_copy(name);
            return true;
        });

    std::uint64_t capacity = header->name_table_used;
    if (inside < capacity)
        capacity = inside;

    // The verbose list has room for name_table_used entries, the count the
    // header declares; an archive with more occupied slots than that has the
    // excess left out of the blocks rather than written past the list. The
    // room never exceeds the slots the file holds, so that a hostile count
    // cannot make the program exhaust its memory.
    //
    // A slot whose record or category data lies outside the file is passed
    // over as if it were empty: it takes no room in the list, prints no
    // block and is not counted, so that the next block's separator and the
    // directory step's first one stay right. Its name is not put into the
    // set either, so that a sound directory locale of that name still gets
    // the block the archive could not give.
    heap_block<archive_entry[]> entries(
        static_cast<archive_entry*>(alloc_or_die(capacity * sizeof(archive_entry))));
    std::size_t used = 0;
    walk_name_table(archive, *header, capacity, [&](const char* name, std::uint32_t record_offset) {
        if (!read_block_data(archive, record_offset))
            return false;
        entries[used++] = archive_entry{name, record_offset};
        return true;
    });
    qsort(entries.get(), used, sizeof(archive_entry), compare_locale_names);
    for (std::size_t i = 0; i < used; ++i) {
        const archive_entry& entry = entries[i];
        // The walk took only entries whose block data lies inside.
        const block_data data = *read_block_data(archive, entry.record_offset);
        set.add_copy(entry.name);
        if (i != 0)
            putchar('\n');
        printf("locale: %-15.15s archive: %s\n%s\n", entry.name, archive_path, separator_line);
        print_identification_summary(data.identification);
        print_codeset_summary(data.ctype);
    }
    return static_cast<int>(used);
}

int list_archive_locales(const char* archive_path, name_set& set, const char* separator_line,
                         listing_refusals& refusals)
{
    // A missing or unreadable archive contributes nothing, but one that
    // could not be had for want of descriptors or of memory (a large archive
    // under an address-space limit) is not absent: passing over it would
    // drop every locale it holds, and the aliases that name them, with the
    // status of a complete listing. One too short for the header holds
    // nothing.
    listing_file archive =
        map_listing_file(archive_path, static_cast<off_t>(header_size), refusals);
    if (archive.refused != 0) {
        refusals.lost(listing_loss::archive, archive.refused);
        return 0;
    }
    if (!archive.mapping)
        return 0;
    return collect_archive_locales(archive.mapping->view(), archive_path, set, separator_line);
}
