// SPDX-License-Identifier: MIT
// The -a listing with one call on one of its files failing, through the
// preloaded shim: for want of memory the listing ends with its one message
// and status 1, having printed no more than a prefix of its output; any
// other error leaves out only what that file gives. Also an alias file
// that shrinks while it is read, and an archive larger than the address
// space the program may use.
#include <cerrno>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <unistd.h>
#include <vector>

#include "support/archive_writer.h"
#include "support/category_writer.h"
#include "support/run_program.h"
#include "support/temp_dir.h"

namespace {

const char* const prlimit_program = "/usr/bin/prlimit";

std::string padded(const std::string& name)
{
    std::string text = name.substr(0, 15);
    text.resize(15, ' ');
    return text;
}

const std::string separator_line = std::string(79, '-') + "\n";

// An archive locale, a directory locale, a link to that directory and an
// alias of each locale: every file the listing reads, once.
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
    // The header of a directory block, and the lines of its two files.
    std::string directory_header(const std::string& name) const
    {
        return "locale: " + padded(name) + " directory: " + locale_dir + "/" + name + "\n"
               + separator_line;
    }
};

// The outputs a run may give, from what the tree holds.
const std::string title_line = "    title | Dir\n";
const std::string codeset_line = "  codeset | DIR-1\n";

struct failure_case {
    const char* what;
    const char* call;
    const char* path;  // FAIL_PATH
    int at;            // FAIL_AT
    bool verbose;
    // The output when the call fails for any other reason than memory.
    std::string (*expected)(const listing_tree&);
};

std::string every_name(const listing_tree&)
{
    return "C\nPOSIX\nalias_ar\nalias_dd\nar_AR\ndd_DD\nll_LL\n";
}

const failure_case failure_cases[] = {
    {"the archive's open", "open", "/locale-archive", 1, false,
     [](const listing_tree&) -> std::string { return "C\nPOSIX\nalias_dd\ndd_DD\nll_LL\n"; }},
    {"the archive's fstat", "fstat", "/locale-archive", 1, false,
     [](const listing_tree&) -> std::string { return "C\nPOSIX\nalias_dd\ndd_DD\nll_LL\n"; }},
    {"the archive's mmap", "mmap", "/locale-archive", 1, false,
     [](const listing_tree&) -> std::string { return "C\nPOSIX\nalias_dd\ndd_DD\nll_LL\n"; }},
    {"the archive's open, with -v", "open", "/locale-archive", 1, true,
     [](const listing_tree& tree) {
         return tree.directory_header("dd_DD") + title_line + codeset_line + "\n"
                + tree.directory_header("ll_LL") + title_line + codeset_line;
     }},
    {"the archive's mmap, with -v", "mmap", "/locale-archive", 1, true,
     [](const listing_tree& tree) {
         return tree.directory_header("dd_DD") + title_line + codeset_line + "\n"
                + tree.directory_header("ll_LL") + title_line + codeset_line;
     }},
    {"the alias file's second read", "fgets_unlocked", "/locale.alias", 2, false,
     [](const listing_tree&) -> std::string {
         return "C\nPOSIX\nalias_ar\nar_AR\ndd_DD\nll_LL\n";
     }},
    {"the alias file's first read", "fgets_unlocked", "/locale.alias", 1, false,
     [](const listing_tree&) -> std::string { return "C\nPOSIX\nar_AR\ndd_DD\nll_LL\n"; }},
    {"the stat of a link in the scan", "stat", "/ll_LL", 1, false,
     [](const listing_tree&) -> std::string {
         return "C\nPOSIX\nalias_ar\nalias_dd\nar_AR\ndd_DD\n";
     }},
    {"the stat of a directory's LC_IDENTIFICATION", "stat", "/dd_DD/LC_IDENTIFICATION", 1, false,
     [](const listing_tree&) -> std::string { return "C\nPOSIX\nalias_ar\nar_AR\nll_LL\n"; }},
    {"the stat of a directory's LC_IDENTIFICATION, with -v", "stat", "/dd_DD/LC_IDENTIFICATION", 1,
     true,
     [](const listing_tree& tree) {
         return tree.archive_block() + "\n" + tree.directory_header("ll_LL") + title_line
                + codeset_line;
     }},
    {"the open of LC_IDENTIFICATION, with -v", "open", "/dd_DD/LC_IDENTIFICATION", 1, true,
     [](const listing_tree& tree) {
         return tree.archive_block() + "\n" + tree.directory_header("dd_DD") + "\n"
                + tree.directory_header("ll_LL") + title_line + codeset_line;
     }},
    {"the fstat of LC_IDENTIFICATION, with -v", "fstat", "/dd_DD/LC_IDENTIFICATION", 1, true,
     [](const listing_tree& tree) {
         return tree.archive_block() + "\n" + tree.directory_header("dd_DD") + codeset_line + "\n"
                + tree.directory_header("ll_LL") + title_line + codeset_line;
     }},
    {"the mmap of LC_IDENTIFICATION, with -v", "mmap", "/dd_DD/LC_IDENTIFICATION", 1, true,
     [](const listing_tree& tree) {
         return tree.archive_block() + "\n" + tree.directory_header("dd_DD") + codeset_line + "\n"
                + tree.directory_header("ll_LL") + title_line + codeset_line;
     }},
    {"the open of LC_CTYPE, with -v", "open", "/dd_DD/LC_CTYPE", 1, true,
     [](const listing_tree& tree) {
         return tree.archive_block() + "\n" + tree.directory_header("dd_DD") + title_line + "\n"
                + tree.directory_header("ll_LL") + title_line + codeset_line;
     }},
    {"the fstat of LC_CTYPE, with -v", "fstat", "/dd_DD/LC_CTYPE", 1, true,
     [](const listing_tree& tree) {
         return tree.archive_block() + "\n" + tree.directory_header("dd_DD") + title_line + "\n"
                + tree.directory_header("ll_LL") + title_line + codeset_line;
     }},
    {"the mmap of LC_CTYPE, with -v", "mmap", "/dd_DD/LC_CTYPE", 1, true,
     [](const listing_tree& tree) {
         return tree.archive_block() + "\n" + tree.directory_header("dd_DD") + title_line + "\n"
                + tree.directory_header("ll_LL") + title_line + codeset_line;
     }},
};

