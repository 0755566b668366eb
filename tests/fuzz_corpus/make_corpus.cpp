// SPDX-License-Identifier: MIT
// Writes the seed corpus of every fuzz target into DIR/<target>/.
#include <cstdio>
#include <string>
#include <vector>

#include "support/archive_writer.h"
#include "support/category_writer.h"
#include "support/temp_dir.h"

namespace {

// Writes one small input file per call, and main makes a fixed series of such calls for six fuzz
// targets. Some inputs are built by the archive and category writers and get a leading byte that
// selects a mode; the others are plain text passed as it stands. The output depends only on the
// directory given on the command line.
void seed(const std::string& dir, const std::string& target, const std::string& name,
          const std::string& bytes)
{
    write_file(dir + "/" + target + "/" + name, bytes);
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s DIR\n", argv[0]);
        return 2;
    }
    std::string dir = argv[1];

    // The archive target takes a mode byte (bit 0: -v) before the archive.
    archive_image two = write_archive({simple_archive_locale("de_DE.utf8", "German", "UTF-8"),
                                       simple_archive_locale("en_US.utf8", "English", "UTF-8")});
    // The byte is built with the count constructor because a "\0" literal would convert to an
    // empty string and the mode byte would be lost.
    seed(dir, "archive_reader", "two_locales", std::string(1, '\0') + two.bytes);
    seed(dir, "archive_reader", "two_locales_verbose", std::string(1, '\1') + two.bytes);
    archive_options sparse;
    sparse.slots = 5;
    sparse.slot_of = {3};
    sparse.empty_slot_name = "ghost";
    // The options ask for 5 slots with the single locale in slot 3, so the table has gaps.
    seed(dir, "archive_reader", "sparse_verbose",
         std::string(1, '\1')
             + write_archive({simple_archive_locale("C.utf8", "C", "UTF-8")}, sparse).bytes);
    // 57 bytes in all: the mode byte with bit 0 set, then 56 zero bytes and no locale data.
    seed(dir, "archive_reader", "header_only", std::string(1, '\1') + std::string(56, '\0'));

    // The summaries target takes a selector byte (bit 0: code set).
    seed(dir, "category_summaries", "identification",
         std::string(1, '\0')
             + identification_data({"Title", "Source", "Address", "", "mail@example.org", "+1 555",
                                    "", "Language", "Territory", "", "application", "abbr", "1.0",
                                    "2026-01-01"}));
    seed(dir, "category_summaries", "codeset", std::string(1, '\1') + ctype_data("UTF-8"));

    // Text targets take no selector byte, so the first character already belongs to the input.
    seed(dir, "alias_file", "aliases",
         "# comment\n\ngerman de_DE.utf8\n  english\ten_US.utf8 # trailing\nlonely\n"
         "chained german\nnowhere xx_XX\n");

    seed(dir, "charmap_header", "code_set_then_alias",
         "<code_set_name> KOI8-R\n<comment_char> %\n% alias CSKOI8R\n%alias KOI8\nCHARMAP\n<U0041> "
         "/x41\n");
    seed(dir, "charmap_header", "alias_first",
         "\n\n% alias FIRST\n<code_set_name> SECOND\n% CHARMAP here\n");

    seed(dir, "env_escaping", "plain", "de_DE.UTF-8");
    seed(dir, "env_escaping", "metacharacters", "a b;c'd\"e$f`g\\h|i&j<k>l(m)n~o\tp");
    seed(dir, "env_escaping", "newline_and_high_bytes", "x\ny\xe9\x1b");
    // These literals convert to strings that end at the first NUL, so an input with a NUL inside
    // would need an explicit length.
    seed(dir, "locpath_escaping", "every_escape", "\a\b\t\n\v\f\r\"'\\ /usr/lib\x1b\x80\xff");
    return 0;
}
