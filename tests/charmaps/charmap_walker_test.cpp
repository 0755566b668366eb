// SPDX-License-Identifier: MIT
#include "charmaps/charmap_walker.h"

#include <algorithm>
#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "support/temp_dir.h"

namespace {

// Tests the walk over a charmap directory: which entries it yields, under what names, and how it
// manages its path buffer. A walk is opened, advanced until it returns null, and closed by handing
// over ownership of the walker; walk_all does this for the tests that need only the names.
// Directory order is not fixed, so results and expectations are both sorted before they are
// compared, which keeps duplicates visible. Other tests drive the walker by hand to look at its
// prefix and buffer fields between the calls.
std::vector<std::string> walk_all(const std::string& directory)
{
    std::unique_ptr<charmap_walker> walker = charmap_walk_open(directory.c_str());
    std::vector<std::string> names;
    if (!walker)
        return names;
    while (const char* name = charmap_walk_next(*walker))
        names.emplace_back(name);
    EXPECT_EQ(charmap_walk_close(std::move(walker)), 0);
    std::sort(names.begin(), names.end());
    return names;
}

std::vector<std::string> sorted(std::vector<std::string> names)
{
    std::sort(names.begin(), names.end());
    return names;
}

TEST(charmap_walker, prefix_gets_one_slash_unless_path_ends_in_one)
{
    // Existing slashes are neither doubled nor merged: a path ending in two slashes keeps both.
    // prefix_len counts the slash but not the terminating null, and the path buffer stays
    // unallocated until the walk needs it.
    temp_dir dir;
    struct {
        std::string path;
        std::string prefix;
    } cases[] = {
        {dir.path(), dir.path() + "/"},
        {dir.path() + "/", dir.path() + "/"},
        {dir.path() + "//", dir.path() + "//"},
    };
    for (const auto& c : cases) {
        std::unique_ptr<charmap_walker> walker = charmap_walk_open(c.path.c_str());
        ASSERT_TRUE(walker) << c.path;
        EXPECT_STREQ(walker->dir_prefix.get(), c.prefix.c_str());
        EXPECT_EQ(walker->prefix_len, c.prefix.size());
        EXPECT_EQ(walker->path_buf, nullptr);
        EXPECT_EQ(walker->path_buf_size, 0u);
        charmap_walk_close(std::move(walker));
    }
}

TEST(charmap_walker, directory_of_only_dot_entries_yields_nothing)
{
    temp_dir dir;
    std::unique_ptr<charmap_walker> walker = charmap_walk_open(dir.path().c_str());
    ASSERT_TRUE(walker);
    EXPECT_EQ(charmap_walk_next(*walker), nullptr);
    // The end of the walk does not allocate the path buffer.
    EXPECT_EQ(walker->path_buf, nullptr);
    EXPECT_EQ(charmap_walk_close(std::move(walker)), 0);
}

TEST(charmap_walker, removes_one_case_sensitive_compression_suffix)
{
    // At most one suffix goes, and only from the end: y.gz.bz2 becomes y.gz, not y. The entries
    // .gz and .bz2 stay as they are, since removing the suffix would leave an empty name.
    struct {
        const char* entry;
        const char* yielded;
    } cases[] = {
        {"UTF-8.gz", "UTF-8"}, {"KOI8-R.bz2", "KOI8-R"}, {"a.gz", "a"},
        {"x.bz2", "x"},        {"x.tar.gz", "x.tar"},    {"y.gz.bz2", "y.gz"},
        {".gz", ".gz"},        {".bz2", ".bz2"},         {"X.GZ", "X.GZ"},
        {"X.Z", "X.Z"},        {".notes", ".notes"},     {"z.bz2.gz", "z.bz2"},
        {"plain", "plain"},
    };
    temp_dir dir;
    std::vector<std::string> expected;
    for (const auto& c : cases) {
        // Empty files will do, because the suffix is judged by the entry's name and not by its
        // contents.
        write_file(dir / c.entry, "");
        expected.emplace_back(c.yielded);
    }
    EXPECT_EQ(walk_all(dir.path()), sorted(expected));
}

TEST(charmap_walker, yields_regular_files_and_links_to_them_only)
{
    temp_dir dir;
    write_file(dir / "REAL.gz", "");
    make_dirs(dir / "SUBDIR");
    make_dirs(dir / "LOOKS_COMPRESSED.gz");
    // The link is yielded under its own name with its own suffix removed, so LINKED.bz2 gives
    // LINKED although its target is REAL.gz. The relative target is resolved from the directory
    // that holds the link.
    make_symlink("REAL.gz", dir / "LINKED.bz2");
    make_symlink(dir / "REAL.gz", dir / "ABSOLUTE");
    make_symlink("SUBDIR", dir / "TO_DIRECTORY");
    make_symlink("MISSING", dir / "DANGLING");
    // A link to itself can never be resolved, so following it fails, as it does for the dangling
    // link above.
    make_symlink("LOOP", dir / "LOOP");
    // Neither the FIFO nor the link to it may be yielded: what counts is the type of the file
    // reached, whatever suffix the entry has.
    ASSERT_EQ(mkfifo((dir / "PIPE").c_str(), 0600), 0);
    make_symlink("PIPE", dir / "TO_PIPE.gz");
    EXPECT_EQ(walk_all(dir.path()), sorted({"REAL", "LINKED", "ABSOLUTE"}));
}

TEST(charmap_walker, plain_file_beside_compressed_one_yields_name_twice)
{
    temp_dir dir;
    write_file(dir / "X", "");
    write_file(dir / "X.gz", "");
    write_file(dir / "X.bz2", "");
    // Each of the three entries yields X on its own; the walk does not merge equal names, so a
    // caller that wants them unique must do so itself.
    EXPECT_EQ(walk_all(dir.path()), sorted({"X", "X", "X"}));
}

TEST(charmap_walker, path_buffer_grows_geometrically_and_keeps_names_whole)
{
    temp_dir dir;
    std::vector<std::string> names;
    // The letter comes from the number of names so far, giving "a", "bb", "ccccccc" and so on, so
    // no two entries are alike. None ends in a compression suffix, so each yielded name is as long
    // as its entry.
    for (std::size_t length : {1, 2, 7, 40, 41, 100, 230, 255})
        names.push_back(std::string(length, static_cast<char>('a' + names.size())));
    for (const auto& name : names)
        write_file(dir / name, "");

    std::unique_ptr<charmap_walker> walker = charmap_walk_open(dir.path().c_str());
    ASSERT_TRUE(walker);
    std::vector<std::string> seen;
    // Zero before the first step, so the first allocation is expected to be exactly the size
    // needed.
    std::size_t old_size = walker->path_buf_size;
    while (const char* name = charmap_walk_next(*walker)) {
        std::size_t needed = walker->prefix_len + std::strlen(name) + 1;
        // Growth takes the larger of twice the old size and the size needed. With a prefix of 10,
        // a first name of 7 needs 18 bytes and gets 18; a name of 40 then needs 51, more than 36,
        // and gets 51; a name of 41 needs 52 and gets 102. Since old_size follows the real buffer,
        // the check holds in whatever order the directory gives its entries.
        if (old_size < needed) {
            EXPECT_EQ(walker->path_buf_size, std::max(2 * old_size, needed)) << name;
        } else {
            // An entry that fits must leave the buffer alone: it neither grows nor shrinks.
            EXPECT_EQ(walker->path_buf_size, old_size) << name;
        }
        // The buffer holds the full path of the entry just yielded.
        EXPECT_EQ(std::string(walker->path_buf.get()), dir / name);
        old_size = walker->path_buf_size;
        seen.emplace_back(name);
    }
    charmap_walk_close(std::move(walker));
    EXPECT_EQ(sorted(seen), sorted(names));
}

}  // namespace
