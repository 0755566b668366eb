// SPDX-License-Identifier: MIT
// The locale archive: one file holding the compiled data of many locales.
#pragma once

#include <cstdint>

#include "locales/listing_refusals.h"
#include "support/byte_view.h"
#include "support/file_reader.h"
#include "support/name_set.h"

// Where one category's compiled data lies in the archive.
struct category_location {
    std::uint32_t offset;
    std::uint32_t length;
};

// One occupied slot of the name table, for the -v listing: a copy of the
// name, the offset of the slot's locale record, and where the record says
// the two categories of its block lie, so that the record is read once.
struct archive_entry {
    const char* name;
    std::uint32_t record_offset;
    category_location identification;
    category_location ctype;
};

// Opens the archive at archive_path and hands it to collect_archive_locales.
// Returns 0 when the file is missing or cannot be opened; a refusal of a
// descriptor is waited out through `refusals`, which counts the archive
// lost when it lasts, or when a read of it fails.
int list_archive_locales(const char* archive_path, name_set& set, const char* separator_line,
                         listing_refusals& refusals);

// Validates the archive that `archive` reads and adds the name of every
// occupied slot to the set; with -v, instead prints a block per locale, in
// collation order, whose header shows archive_path, and adds the names of
// the blocks printed: a slot whose locale record or category data lies
// outside the file gets neither. Returns the number of locales taken (0 for
// an archive that fails its checks). A file found cut short while it is
// read gives what a file cut at that point would.
int collect_archive_locales(file_reader& archive, const char* archive_path, name_set& set,
                            const char* separator_line);
// The same for an archive whose bytes are in hand.
int collect_archive_locales(byte_view archive, const char* archive_path, name_set& set,
                            const char* separator_line);

// qsort comparator over archive_entry values: strcoll of the names.
int compare_locale_names(const void* a, const void* b);
