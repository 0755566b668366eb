// SPDX-License-Identifier: MIT
// The -a listing of an archive or a category file that is cut short while
// the listing reads it: the preloaded shim truncates the file at a chosen
// read, at a chosen size. The run goes on to its end and prints what a file
// cut at that point gives, or, for what it read before the cut, what the
// whole file gave: never a signal, a name cut short or a block that is not
// one of the whole file's.
#include <algorithm>
#include <filesystem>
#include <gtest/gtest.h>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "locales_limits/listing_tree.h"
#include "support/archive_writer.h"
#include "support/category_writer.h"

namespace {

// An archive of locales whose names, records and data spread over several
// pages, so that the listing reads it in many pieces.
struct cut_archive {
    temp_dir root;
    std::string path = root / "usr/lib/locale/locale-archive";
    std::vector<archive_locale> locales;
    archive_image image;

    cut_archive()
    {
        for (int i = 0; i < 60; ++i) {
            std::string name =
                "loc" + std::to_string(100 + i) + "_XX.a-long-suffix-to-spread-names";
            locales.push_back(simple_archive_locale(name, std::string(200, 'a' + i % 26) + name,
                                                    "SET-" + std::to_string(i)));
        }
        image = write_archive(locales);
    }

    void restore() const { write_file(path, image.bytes); }

    // Whether a file cut to `size` bytes still holds locale i's slot and
    // name, and, for a block, its record and both categories' data.
    bool named_within(std::size_t i, std::uint64_t size) const
    {
        if (size < archive_header_size)
            return false;
        return image.slot_at(static_cast<std::uint32_t>(i)) + archive_slot_size <= size
               && image.name_offsets[i] + locales[i].name.size() + 1 <= size;
    }
    bool block_within(std::size_t i, std::uint64_t size) const
    {
        return named_within(i, size) && image.record_offsets[i] + archive_record_size <= size
               && image.identification_offsets[i] + locales[i].identification.size() <= size
               && image.ctype_offsets[i] + locales[i].ctype.size() <= size;
    }

