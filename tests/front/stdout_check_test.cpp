// SPDX-License-Identifier: MIT
// Output that cannot be written is reported, and the run fails, however
// the program ends; output that was written is left as it is.
#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/compiled_locales.h"
#include "support/run_program.h"
#include "support/temp_dir.h"

namespace {

// Runs the locale programs with standard output sent to a full device, a closed descriptor or a
// regular file, then compares the exit status and the text on standard error. run_to turns the
// arguments, environment and output choice into a run_program call. The parameterised tests put
// every output_case through both kinds of failure, while the plain tests cover runs with nothing
// to write, runs that fail for another reason as well, and a successful write to a file.
run_result run_to(const std::string& binary, const std::vector<std::string>& args,
                  std::vector<std::string> env, bool close_stdout, const char* stdout_path)
{
    std::vector<std::string> argv{binary};
    argv.insert(argv.end(), args.begin(), args.end());
    run_options options;
    options.env = std::move(env);
    options.close_stdout = close_stdout;
    // A null path leaves the option at its default, as the closed-descriptor runs need.
    if (stdout_path != nullptr)
        options.stdout_path = stdout_path;
    return run_program(argv, options);
}

// strerror runs in the test process, so the match needs the child to describe the error in the
// same language; that is why these runs pass no locale settings.
std::string write_error(const std::string& binary, int errnum)
{
    return binary + ": write error: " + std::strerror(errnum) + "\n";
}

// The label also becomes the test's name, so it must be unique and hold only letters, digits and
// underscores.
struct output_case {
    const char* label;
    std::vector<std::string> args;
    bool fixture = false;  // the listing runs against an empty fixture tree
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// output_case.
void PrintTo(const output_case& c, std::ostream* os) { *os << c.label; }

// Only the path is passed on, so the caller's temp_dir has to outlive the run.
std::vector<std::string> env_for(const output_case& c, const temp_dir& root)
{
    if (c.fixture)
        return {"LOCALE_FIXTURE_ROOT=" + root.path()};
    return {};
}

}  // namespace

class failed_output : public testing::TestWithParam<output_case> {};

TEST_P(failed_output, to_a_full_device_is_reported_with_status_1)
{
    temp_dir root;
    const output_case& c = GetParam();
    std::string binary = c.fixture ? fixture_binary() : locale_binary();
    // Opening /dev/full succeeds and each write to it fails with ENOSPC, so the error first
    // appears when buffered output is written out.
    run_result result = run_to(binary, c.args, env_for(c, root), false, "/dev/full");
    EXPECT_EQ(result.status, 1) << result;
    EXPECT_EQ(result.err, write_error(binary, ENOSPC)) << result;
}

TEST_P(failed_output, to_a_closed_descriptor_is_reported_with_status_1)
{
    temp_dir root;
    const output_case& c = GetParam();
    std::string binary = c.fixture ? fixture_binary() : locale_binary();
    run_result result = run_to(binary, c.args, env_for(c, root), true, nullptr);
    EXPECT_EQ(result.status, 1) << result;
    EXPECT_EQ(result.err, write_error(binary, EBADF)) << result;
}

// Each of the 7 rows runs once per TEST_P, which makes 14 tests.
INSTANTIATE_TEST_SUITE_P(
    every_mode, failed_output,
    testing::Values(output_case{"environment_report", {}},
                    output_case{"keyword_values", {"-k", "LC_TIME", "decimal_point"}},
                    output_case{"help", {"--help"}}, output_case{"usage", {"--usage"}},
                    output_case{"version", {"--version"}},
                    output_case{"locale_listing", {"-a"}, true},
                    // more than one buffer, so that writes fail during the run too
                    output_case{"long_output", std::vector<std::string>(100, "LC_CTYPE")}),
    [](const testing::TestParamInfo<output_case>& info) { return info.param.label; });

TEST(failed_output, nothing_to_write_is_no_failure)
{
    // Neither command prints anything: the first names no keyword, the second names one whose data
    // is wide. A bad descriptor alone must not fail the run.
    for (bool closed : {false, true}) {
        run_result result =
            run_to(locale_binary(), {"-c", "-k"}, {}, closed, closed ? nullptr : "/dev/full");
        EXPECT_EQ(result.status, 0) << (closed ? "closed" : "full") << result;
        EXPECT_EQ(result.err, "") << result;
        result =
            run_to(locale_binary(), {"ctype-class"}, {}, closed, closed ? nullptr : "/dev/full");
        EXPECT_EQ(result.status, 0) << (closed ? "closed" : "full") << result;
        EXPECT_EQ(result.err, "") << result;
    }
}

TEST(failed_output, usage_error_keeps_its_own_status)
{
    run_result result = run_to(locale_binary(), {"--bogus"}, {}, false, "/dev/full");
    // A write error would give 1, so 64 shows that the usage error decides the status.
    EXPECT_EQ(result.status, 64) << result;
    EXPECT_EQ(result.err.find("write error"), std::string::npos) << result;
}

// The output lost before the message is still reported, with its reason.
TEST(failed_output, unknown_name_after_lost_output_still_fails_and_says_why)
{
    std::string unknown = std::string(locale_binary()) + ": unknown name \"nonsense\"\n";
    run_result result =
        run_to(locale_binary(), {"decimal_point", "nonsense"}, {}, false, "/dev/full");
    EXPECT_EQ(result.status, 1) << result;
    // The exact comparison also fixes the order: the unknown name first, then the write error.
    EXPECT_EQ(result.err, unknown + write_error(locale_binary(), ENOSPC)) << result;
    result = run_to(locale_binary(), {"decimal_point", "nonsense"}, {}, true, nullptr);
    EXPECT_EQ(result.status, 1) << result;
    EXPECT_EQ(result.err, unknown + write_error(locale_binary(), EBADF)) << result;
}

TEST(written_output, reaches_a_file_unchanged_and_the_run_succeeds)
{
    temp_dir dir;
    std::string path = dir / "out";
    run_result result =
        run_to(locale_binary(), {"-c", "-k", "height", "decimal_point"},
               {"LOCPATH=" + test_locale_dir(), "LC_ALL=tst_AA.TEST-8"}, false, path.c_str());
    EXPECT_EQ(result.status, 0) << result;
    EXPECT_EQ(result.err, "") << result;
    // Lines follow the operands, so LC_PAPER comes before LC_NUMERIC although its category number
    // is higher.
    EXPECT_EQ(read_file(path), "LC_PAPER\nheight=297\nLC_NUMERIC\ndecimal_point=\",\"\n");
}
