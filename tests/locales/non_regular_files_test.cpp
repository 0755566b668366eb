// SPDX-License-Identifier: MIT
// The -a listing with a FIFO in place of one of the files it reads: the
// listing must not wait for a writer, and gives what it gives when that
// file is absent.
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "locales_limits/listing_tree.h"
#include "support/hang_guard.h"

namespace {

// Long enough for any listing of the tree, however loaded the machine: a
// listing that runs into it is one that waits for a writer.
constexpr int listing_timeout_seconds = static_cast<int>(hang_guard.count());

struct source_case {
    const char* what;
    // The file of the tree that becomes a FIFO, then goes.
    std::string (*path)(const listing_tree&);
};

const source_case source_cases[] = {
    {"archive", [](const listing_tree& tree) { return tree.archive; }},
    {"alias_file", [](const listing_tree& tree) { return tree.alias_file; }},
    {"identification",
     [](const listing_tree& tree) { return tree.locale_dir + "/dd_DD/LC_IDENTIFICATION"; }},
    {"ctype", [](const listing_tree& tree) { return tree.locale_dir + "/dd_DD/LC_CTYPE"; }},
};

void PrintTo(const source_case& c, std::ostream* out) { *out << c.what; }

// Runs the listing under the C locale, in which the C library itself opens
// no locale file at start-up.
run_result run_listing(const listing_tree& tree, bool verbose)
{
    run_options options;
    options.env = {"LOCALE_FIXTURE_ROOT=" + tree.root.path(), "LC_ALL=C"};
    options.timeout_seconds = listing_timeout_seconds;
    return run_program(listing_args(verbose), options);
}

class non_regular_file : public ::testing::TestWithParam<source_case> {};

TEST_P(non_regular_file, fifo_is_listed_as_an_absent_file)
{
    const source_case& c = GetParam();
    for (bool verbose : {false, true}) {
        SCOPED_TRACE(verbose ? "-a -v" : "-a");
        listing_tree tree;
        const std::string file = c.path(tree);
        std::filesystem::remove(file);
        ASSERT_EQ(mkfifo(file.c_str(), 0644), 0);
        run_result listed = run_listing(tree, verbose);
        ASSERT_FALSE(listed.timed_out) << "the listing waited for a writer" << listed;

        std::filesystem::remove(file);
        run_result expected = run_listing(tree, verbose);
        ASSERT_FALSE(expected.timed_out) << expected;
        EXPECT_EQ(listed.status, expected.status) << listed;
        EXPECT_EQ(listed.out, expected.out) << listed;
        EXPECT_EQ(listed.err, expected.err) << listed;
    }
}

std::string case_name(const ::testing::TestParamInfo<source_case>& info) { return info.param.what; }

INSTANTIATE_TEST_SUITE_P(locale_listing, non_regular_file, ::testing::ValuesIn(source_cases),
                         case_name);

}  // namespace
