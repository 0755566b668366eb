// SPDX-License-Identifier: MIT
// Locales installed as directories of their own, each holding compiled
// category files named after their categories.
#pragma once

#include <dirent.h>

#include "locales/listing_refusals.h"
#include "support/name_set.h"

// Adds the name of every entry of locale_dir that is a directory holding a
// regular LC_IDENTIFICATION; with -v, prints a block for each one whose name
// is not in the set yet, preceded by an empty line when block_printed is
// set, and sets block_printed. A refusal of a descriptor, for the scan or
// for a block's category file, is waited out through `refusals`, which
// counts the directory, or the locale whose block lacks lines, lost when it
// lasts.
void list_directory_locales(const char* locale_dir, name_set& set, const char* separator_line,
                            bool& block_printed, listing_refusals& refusals);

// The scan's filter: accepts directories (and links to them) other than
// "." and "..", under the directory list_directory_locales is scanning.
int is_locale_directory(const struct dirent* entry);
