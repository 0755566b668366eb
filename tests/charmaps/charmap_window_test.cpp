#include "charmaps/charmap_window.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <string>
#include <unistd.h>
#include <vector>

#include "charmaps/charmap_names.h"
#include "support/charmap_tree.h"
#include "support/temp_dir.h"

namespace {

// A directory of `count` gzip charmaps, CM-<i> declaring the code set
// CS-<i>, and a few plain and bzip2 ones among them.
std::vector<std::string> build_directory(const temp_dir& dir, int count)
{
    std::vector<std::string> gz, bz2;
    std::vector<std::string> expected;
    for (int i = 0; i < count; ++i) {
        std::string name = "CM-" + std::to_string(i);
        write_file(dir / name, charmap_text({"<code_set_name> CS-" + std::to_string(i)}, 50));
        if (i % 7 == 3)
            bz2.push_back(dir / name);
        else if (i % 11 != 5)  // every eleventh or so stays plain
            gz.push_back(dir / name);
        expected.push_back(name + " CS-" + std::to_string(i));
    }
    compress_files(gz, "gzip");
    compress_files(bz2, "bzip2");
    std::sort(expected.begin(), expected.end());
    return expected;
}

TEST(charmap_window, opens_ahead_within_bounds_and_leaves_nothing_behind)
{
    temp_dir dir;
    std::vector<std::string> expected = build_directory(dir, 200);
    for (std::size_t ahead : {0, 1, 4, 8, 16}) {
        SCOPED_TRACE("ahead " + std::to_string(ahead));
        std::vector<int> fds_before = open_descriptors();
        std::vector<std::string> seen;
        std::size_t most_children = 0;
        {
            std::unique_ptr<charmap_walker> walker = charmap_walk_open(dir.path().c_str());
            ASSERT_TRUE(walker);
            {
                charmap_window window(*walker, dir.path().c_str(), ahead);
                while (std::optional<opened_charmap> charmap = window.next()) {
                    std::size_t children = child_processes(getpid()).size();
                    most_children = std::max(most_children, children);
                    ASSERT_LE(children, ahead + 1);
                    // One descriptor per open charmap, and the directory.
                    ASSERT_LE(open_descriptors().size(), fds_before.size() + ahead + 2);
                    ASSERT_TRUE(charmap->stream) << charmap->name;
                    char** names = scan_charmap_stream(charmap->stream.get());
                    ASSERT_NE(names[0], nullptr) << charmap->name;
                    seen.push_back(charmap->name + " " + names[0]);
                    release_charmap_names(names);
                }
            }
            charmap_walk_close(std::move(walker));
        }
        std::sort(seen.begin(), seen.end());
        EXPECT_EQ(seen, expected);
        EXPECT_EQ(open_descriptors(), fds_before);
        EXPECT_EQ(child_processes(getpid()), std::vector<pid_t>{});
        // Reading ahead does start decompressors before they are needed.
        if (ahead > 0) {
            EXPECT_GT(most_children, 1u);
        }
    }
}

TEST(charmap_window, hands_out_charmaps_in_directory_order)
{
    temp_dir dir;
    build_directory(dir, 40);
    std::vector<std::string> walked;
    {
        std::unique_ptr<charmap_walker> walker = charmap_walk_open(dir.path().c_str());
        ASSERT_TRUE(walker);
        while (const char* name = charmap_walk_next(*walker))
            walked.emplace_back(name);
        charmap_walk_close(std::move(walker));
    }
    std::vector<std::string> windowed;
    std::unique_ptr<charmap_walker> walker = charmap_walk_open(dir.path().c_str());
    ASSERT_TRUE(walker);
    {
        charmap_window window(*walker, dir.path().c_str(), 8);
        while (std::optional<opened_charmap> charmap = window.next())
            windowed.push_back(charmap->name);
    }
    charmap_walk_close(std::move(walker));
    EXPECT_EQ(windowed, walked);
}

}  // namespace
