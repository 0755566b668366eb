// SPDX-License-Identifier: MIT
// A charmap directory that fails part-way through being read: the listing
// must not pass off the entries it got as the whole directory.
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <gtest/gtest.h>
#include <set>
#include <string>

#include "charmaps_limits/limits_fixture.h"

namespace {

constexpr int charmap_count = 30;
// ".", ".." and a dangling link come with the charmaps, and one more call
// finds the end.
constexpr int end_of_directory_call = charmap_count + 4;

// Plain charmaps CM-<i> declaring CS-<i>, and the listing they give. The
// dangling link is skipped after a stat that fails, which leaves errno set
// for a walk that would take it for a failed read.
struct plain_tree {
    temp_dir root;
    std::string dir = fixture_charmap_dir(root.path());
    std::set<std::string> names;

    plain_tree()
    {
        make_dirs(dir);
        for (int i = 0; i < charmap_count; ++i) {
            std::string name = "CM-" + std::to_string(i);
            std::string code_set = "CS-" + std::to_string(i);
            write_file(dir + "/" + name, charmap_text({"<code_set_name> " + code_set}));
            names.insert({name, code_set});
        }
        std::filesystem::create_symlink(dir + "/nowhere", dir + "/DANGLING");
    }

    std::string listing() const
    {
        std::string text;
        for (const auto& name : names)
            text += name + "\n";
        return text;
    }
};

struct readdir_case {
    const char* what;
    int fail_at;
    int error_number;
};

const readdir_case failing_cases[] = {
    {"first entry", 1, EIO},
    {"after some entries", 10, EIO},
    {"entry that does not fit the record", 10, EOVERFLOW},
    {"in place of the end of the directory", end_of_directory_call, EIO},
};

run_result list_with_failing_readdir(const plain_tree& tree, const std::string& marker, int fail_at,
                                     int error_number)
{
    run_options options;
    options.env = {machine_path,
                   "LOCALE_FIXTURE_ROOT=" + tree.root.path(),
                   std::string("LD_PRELOAD=") + FAILING_CALLS_LIBRARY,
                   "FAIL_CALL=readdir",
                   "FAIL_AT=" + std::to_string(fail_at),
                   "FAIL_ERRNO=" + std::to_string(error_number),
                   "FAIL_MARKER=" + marker};
    return run_program({fixture_binary(), "-m"}, options);
}

TEST(unreadable_charmap_directory, failed_read_is_reported_with_nothing_listed)
{
    adopt_orphans();
    plain_tree tree;
    temp_dir scratch;
    const std::string marker = scratch / "reached";
    for (const readdir_case& c : failing_cases) {
        SCOPED_TRACE(std::string(c.what) + ": call " + std::to_string(c.fail_at) + " failing with "
                     + std::strerror(c.error_number));
        std::filesystem::remove(marker);
        run_result result = list_with_failing_readdir(tree, marker, c.fail_at, c.error_number);
        ASSERT_TRUE(std::filesystem::exists(marker)) << "the failing call was not reached";
        EXPECT_EQ(result.status, 1) << result;
        EXPECT_EQ(result.out, "") << result;
        EXPECT_EQ(result.err, std::string(fixture_binary())
                                  + ": [error] cannot read character map directory `" + tree.dir
                                  + "': " + std::strerror(c.error_number) + "\n")
            << result;
        EXPECT_EQ(orphans_left(), 0) << "processes left behind";
    }
}

TEST(unreadable_charmap_directory, whole_walk_is_not_taken_for_a_failure)
{
    plain_tree tree;
    temp_dir scratch;
    const std::string marker = scratch / "reached";
    run_result result = list_with_failing_readdir(tree, marker, end_of_directory_call + 1, EIO);
    EXPECT_FALSE(std::filesystem::exists(marker)) << "the walk read past the end";
    EXPECT_EQ(result.status, 0) << result;
    EXPECT_EQ(result.out, tree.listing()) << result;
    EXPECT_EQ(result.err, "") << result;
}

}  // namespace
