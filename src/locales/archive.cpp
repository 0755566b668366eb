// SPDX-License-Identifier: MIT
#include "locales/archive.h"

#include <cerrno>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "locales/category_summaries.h"
#include "support/alloc.h"
#include "support/heap_block.h"
#include "support/option_flags.h"

namespace {

constexpr std::uint64_t header_size = 56;
constexpr std::uint64_t slot_size = 12;

// A locale record: a first word the listing does not read, then where each
// category's compiled data lies, by the C library's category number.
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
std::optional<archive_header> read_header(file_reader& archive)
{
    if (archive.size() < header_size)
        return std::nullopt;
    std::optional<byte_view> read = archive.bytes(0, header_size);
    if (!read)
        return std::nullopt;
    const byte_view header = *read;
    auto word = [&](std::uint64_t offset) { return std::uint64_t{*header.u32_at(offset)}; };
    const std::uint64_t size = archive.size();
    if (size < word(8) + word(16) || size < word(20) + word(28) || size < word(32) + word(40)
        || size < word(44) + word(52))
        return std::nullopt;
    return archive_header{*header.u32_at(8), *header.u32_at(12), *header.u32_at(16)};
}

// The slots of the name table that lie inside the file: a bound on the
// number of occupied slots that does not trust the header.
std::uint64_t slots_inside(const file_reader& archive, const archive_header& header)
{
    if (header.name_table_offset >= archive.size())
        return 0;
    std::uint64_t room = (archive.size() - header.name_table_offset) / slot_size;
    return room < header.name_table_slots ? room : header.name_table_slots;
}

// Offers take(name, record_offset) every occupied slot whose name can be
// read safely, in slot order, until `capacity` of them have been taken; take
// says whether it took the slot. The name is valid only while take runs.
// The size checks do not bound the name table in bytes, so
// only the slots that lie wholly inside the file are walked; a slot whose
// name has no zero byte inside the file is skipped. The table is read a
// part at a time, so that what a walk holds does not grow with what the
// header declares, and it ends where the file does, should the file be cut
// meanwhile.
template <typename Take>
void walk_name_table(file_reader& archive, const archive_header& header, std::uint64_t capacity,
                     Take take)
{
    constexpr std::uint64_t slots_per_part = 65536 / slot_size;
    const std::uint64_t slots = slots_inside(archive, header);
    std::vector<unsigned char> part(
        static_cast<std::size_t>((slots < slots_per_part ? slots : slots_per_part) * slot_size));
    std::uint64_t taken = 0;
    for (std::uint64_t first = 0; first < slots && taken < capacity;) {
        const std::uint64_t wanted =
            slots - first < slots_per_part ? slots - first : slots_per_part;
        const std::uint64_t had = archive.read(header.name_table_offset + first * slot_size,
                                               part.data(), wanted * slot_size)
                                  / slot_size;
        const byte_view table(part.data(), had * slot_size);
        for (std::uint64_t slot = 0; slot < had && taken < capacity; ++slot) {
            const std::uint32_t name_offset = *table.u32_at(slot * slot_size + 4);
            const std::uint32_t record_offset = *table.u32_at(slot * slot_size + 8);
            if (record_offset == 0)
                continue;
            std::optional<std::string_view> name = archive.text_at(name_offset);
            if (!name)
                continue;
            if (take(name->data(), record_offset))
                ++taken;
        }
        if (had < wanted)
            break;  // the file ends here now
        first += wanted;
    }
}

// Where the compiled data of the two categories a block summarises lies.
struct block_data {
    category_location identification;
    category_location ctype;
};

// The block data of the locale record at record_offset, provided the whole
// record and both regions lie inside the file. A record that breaks one of
// these limits has no block at all: a block with a summary missing would
// pass for a locale that lacks those fields.
std::optional<block_data> read_block_data(file_reader& archive, std::uint64_t record_offset)
{
    std::optional<byte_view> bytes = archive.bytes(record_offset, sizeof(locale_record));
    if (!bytes)
        return std::nullopt;
    locale_record record;
    std::memcpy(&record, bytes->data(), sizeof record);
    auto inside = [&](int category) {
        const category_location& location = record.locations[category];
        return std::uint64_t{location.offset} + location.length <= archive.size();
    };
    if (!inside(LC_IDENTIFICATION) || !inside(LC_CTYPE))
        return std::nullopt;
    return block_data{record.locations[LC_IDENTIFICATION], record.locations[LC_CTYPE]};
}

// The lines of the block of an entry, after its header and separator:
// nothing when the file was found cut short of the entry's record or data
// while they were read, as a file cut at that point would have it.
std::optional<std::string> read_block(file_reader& archive, const archive_entry& entry)
{
    file_region identification(archive, entry.identification.offset, entry.identification.length);
    file_region ctype(archive, entry.ctype.offset, entry.ctype.length);
    std::string lines = identification_summary(identification);
    lines += codeset_summary(ctype);
    if (archive.end() < entry.record_offset + sizeof(locale_record)
        || identification.held() < identification.size() || ctype.held() < ctype.size())
        return std::nullopt;
    return lines;
}

}  // namespace

