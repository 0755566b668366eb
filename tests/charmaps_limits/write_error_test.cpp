// SPDX-License-Identifier: MIT
// Output that cannot be written: after a listing has said what a refusal
// cost, the write error still says why it failed; and a program that
// cannot register the check of its output at exit does not run without
// it.
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "charmaps_limits/limits_fixture.h"
#include "locales_limits/listing_tree.h"

namespace {

// Many more calls in a row than any wait makes.
constexpr long lasting = 1'000'000;

// Sets up two failures with different errno values: opening refused_path gives EMFILE, while each
// write to standard output gives ENOSPC. The expected text can then tell which of the two a
// message reports. LC_ALL=C keeps the program's error texts in the wording that strerror gives in
// this process.
run_result run_refused_into_full_device(const std::string& root, const char* mode,
                                        const char* refused_path)
{
    run_options options;
    options.env = {machine_path,
                   "LC_ALL=C",
                   "LOCALE_FIXTURE_ROOT=" + root,
                   "LOCALE_TEST_CHARMAP_WORKERS=0",
                   std::string("LD_PRELOAD=") + FAILING_CALLS_LIBRARY,
                   "FAIL_CALL=open",
                   std::string("FAIL_PATH=") + refused_path,
                   "FAIL_AT=1",
                   "FAIL_COUNT=" + std::to_string(lasting),
                   "FAIL_ERRNO=" + std::to_string(EMFILE)};
    // Linux's /dev/full accepts the open and refuses the writes, so the failure shows only once
    // buffered output is flushed.
    options.stdout_path = "/dev/full";
    return run_program({fixture_binary(), mode}, options);
}

TEST(write_error, keeps_its_reason_after_a_refusal_report)
{
    // Both tests compare standard error whole, so a missing, extra or reordered line fails them.
    // Here the refusal with EMFILE must come first and the write error with ENOSPC second.
    const std::string program = std::string(fixture_binary()) + ": ";
    const std::string refused = std::string(": ") + std::strerror(EMFILE) + "\n";
    const std::string write_error = program + "write error: " + std::strerror(ENOSPC) + "\n";
    {
        SCOPED_TRACE("-a");
        listing_tree tree;
        run_result result = run_refused_into_full_device(tree.root.path(), "-a", "/locale-archive");
        EXPECT_EQ(result.status, 1) << result;
        EXPECT_EQ(result.err, program + "cannot read the locale archive" + refused + write_error)
            << result;
    }
    {
        SCOPED_TRACE("-m");
        temp_dir root;
        const std::string dir = fixture_charmap_dir(root.path());
        make_dirs(dir);
        // Two maps exist but only the path of CM-0 is refused, so the report must count 1
        // character map, not 2.
        write_file(dir + "/CM-0", charmap_text({"<code_set_name> CS-0"}));
        write_file(dir + "/CM-1", charmap_text({"<code_set_name> CS-1"}));
        run_result result = run_refused_into_full_device(root.path(), "-m", "/CM-0");
        EXPECT_EQ(result.status, 1) << result;
        EXPECT_EQ(result.err,
                  program + "cannot read the header of 1 character map" + refused + write_error)
            << result;
    }
}

TEST(write_error, check_at_exit_that_cannot_be_registered_ends_the_program)
{
    listing_tree tree;
    temp_dir scratch;
    const std::string marker = scratch / "reached";
    // The empty entry runs the program with no arguments at all.
    const std::vector<std::vector<std::string>> modes = {{}, {"-a"}, {"-m"}, {"charmap"}};
    for (const std::vector<std::string>& mode : modes) {
        SCOPED_TRACE(mode.empty() ? "the environment report" : mode.front());
        // A marker left by the previous mode would satisfy the existence check below even if this
        // run never reached the failing call. Removing a file that does not exist is no error, so
        // the first pass is fine.
        std::filesystem::remove(marker);
        std::vector<std::string> argv{fixture_binary()};
        argv.insert(argv.end(), mode.begin(), mode.end());
        run_options options;
        options.env = {machine_path,
                       "LC_ALL=C",
                       "LOCALE_FIXTURE_ROOT=" + tree.root.path(),
                       std::string("LD_PRELOAD=") + FAILING_CALLS_LIBRARY,
                       "FAIL_CALL=atexit",
                       "FAIL_AT=1",
                       "FAIL_ERRNO=" + std::to_string(ENOMEM),
                       "FAIL_MARKER=" + marker};
        options.stdout_path = "/dev/full";
        run_result result = run_program(argv, options);
        // Without the marker the injected failure never happened, and the status and message below
        // would prove nothing about it.
        ASSERT_TRUE(std::filesystem::exists(marker)) << "nothing was registered" << result;
        EXPECT_EQ(result.status, 1) << result;
        // Had the program carried on, a write error for /dev/full could appear here, and the exact
        // comparison would reject it.
        EXPECT_EQ(result.err, std::string(fixture_binary()) + ": memory exhausted\n") << result;
    }
}

}  // namespace