    std::string block(std::size_t i) const
    {
        return "locale: " + padded(locales[i].name) + " archive: " + path + "\n" + separator_line
               + "    title | " + std::string(200, 'a' + static_cast<char>(i % 26))
               + locales[i].name + "\n  codeset | SET-" + std::to_string(i) + "\n";
    }
};

run_result run_cut(const std::string& root, const std::string& aimed_at, long at,
                   std::uint64_t size, bool verbose, const std::string& marker)
{
    run_options options;
    options.env = {"LOCALE_FIXTURE_ROOT=" + root,
                   std::string("LD_PRELOAD=") + FAILING_CALLS_LIBRARY,
                   "FAIL_CALL=pread",
                   "FAIL_PATH=" + aimed_at,
                   "FAIL_AT=" + std::to_string(at),
                   "FAIL_SHRINK_TO=" + std::to_string(size),
                   "FAIL_MARKER=" + marker};
    options.timeout_seconds = 120;
    return run_program(listing_args(verbose), options);
}

// Puts the whole file back, cuts it to `size` bytes at its read `at` of
// the listing, and checks what every such run must give: an end of its
// own, status 0 and nothing on standard error; cut at the first read, the
// cut was made.
template <typename Restore>
run_result cut_and_check(Restore restore, const std::string& root, const std::string& aimed_at,
                         long at, std::uint64_t size, bool verbose, const std::string& marker)
{
    restore();
    std::filesystem::remove(marker);
    run_result result = run_cut(root, aimed_at, at, size, verbose, marker);
    EXPECT_EQ(result.signal, 0) << result;
    EXPECT_EQ(result.status, 0) << result;
    EXPECT_EQ(result.err, "") << result;
    if (at == 1) {
        EXPECT_TRUE(std::filesystem::exists(marker)) << "the file was never read";
    }
    return result;
}

std::vector<std::string> lines_of(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// The blocks of -v output, each with its lines' newlines.
std::vector<std::string> blocks_of(const std::string& text)
{
    std::vector<std::string> blocks;
    std::string::size_type start = 0;
    while (start < text.size()) {
        std::string::size_type gap = text.find("\n\n", start);
        if (gap == std::string::npos) {
            blocks.push_back(text.substr(start));
            break;
        }
        blocks.push_back(text.substr(start, gap + 1 - start));
        start = gap + 2;
    }
    return blocks;
}

// The sizes to cut the archive to: inside the header, the name table, the
// names, the records and the data, and one byte short of the whole.
std::vector<std::uint64_t> cut_sizes(const cut_archive& archive)
{
    const archive_image& image = archive.image;
    const std::size_t n = archive.locales.size();
    return {0,
            30,
            image.slot_at(static_cast<std::uint32_t>(n / 2)) + 5,
            image.name_offsets[n / 3] + 7,
            image.record_offsets[n / 2] + 50,
            image.identification_offsets[n / 4] + 100,
            image.ctype_offsets[n - 2] + 3,
            image.bytes.size() - 1};
}

TEST(cut_files, archive_cut_while_listed_gives_what_the_cut_file_holds)
{
    cut_archive archive;
    temp_dir scratch;
    const std::string marker = scratch / "reached";
    std::set<std::string> whole{"C", "POSIX"};
    for (const archive_locale& locale : archive.locales)
        whole.insert(locale.name);

    for (std::uint64_t size : cut_sizes(archive)) {
        std::set<std::string> kept{"C", "POSIX"};
        for (std::size_t i = 0; i < archive.locales.size(); ++i)
            if (archive.named_within(i, size))
                kept.insert(archive.locales[i].name);
        for (long at = 1; at <= 12; ++at) {
            SCOPED_TRACE("cut to " + std::to_string(size) + " bytes at read " + std::to_string(at));
            run_result result = cut_and_check([&] { archive.restore(); }, archive.root.path(),
                                              "/locale-archive", at, size, false, marker);
            const std::vector<std::string> lines = lines_of(result.out);
            EXPECT_TRUE(std::is_sorted(lines.begin(), lines.end())) << result;
            const std::set<std::string> listed(lines.begin(), lines.end());
            EXPECT_EQ(listed.size(), lines.size()) << result;
            // Nothing that the whole file does not hold, and all that the
            // cut one does.
            EXPECT_TRUE(std::includes(whole.begin(), whole.end(), listed.begin(), listed.end()))
                << result;
            EXPECT_TRUE(std::includes(listed.begin(), listed.end(), kept.begin(), kept.end()))
                << result;
            // Cut before its first read, the file is read as a cut one.
            if (at == 1) {
                EXPECT_EQ(listed, kept) << result;
            }
        }
    }
}

TEST(cut_files, archive_cut_while_its_blocks_are_printed_gives_only_whole_blocks)
{
    cut_archive archive;
    temp_dir scratch;
    const std::string marker = scratch / "reached";
    // The names sort as the locales were made.
    std::vector<std::string> whole;
    for (std::size_t i = 0; i < archive.locales.size(); ++i)
        whole.push_back(archive.block(i));

    for (std::uint64_t size : cut_sizes(archive)) {
        std::vector<std::string> kept;
        for (std::size_t i = 0; i < archive.locales.size(); ++i)
            if (archive.block_within(i, size))
                kept.push_back(archive.block(i));
        for (long at = 1; at <= 14; ++at) {
            SCOPED_TRACE("cut to " + std::to_string(size) + " bytes at read " + std::to_string(at));
            run_result result = cut_and_check([&] { archive.restore(); }, archive.root.path(),
                                              "/locale-archive", at, size, true, marker);
            // Each block one of the whole file's, in order, and every block
            // that the cut file holds among them.
            const std::vector<std::string> blocks = blocks_of(result.out);
            EXPECT_TRUE(std::includes(whole.begin(), whole.end(), blocks.begin(), blocks.end()))
                << result;
            EXPECT_TRUE(std::includes(blocks.begin(), blocks.end(), kept.begin(), kept.end()))
                << result;
        }
    }
}

// A directory locale whose LC_IDENTIFICATION spans two pages, each field
// long, cut at each field's start and end and at the offset table.
TEST(cut_files, category_file_cut_while_read_prints_the_lines_the_cut_file_holds)
{
    listing_tree tree;
    const std::string file = tree.locale_dir + "/dd_DD/LC_IDENTIFICATION";
    std::vector<std::string> fields;
    for (int k = 0; k < 14; ++k)
        fields.push_back(std::string(400, static_cast<char>('a' + k)));
    std::vector<std::string> items = fields;
    items.resize(identification_item_count);
    const category_image image = write_category(identification_magic_word, items);
    const char* const labels[] = {
        "title",    "source",    "address",  "contact",     "email",        "telephone", "fax",
        "language", "territory", "audience", "application", "abbreviation", "revision",  "date"};
    auto line = [&](std::size_t k) {
        std::string label = labels[k];
        return std::string(label.size() < 9 ? 9 - label.size() : 0, ' ') + label + " | " + fields[k]
               + "\n";
    };
    // The lines of the dd_DD block that a file cut to size gives, in order.
    auto lines_within = [&](std::uint64_t size) {
        std::string lines;
        if (size < category_image::offset_word(identification_item_count))
            return lines;
        for (std::size_t k = 0; k < fields.size(); ++k)
            if (image.text_offsets[k] + fields[k].size() + 1 <= size)
                lines += line(k);
        return lines;
    };
    std::vector<std::uint64_t> sizes{4, 40, category_image::offset_word(identification_item_count)};
    for (std::size_t k : {0, 5, 9, 13}) {
        sizes.push_back(image.text_offsets[k]);
        sizes.push_back(image.text_offsets[k] + fields[k].size() + 1);
    }
    temp_dir scratch;
    const std::string marker = scratch / "reached";
    for (std::uint64_t size : sizes) {
        for (long at : {1, 2}) {
            SCOPED_TRACE("cut to " + std::to_string(size) + " bytes at read " + std::to_string(at));
            run_result result =
                cut_and_check([&] { write_file(file, image.bytes); }, tree.root.path(),
                              "/dd_DD/LC_IDENTIFICATION", at, size, true, marker);
            const std::string head = tree.archive_block() + "\n" + tree.directory_header("dd_DD");
            // ll_LL, a link to dd_DD, is read after the cut, whole.
            const std::string tail = codeset_line + "\n" + tree.directory_header("ll_LL")
                                     + lines_within(size) + codeset_line;
            ASSERT_EQ(result.out.compare(0, head.size(), head), 0) << result;
            ASSERT_GE(result.out.size(), head.size() + tail.size()) << result;
            ASSERT_EQ(result.out.compare(result.out.size() - tail.size(), tail.size(), tail), 0)
                << result;
            const std::string lines =
                result.out.substr(head.size(), result.out.size() - head.size() - tail.size());
            if (at == 1) {
                EXPECT_EQ(lines, lines_within(size)) << result;
            } else {
                // Read in part before the cut: whole lines of the whole file
                // in their order, and at least those the cut one holds.
                auto fields_of = [&](const std::string& text) {
                    std::vector<std::size_t> found;
                    for (const std::string& printed : lines_of(text)) {
                        std::size_t k = 0;
                        while (k < fields.size() && line(k) != printed + "\n")
                            ++k;
                        found.push_back(k);
                    }
                    return found;
                };
                const std::vector<std::size_t> printed = fields_of(lines);
                const std::vector<std::size_t> kept = fields_of(lines_within(size));
                EXPECT_TRUE(std::find(printed.begin(), printed.end(), fields.size())
                            == printed.end())
                    << result;
                EXPECT_TRUE(std::is_sorted(printed.begin(), printed.end())) << result;
                EXPECT_TRUE(std::includes(printed.begin(), printed.end(), kept.begin(), kept.end()))
                    << result;
            }
        }
    }
}

}  // namespace
