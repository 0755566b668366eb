// SPDX-License-Identifier: MIT
#include "locales/list_locales.h"

#include <cstring>

#include "locales/archive.h"
#include "locales/listing_refusals.h"
#include "locales/locale_aliases.h"
#include "locales/locale_directories.h"
#include "support/name_set.h"
#include "support/option_flags.h"

// The set and its names are left for the process exit; they are held here so
// that they stay reachable until then. The pointer is volatile because
// nothing reads it: the optimiser would drop the store, and a leak checker
// could then no longer tell a name that was not given back from the ones
// the set keeps.
static name_set* volatile listed_names;

int list_locales(const data_paths& paths)
{
    listed_names = new name_set;
    name_set& names = *listed_names;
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
