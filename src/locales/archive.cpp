#include "locales/archive.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <optional>
#include <sys/stat.h>

#include "front/options.h"
#include "locales/category_summaries.h"
#include "support/alloc.h"
#include "support/heap_block.h"
#include "support/memory_mapping.h"
#include "support/unique_fd.h"

namespace {

constexpr std::uint64_t header_size = 56;
constexpr std::uint64_t slot_size = 12;
constexpr std::uint64_t record_size = 4 + 8 * 13;  // first word, 13 category locations

// Record offsets of the two category locations the listing reads.
constexpr std::uint64_t ctype_location = 4 + 8 * 0;
constexpr std::uint64_t identification_location = 4 + 8 * 12;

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

// Calls take(name, record_offset) for every occupied slot that can be read
// safely, in slot order, up to `capacity` of them. The size checks do not
// bound the name table in bytes, so only the slots that lie wholly inside
// the file are walked; a slot whose name has no zero byte inside the file is
// skipped.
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
        take(*name, *record_offset);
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

// The compiled data of one category of a locale record, or an empty view
// (which prints nothing) when the record or the region lies past the end.
byte_view category_data(byte_view archive, std::uint64_t record_offset, std::uint64_t location)
{
    if (!archive.contains(record_offset, record_size))
        return {};
    std::uint64_t offset = *archive.u32_at(record_offset + location);
    std::uint64_t length = *archive.u32_at(record_offset + location + 4);
    return archive.sub(offset, length).value_or(byte_view{});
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
    if (!opt_verbose)
        return walk_name_table(archive, *header, inside,
                               [&](const char* name, std::uint32_t) { set.add_copy(name); });

    std::uint64_t capacity = header->name_table_used;
    if (inside < capacity)
        capacity = inside;

    // The verbose list has room for name_table_used entries, the count the
    // header declares; an archive with more occupied slots than that has the
    // excess left out of the blocks rather than written past the list. The
    // room never exceeds the slots the file holds, so that a hostile count
    // cannot make the program exhaust its memory.
    heap_block<archive_entry[]> entries(
        static_cast<archive_entry*>(alloc_or_die(capacity * sizeof(archive_entry))));
    std::size_t used = 0;
    walk_name_table(archive, *header, capacity,
                                [&](const char* name, std::uint32_t record_offset) {
                                    entries[used++] = archive_entry{name, record_offset};
                                });
    qsort(entries.get(), used, sizeof(archive_entry), compare_locale_names);
    for (std::size_t i = 0; i < used; ++i) {
        const archive_entry& entry = entries[i];
        set.add_copy(entry.name);
        if (i != 0)
            putchar('\n');
        printf("locale: %-15.15s archive: %s\n%s\n", entry.name, archive_path, separator_line);
        print_identification_summary(
            category_data(archive, entry.record_offset, identification_location));
        print_codeset_summary(category_data(archive, entry.record_offset, ctype_location));
    }
    return static_cast<int>(used);
}

int list_archive_locales(const char* archive_path, name_set& set, const char* separator_line)
{
    unique_fd fd(open(archive_path, O_RDONLY | O_CLOEXEC));
    if (!fd)
        return 0;
    struct stat status;
    if (fstat(fd.get(), &status) != 0)
        return 0;
    // The header test is made on the full size, before anything is mapped.
    if (status.st_size < static_cast<off_t>(header_size))
        return 0;
    std::optional<memory_mapping> mapping =
        memory_mapping::map_file(fd.get(), static_cast<std::size_t>(status.st_size));
    if (!mapping)
        return 0;
    return collect_archive_locales(mapping->view(), archive_path, set, separator_line);
}
