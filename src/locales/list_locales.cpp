// SPDX-License-Identifier: MIT
#include "locales/list_locales.h"

#include <cstring>

#include "locales/archive.h"
#include "locales/listing_refusals.h"
#include "locales/locale_aliases.h"
#include "locales/locale_directories.h"
#include "support/name_set.h"
#include "support/option_flags.h"

int list_locales(const data_paths& paths)
{
    // The names are given back when the listing returns, so that whatever a
    // leak checker finds left at the exit is a name that was lost.
    name_set names;
    names.add_copy("POSIX");
    names.add_copy("C");

    char separator_line[80];
    std::memset(separator_line, '-', sizeof separator_line - 1);
    separator_line[sizeof separator_line - 1] = '\0';

    // One budget of waiting for refused descriptors serves every file.
    listing_refusals refusals;
    bool block_printed =
        list_archive_locales(paths.archive_path, names, separator_line, refusals) != 0;
    list_directory_locales(paths.locale_dir, names, separator_line, block_printed, refusals);
    add_locale_aliases(paths.alias_path_list, names, refusals);

    if (!opt_verbose)
        names.print();
    // What could not be read is said after everything that could, and the
    // status says so.
    return refusals.report() ? 1 : 0;
}
