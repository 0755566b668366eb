// SPDX-License-Identifier: MIT
#include "support/archive_writer.h"

#include <stdexcept>

#include "support/category_writer.h"

namespace {

// Builds a locale archive in memory by appending to one string from front to back, so the current
// length is the offset of whatever comes next. The locale records are laid down as zeros before
// the category data, because each data offset and length is patched into its record once known.
// The name table and the header are filled last, from offsets gathered on the way. Offsets are
// held in 32 bits, and the gathered ones are returned beside the bytes so that a caller can find a
// single part again.
std::uint32_t here(const std::string& bytes) { return static_cast<std::uint32_t>(bytes.size()); }

void align4(std::string& bytes)
{
    while (bytes.size() % 4 != 0)
        bytes += '\0';
}

}  // namespace

archive_image write_archive(const std::vector<archive_locale>& locales,
                            const archive_options& options)
{
    const std::size_t n = locales.size();
    // An explicit slot count is taken as given, even 0 when there are no locales.
    const std::uint32_t slots = options.slots.value_or(static_cast<std::uint32_t>(n + 1));
    std::vector<std::uint32_t> slot_of = options.slot_of;
    if (slot_of.empty())
        for (std::size_t i = 0; i < n; ++i)
            slot_of.push_back(static_cast<std::uint32_t>(i));
    if (slot_of.size() != n)
        throw std::invalid_argument("slot_of must name a slot per locale");
    // Checked before anything is written. This also catches a table too small for the default
    // placement: three locales with slots set to 2 get slots 0, 1 and 2, and slot 2 throws.
    for (std::uint32_t slot : slot_of)
        if (slot >= slots)
            throw std::invalid_argument("slot beyond the name table");

    archive_image image;
    image.bytes.assign(archive_header_size, '\0');

    // Name table.
    image.name_table_offset = here(image.bytes);
    image.bytes.resize(image.bytes.size() + archive_slot_size * slots, '\0');

    // Area 2: the names.
    const std::uint32_t area2 = here(image.bytes);
    for (const archive_locale& locale : locales) {
        image.name_offsets.push_back(here(image.bytes));
        image.bytes += locale.name;
        image.bytes += '\0';
    }
    std::uint32_t empty_name = 0;
    if (options.empty_slot_name) {
        empty_name = here(image.bytes);
        image.bytes += *options.empty_slot_name;
        image.bytes += '\0';
    }
    // Names end at arbitrary offsets, and the padding puts the records on a 4-byte boundary. One
    // locale "C" with the default two slots has its name at 56 + 12 * 2 = 80, ending at 82 and
    // padded to 84, so area2_size is 4 and includes the padding.
    align4(image.bytes);
    const std::uint32_t area2_size = here(image.bytes) - area2;

    // Area 3: the locale records.
    const std::uint32_t area3 = here(image.bytes);
    for (std::size_t i = 0; i < n; ++i) {
        image.record_offsets.push_back(here(image.bytes));
        image.bytes.resize(image.bytes.size() + archive_record_size, '\0');
    }
    const std::uint32_t area3_size = here(image.bytes) - area3;

    // Area 4: the categories' data.
    const std::uint32_t area4 = here(image.bytes);
    for (std::size_t i = 0; i < n; ++i) {
        const std::uint64_t record = image.record_offsets[i];
        image.identification_offsets.push_back(here(image.bytes));
        put_u32(image.bytes, record + record_identification_location, here(image.bytes));
        // The length leaves out the padding: 89 bytes of data are recorded as 89, though the next
        // data starts 92 bytes further on.
        put_u32(image.bytes, record + record_identification_location + 4,
                static_cast<std::uint32_t>(locales[i].identification.size()));
        image.bytes += locales[i].identification;
        align4(image.bytes);
        image.ctype_offsets.push_back(here(image.bytes));
        put_u32(image.bytes, record + record_ctype_location, here(image.bytes));
        put_u32(image.bytes, record + record_ctype_location + 4,
                static_cast<std::uint32_t>(locales[i].ctype.size()));
        image.bytes += locales[i].ctype;
        align4(image.bytes);
    }
    const std::uint32_t area4_size = here(image.bytes) - area4;

    // Slots.
    std::vector<bool> occupied(slots, false);
    for (std::size_t i = 0; i < n; ++i) {
        const std::uint64_t slot = image.slot_at(slot_of[i]);
        if (occupied[slot_of[i]])
            throw std::invalid_argument("two locales in one slot");
        occupied[slot_of[i]] = true;
        put_u32(image.bytes, slot, static_cast<std::uint32_t>(i + 1));  // a stand-in hash
        put_u32(image.bytes, slot + 4, image.name_offsets[i]);
        put_u32(image.bytes, slot + 8, image.record_offsets[i]);
    }
    // Only the name word is set, and the empty slots share one copy of the name. Their record
    // offset stays 0, so they still count as empty.
    if (options.empty_slot_name)
        for (std::uint32_t s = 0; s < slots; ++s)
            if (!occupied[s])
                put_u32(image.bytes, image.slot_at(s) + 4, empty_name);

    // Header.
    put_u32(image.bytes, 0, 0xde020109);
    put_u32(image.bytes, archive_field::name_table_offset, image.name_table_offset);
    // An override may disagree with the number of slots filled; the two are not compared.
    put_u32(image.bytes, archive_field::name_table_used,
            options.used.value_or(static_cast<std::uint32_t>(n)));
    put_u32(image.bytes, archive_field::name_table_slots, slots);
    put_u32(image.bytes, archive_field::area2_offset, area2);
    put_u32(image.bytes, archive_field::area2_size, area2_size);
    put_u32(image.bytes, archive_field::area3_offset, area3);
    put_u32(image.bytes, archive_field::area3_size, area3_size);
    put_u32(image.bytes, archive_field::area4_offset, area4);
    put_u32(image.bytes, archive_field::area4_size, area4_size);
    return image;
}

archive_locale simple_archive_locale(const std::string& name, const std::string& title,
                                     const std::string& codeset)
{
    // The title becomes item 0 of the identification data, and its other items stay empty.
    return archive_locale{name, identification_data({title}), ctype_data(codeset)};
}