std::vector<std::string> listing_args(bool verbose)
{
    std::vector<std::string> argv{fixture_binary(), "-a"};
    if (verbose)
        argv.push_back("-v");
    return argv;
}

run_result run_failing(const listing_tree& tree, const failure_case& c, int error_number,
                       const std::string& marker)
{
    run_options options;
    options.env = {"LOCALE_FIXTURE_ROOT=" + tree.root.path(),
                   std::string("LD_PRELOAD=") + FAILING_CALLS_LIBRARY,
                   std::string("FAIL_CALL=") + c.call,
                   std::string("FAIL_PATH=") + c.path,
                   "FAIL_AT=" + std::to_string(c.at),
                   "FAIL_ERRNO=" + std::to_string(error_number),
                   "FAIL_MARKER=" + marker};
    return run_program(listing_args(c.verbose), options);
}

bool starts_with(const std::string& text, const std::string& head)
{
    return text.compare(0, head.size(), head) == 0;
}

TEST(listing_failures, the_tree_gives_every_name_and_block_without_failures)
{
    listing_tree tree;
    run_result listed = run_fixture(tree.root.path(), {"-a"});
    EXPECT_EQ(listed.status, 0) << listed;
    EXPECT_EQ(listed.out, every_name(tree)) << listed;
    run_result verbose = run_fixture(tree.root.path(), {"-a", "-v"});
    EXPECT_EQ(verbose.out, tree.archive_block() + "\n" + tree.directory_header("dd_DD") + title_line
                               + codeset_line + "\n" + tree.directory_header("ll_LL") + title_line
                               + codeset_line)
        << verbose;
}

