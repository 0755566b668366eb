// SPDX-License-Identifier: MIT
// The -a listing with one call on one of its files failing, through the
// preloaded shim: for want of memory the listing ends with its one message
// and status 1, having printed no more than a prefix of its output, unless
// the file could add nothing (the alias files with -v); any other error
// leaves out only what that file gives, and a failed read of a file that
// was had says so. Also an alias file that shrinks while it is read, and
// an archive larger than the address space the program may use.
#include <cerrno>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <unistd.h>
#include <vector>

#include "locales_limits/listing_tree.h"

namespace {

const char* const prlimit_program = "/usr/bin/prlimit";

struct failure_case {
    const char* what;
    const char* call;
    const char* path;  // FAIL_PATH
    int at;            // FAIL_AT
    bool verbose;
    // The output when the call fails for any other reason than memory.
    std::string (*expected)(const listing_tree&);
    // Whether a want of memory there costs the listing something, so that
    // the listing ends; otherwise the output is complete all the same.
    bool memory_matters = true;
    // What the listing says it lost when the call fails for another reason,
    // before ": " and the reason, with status 1; null when such a failure
    // is the file's absence, which costs no word.
    const char* message = nullptr;
};

const failure_case failure_cases[] = {
    {"the archive's open", "open", "/locale-archive", 1, false,
     [](const listing_tree&) -> std::string { return "C\nPOSIX\nalias_dd\ndd_DD\nll_LL\n"; }},
    {"the archive's fstat", "fstat", "/locale-archive", 1, false,
     [](const listing_tree&) -> std::string { return "C\nPOSIX\nalias_dd\ndd_DD\nll_LL\n"; }},
    // A read that fails is no end of the file: what it kept back is said
    // to be lost.
    {"the archive's read", "pread", "/locale-archive", 1, false,
     [](const listing_tree&) -> std::string { return "C\nPOSIX\nalias_dd\ndd_DD\nll_LL\n"; }, true,
     "cannot read the locale archive"},
    {"the archive's open, with -v", "open", "/locale-archive", 1, true,
     [](const listing_tree& tree) {
         return tree.directory_header("dd_DD") + title_line + codeset_line + "\n"
                + tree.directory_header("ll_LL") + title_line + codeset_line;
     }},
    {"the archive's read, with -v", "pread", "/locale-archive", 1, true,
     [](const listing_tree& tree) {
         return tree.directory_header("dd_DD") + title_line + codeset_line + "\n"
                + tree.directory_header("ll_LL") + title_line + codeset_line;
     },
     true, "cannot read the locale archive"},
    {"the alias file's second read", "fgets_unlocked", "/locale.alias", 2, false,
     [](const listing_tree&) -> std::string {
         return "C\nPOSIX\nalias_ar\nar_AR\ndd_DD\nll_LL\n";
     }},
    {"the alias file's first read", "fgets_unlocked", "/locale.alias", 1, false,
     [](const listing_tree&) -> std::string { return "C\nPOSIX\nar_AR\ndd_DD\nll_LL\n"; }},
    {"the alias file's open", "open", "/locale.alias", 1, false,
     [](const listing_tree&) -> std::string { return "C\nPOSIX\nar_AR\ndd_DD\nll_LL\n"; }},
    // With -v the aliases add nothing, so that failing to read them loses
    // nothing either.
    {"the alias file's open, with -v", "open", "/locale.alias", 1, true,
     [](const listing_tree& tree) { return tree.every_block(); }, false},
    {"the alias file's first read, with -v", "fgets_unlocked", "/locale.alias", 1, true,
     [](const listing_tree& tree) { return tree.every_block(); }, false},
    {"the scan of the locale directory", "scandir", "/usr/lib/locale", 1, false,
     [](const listing_tree&) -> std::string { return "C\nPOSIX\nalias_ar\nar_AR\n"; }},
    {"the scan of the locale directory, with -v", "scandir", "/usr/lib/locale", 1, true,
     [](const listing_tree& tree) { return tree.archive_block(); }},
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
    {"the read of LC_IDENTIFICATION, with -v", "pread", "/dd_DD/LC_IDENTIFICATION", 1, true,
     [](const listing_tree& tree) {
         return tree.archive_block() + "\n" + tree.directory_header("dd_DD") + codeset_line + "\n"
                + tree.directory_header("ll_LL") + title_line + codeset_line;
     },
     true, "cannot read the category files of 1 locale"},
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
    {"the read of LC_CTYPE, with -v", "pread", "/dd_DD/LC_CTYPE", 1, true,
     [](const listing_tree& tree) {
         return tree.archive_block() + "\n" + tree.directory_header("dd_DD") + title_line + "\n"
                + tree.directory_header("ll_LL") + title_line + codeset_line;
     },
     true, "cannot read the category files of 1 locale"},
};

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
    EXPECT_EQ(listed.out, listing_tree::every_name()) << listed;
    run_result verbose = run_fixture(tree.root.path(), {"-a", "-v"});
    EXPECT_EQ(verbose.status, 0) << verbose;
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
            if (error_number == ENOMEM && c.memory_matters) {
                EXPECT_EQ(result.status, 1) << result;
                EXPECT_EQ(result.err, std::string(fixture_binary()) + ": memory exhausted\n")
                    << result;
                // Only blocks already printed stay; without -v nothing is.
                EXPECT_TRUE(starts_with(normal, result.out)) << result;
                if (!c.verbose) {
                    EXPECT_EQ(result.out, "") << result;
                }
            } else if (c.message != nullptr && error_number != ENOMEM) {
                EXPECT_EQ(result.status, 1) << result;
                EXPECT_EQ(result.out, c.expected(tree)) << result;
                EXPECT_EQ(result.err, std::string(fixture_binary()) + ": " + c.message + ": "
                                          + strerror(error_number) + "\n")
                    << result;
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
// allowed, its tail a hole: it is read, not mapped, so that it is listed
// all the same, in memory that follows what it holds.
TEST(listing_failures, archive_larger_than_the_address_space_is_listed)
{
    if (access(prlimit_program, X_OK) != 0)
        GTEST_SKIP() << "prlimit is needed";
    temp_dir root;
    const std::string archive = root / "usr/lib/locale/locale-archive";
    write_file(archive, write_archive({simple_archive_locale("ar_AR", "Arc")}).bytes);
    ASSERT_EQ(truncate(archive.c_str(), 200 * 1000 * 1000), 0);

    run_options options;
    options.env = {"LOCALE_FIXTURE_ROOT=" + root.path()};
    for (const char* mode : {"-a", "-v"}) {
        std::vector<std::string> limited{prlimit_program, "--as=" + std::to_string(60000 * 1024),
                                         "--", fixture_binary(), "-a"};
        if (std::string(mode) == "-v")
            limited.push_back("-v");
        SCOPED_TRACE(mode);
        run_result result = run_program(limited, options);
        EXPECT_EQ(result.status, 0) << result;
        EXPECT_EQ(result.err, "") << result;
        if (std::string(mode) == "-a")
            EXPECT_EQ(result.out, "C\nPOSIX\nar_AR\n") << result;
        else
            EXPECT_EQ(result.out.rfind("locale: ar_AR ", 0), 0u) << result;
    }
}

// A sparse archive whose header declares the largest count of locales
// there can be and as many slots as its size passes for, all of them a
// hole: the listing reads what the file holds (no locale), in memory that
// follows what it found, not what the header declares, under a heap limit
// that a reservation sized by the declared count, or by the slots the
// file could hold, would break.
TEST(listing_failures, sparse_archive_declaring_the_largest_table_costs_no_memory)
{
    if (access(prlimit_program, X_OK) != 0)
        GTEST_SKIP() << "prlimit is needed";
    temp_dir root;
    const std::string archive = root / "usr/lib/locale/locale-archive";
    std::string header(archive_header_size, '\0');
    put_u32(header, archive_field::name_table_offset, archive_header_size);
    put_u32(header, archive_field::name_table_used, 0xffffffff);
    // The size check adds the number of slots, not their size in bytes.
    const off_t size = off_t{1} << 30;
    put_u32(header, archive_field::name_table_slots,
            static_cast<std::uint32_t>(size - archive_header_size));
    write_file(archive, header);
    ASSERT_EQ(truncate(archive.c_str(), size), 0);

    run_options options;
    options.env = {"LOCALE_FIXTURE_ROOT=" + root.path()};
    options.timeout_seconds = 600;
    for (bool verbose : {false, true}) {
        SCOPED_TRACE(verbose ? "-a -v" : "-a");
        std::vector<std::string> limited{prlimit_program, "--data=" + std::to_string(64 << 20),
                                         "--"};
        for (const std::string& arg : listing_args(verbose))
            limited.push_back(arg);
        run_result result = run_program(limited, options);
        EXPECT_EQ(result.status, 0) << result;
        EXPECT_EQ(result.err, "") << result;
        EXPECT_EQ(result.out, verbose ? "" : "C\nPOSIX\n") << result;
    }
}

}  // namespace