int compare_locale_names(const void* a, const void* b)
{
    return strcoll(static_cast<const archive_entry*>(a)->name,
                   static_cast<const archive_entry*>(b)->name);
}

int collect_archive_locales(file_reader& archive, const char* archive_path, name_set& set,
                            const char* separator_line)
{
    std::optional<archive_header> header = read_header(archive);
    if (!header)
        return 0;
    // Without -v no record is read, so a slot whose record is damaged still
    // names a locale here.
    if (!opt_verbose) {
        int count = 0;
        walk_name_table(archive, *header, UINT64_MAX, [&](const char* name, std::uint32_t) {
            set.add_copy(name);
            ++count;
            return true;
        });
        return count;
    }

    // The verbose list takes at most name_table_used entries, the count the
    // header declares; an archive with more occupied slots than that has the
    // excess left out of the blocks. The list grows with the entries found,
    // never with what the header declares, so that a hostile count cannot
    // make the program exhaust its memory.
    //
    // A slot whose record or category data lies outside the file is passed
    // over as if it were empty: it takes no room in the list, prints no
    // block and is not counted, so that the next block's separator and the
    // directory step's first one stay right. Its name is not put into the
    // set either, so that a sound directory locale of that name still gets
    // the block the archive could not give.
    std::vector<heap_block<char[]>> names;
    std::vector<archive_entry> entries;
    walk_name_table(archive, *header, header->name_table_used,
                    [&](const char* name, std::uint32_t record_offset) {
                        heap_block<char[]> copy(strdup_or_die(name));
                        std::optional<block_data> data = read_block_data(archive, record_offset);
                        if (!data)
                            return false;
                        entries.push_back(archive_entry{copy.get(), record_offset,
                                                        data->identification, data->ctype});
                        names.push_back(std::move(copy));
                        return true;
                    });
    if (!entries.empty())
        qsort(entries.data(), entries.size(), sizeof(archive_entry), compare_locale_names);
    int printed = 0;
    for (const archive_entry& entry : entries) {
        std::optional<std::string> lines = read_block(archive, entry);
        if (!lines)
            continue;
        set.add_copy(entry.name);
        if (printed != 0)
            putchar('\n');
        printf("locale: %-15.15s archive: %s\n%s\n", entry.name, archive_path, separator_line);
        fputs(lines->c_str(), stdout);
        ++printed;
    }
    return printed;
}

int collect_archive_locales(byte_view archive, const char* archive_path, name_set& set,
                            const char* separator_line)
{
    file_reader reader(archive);
    return collect_archive_locales(reader, archive_path, set, separator_line);
}

int list_archive_locales(const char* archive_path, name_set& set, const char* separator_line,
                         listing_refusals& refusals)
{
    // A missing or unreadable archive contributes nothing, but one that
    // could not be had for want of descriptors is not absent: passing over
    // it would drop every locale it holds, and the aliases that name them,
    // with the status of a complete listing. One too short for the header
    // holds nothing.
    listing_file archive =
        open_listing_file(archive_path, static_cast<off_t>(header_size), refusals);
    if (archive.refused != 0) {
        refusals.lost(listing_loss::archive, archive.refused);
        return 0;
    }
    if (!archive.reader)
        return 0;
    const int count = collect_archive_locales(*archive.reader, archive_path, set, separator_line);
    // A read that failed is no end of the file: what it kept back is lost,
    // and, as for every want of memory, that ends the program.
    if (const int error_number = archive.reader->error(); error_number != 0) {
        exit_if_out_of_memory(error_number);
        refusals.lost(listing_loss::archive, error_number);
    }
    return count;
}