TEST(listing_failures, want_of_memory_ends_the_listing_and_other_errors_leave_out_one_file)
{
    listing_tree tree;
    temp_dir scratch;
    const std::string marker = scratch / "reached";
    for (const failure_case& c : failure_cases) {
        const std::string normal = run_fixture(tree.root.path(), listing_args(c.verbose)).out;
        for (int error_number : {ENOMEM, EACCES, EIO}) {
            SCOPED_TRACE(std::string(c.what) + " failing with " + strerror(error_number));
            std::filesystem::remove(marker);
            run_result result = run_failing(tree, c, error_number, marker);
            EXPECT_TRUE(std::filesystem::exists(marker)) << "the call was never made" << result;
            if (error_number == ENOMEM) {
                EXPECT_EQ(result.status, 1) << result;
                EXPECT_EQ(result.err, std::string(fixture_binary()) + ": memory exhausted\n")
                    << result;
                // Only blocks already printed stay; without -v nothing is.
                EXPECT_TRUE(starts_with(normal, result.out)) << result;
                if (!c.verbose) {
                    EXPECT_EQ(result.out, "") << result;
                }
            } else {
                EXPECT_EQ(result.status, 0) << result;
                EXPECT_EQ(result.out, c.expected(tree)) << result;
                EXPECT_EQ(result.err, "") << result;
            }
        }
    }
}

// The alias file shrinks to nothing after its first line has been read:
// the listing has that line's alias and perhaps what it had read ahead,
// and ends normally, without a fault on a page past the file's new end.
TEST(listing_failures, alias_file_that_shrinks_while_read_ends_early)
{
    listing_tree tree;
    std::string text = "first_alias dd_DD\n";
    while (text.size() < (4u << 20))
        text += "# a comment line that only fills the file up to a few megabytes\n";
    text += "last_alias dd_DD\n";
    write_file(tree.alias_file, text);
    run_options options;
    options.env = {"LOCALE_FIXTURE_ROOT=" + tree.root.path(),
                   std::string("LD_PRELOAD=") + FAILING_CALLS_LIBRARY,
                   "FAIL_CALL=fgets_unlocked",
                   "FAIL_PATH=/locale.alias",
                   "FAIL_AT=2",
                   "FAIL_SHRINK_TO=0"};
    run_result result = run_program(listing_args(false), options);
    EXPECT_EQ(result.signal, 0) << result;
    EXPECT_EQ(result.status, 0) << result;
    EXPECT_EQ(result.err, "") << result;
    const std::string shorter = "C\nPOSIX\nar_AR\ndd_DD\nfirst_alias\nll_LL\n";
    const std::string whole = "C\nPOSIX\nar_AR\ndd_DD\nfirst_alias\nlast_alias\nll_LL\n";
    EXPECT_TRUE(result.out == shorter || result.out == whole) << result;
    EXPECT_EQ(std::filesystem::file_size(tree.alias_file), 0u) << "the file did not shrink";
}

// A sound archive made larger than the address space the program is
// allowed, its tail a hole: it cannot be mapped, and that is not the same
// as having no archive.
TEST(listing_failures, archive_larger_than_the_address_space_is_not_passed_over)
{
    if (access(prlimit_program, X_OK) != 0)
        GTEST_SKIP() << "prlimit is needed";
    temp_dir root;
    const std::string archive = root / "usr/lib/locale/locale-archive";
    write_file(archive, write_archive({simple_archive_locale("ar_AR", "Arc")}).bytes);
    ASSERT_EQ(truncate(archive.c_str(), 200 * 1000 * 1000), 0);
    run_result whole = run_fixture(root.path(), {"-a"});
    EXPECT_EQ(whole.out, "C\nPOSIX\nar_AR\n") << whole;

    run_options options;
    options.env = {"LOCALE_FIXTURE_ROOT=" + root.path()};
    const std::vector<std::string> limited{prlimit_program, "--as=" + std::to_string(60000 * 1024),
                                           "--", fixture_binary(), "-a"};
    run_result result = run_program(limited, options);
    EXPECT_EQ(result.status, 1) << result;
    EXPECT_EQ(result.out, "") << result;
    EXPECT_EQ(result.err, std::string(fixture_binary()) + ": memory exhausted\n") << result;

    // The limit leaves room for the listing itself.
    ASSERT_EQ(truncate(archive.c_str(), 4096), 0);
    run_result small = run_program(limited, options);
    EXPECT_EQ(small.status, 0) << small;
    EXPECT_EQ(small.out, "C\nPOSIX\nar_AR\n") << small;
}

}  // namespace
