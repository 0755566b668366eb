// SPDX-License-Identifier: MIT
// A small tree for runs of the -a listing with its calls failing: an archive
// locale, a directory locale, a link to that directory and an alias of each
// locale, so that every kind of file the listing reads is read once.
#pragma once

#include <string>
#include <vector>

#include "support/archive_writer.h"
#include "support/category_writer.h"
#include "support/run_program.h"
#include "support/temp_dir.h"

inline std::string padded(const std::string& name)
{
    std::string text = name.substr(0, 15);
    text.resize(15, ' ');
    return text;
}

inline const std::string separator_line = std::string(79, '-') + "\n";

// The lines of the directory locale's two category files.
inline const std::string title_line = "    title | Dir\n";
inline const std::string codeset_line = "  codeset | DIR-1\n";

struct listing_tree {
    temp_dir root;
    std::string locale_dir = root / "usr/lib/locale";
    std::string archive = locale_dir + "/locale-archive";
    std::string alias_file = root / "usr/share/locale/locale.alias";

    listing_tree()
    {
        write_file(archive, write_archive({simple_archive_locale("ar_AR", "Arc", "ARC-1")}).bytes);
        write_file(locale_dir + "/dd_DD/LC_IDENTIFICATION", identification_data({"Dir"}));
        write_file(locale_dir + "/dd_DD/LC_CTYPE", ctype_data("DIR-1"));
        make_symlink("dd_DD", locale_dir + "/ll_LL");
        write_file(alias_file, "alias_ar ar_AR\nalias_dd dd_DD\n");
    }

    std::string archive_block() const
    {
        return "locale: " + padded("ar_AR") + " archive: " + archive + "\n" + separator_line
               + "    title | Arc\n  codeset | ARC-1\n";
    }
    // The header of a directory block, without the lines of its two files.
    std::string directory_header(const std::string& name) const
    {
        return "locale: " + padded(name) + " directory: " + locale_dir + "/" + name + "\n"
               + separator_line;
    }
    std::string directory_block(const std::string& name) const
    {
        return directory_header(name) + title_line + codeset_line;
    }

    // What the tree gives when nothing fails.
    static std::string every_name()
    {
        return "C\nPOSIX\nalias_ar\nalias_dd\nar_AR\ndd_DD\nll_LL\n";
    }
    std::string every_block() const
    {
        return archive_block() + "\n" + directory_block("dd_DD") + "\n" + directory_block("ll_LL");
    }
};

inline std::vector<std::string> listing_args(bool verbose)
{
    std::vector<std::string> argv{fixture_binary(), "-a"};
    if (verbose)
        argv.push_back("-v");
    return argv;
}
