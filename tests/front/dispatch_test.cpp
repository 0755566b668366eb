// SPDX-License-Identifier: MIT
// Which mode runs, and which default-locale diagnostics and LOCPATH
// warnings it is preceded by, for every way the categories can fail.
#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/run_program.h"
#include "support/temp_dir.h"

namespace {

// What standard error may hold, line by line.
enum class line { ctype, messages, collate, all, warning, ctype_switch_failed, no_charmap_dir };

// The instantiations below fill this struct by position, so a new field belongs at the end, with a
// default, or every case shifts. `status` has such a default, which lets a case that expects
// success leave it out.
struct dispatch_case {
    // Becomes the last part of the test's name, so it must hold only letters, digits and
    // underscores and be unique within its instantiation; GoogleTest rejects anything else.
    const char* label;
    // "LOCPATH=@" stands for LOCPATH set to the (empty) fixture root.
    std::vector<std::string> env;
    std::vector<std::string> args;
    std::string out;
    // Order counts, because the lines are joined and compared with standard error as one text. An
    // empty list demands that nothing at all is written there.
    std::vector<line> err;
    int status = 0;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// `dispatch_case`. Without it a failing case would be shown as raw bytes.
void PrintTo(const dispatch_case& c, std::ostream* os) { *os << c.label; }

// The reason is fixed to ENOENT since the cases make a category fail by naming a locale that does
// not exist.
std::string cannot_set(const char* category)
{
    return std::string(fixture_binary()) + ": Cannot set " + category
           + " to default locale: " + std::strerror(ENOENT) + "\n";
}

// `root` must be the same directory the program ran with, as two of the lines quote it. For
// example, {ctype, all, warning} gives the LC_CTYPE line, the LC_ALL line and the LOCPATH warning,
// each ending in a newline. The switch has no default, so an enumerator without a case here would
// add no text.
std::string expected_err(const std::vector<line>& lines, const std::string& root)
{
    std::string text;
    for (line l : lines) {
        switch (l) {
        case line::ctype: text += cannot_set("LC_CTYPE"); break;
        case line::messages: text += cannot_set("LC_MESSAGES"); break;
        case line::collate: text += cannot_set("LC_COLLATE"); break;
        case line::all: text += cannot_set("LC_ALL"); break;
        // Unlike the other lines, this one does not start with the program's name.
        case line::warning:
            text += "warning: The LOCPATH variable is set to \"" + root + "\"\n";
            break;
        case line::ctype_switch_failed:
            text += std::string(fixture_binary()) + ": failed to set locale!\n";
            break;
        // The configured directory is appended to the root with no slash put between them. The
        // reason is ENOENT because the test creates nothing under the root.
        case line::no_charmap_dir:
            text += std::string(fixture_binary())
                    + ": [error] cannot read character map directory `" + root
                    + TEST_BUILD_CONFIG_CHARMAP_DIR + "': " + std::strerror(ENOENT) + "\n";
            break;
        }
    }
    return text;
}

// The whole output expected of `-a`, in this order: the fixture root is empty, so it adds no
// locale to these two.
const std::string built_in_locales = "C\nPOSIX\n";

}  // namespace

// One test body serves the three instantiations below, whose first argument starts the full name,
// as in locale_listing/dispatch.runs_one_mode_after_the_right_diagnostics/wins_over_charmaps.
class dispatch : public testing::TestWithParam<dispatch_case> {};

TEST_P(dispatch, runs_one_mode_after_the_right_diagnostics)
{
    const dispatch_case& c = GetParam();
    // Fresh for each case and made before the environment, which may need its path. It lasts until
    // the test returns, so it outlives the run and the comparisons.
    temp_dir root;
    std::vector<std::string> env;
    // The cases are built before any root exists, hence the placeholder. Only the exact text
    // "LOCPATH=@" is replaced; other assignments pass through unchanged.
    for (const std::string& assignment : c.env)
        env.push_back(assignment == "LOCPATH=@" ? "LOCPATH=" + root.path() : assignment);
    run_result result = run_fixture(root.path(), c.args, env);
    // These checks do not stop at the first mismatch, so one failure shows whether status, output
    // and diagnostics are each wrong.
    EXPECT_EQ(result.status, c.status) << result;
    EXPECT_EQ(result.out, c.out) << result;
    EXPECT_EQ(result.err, expected_err(c.err, root.path())) << result;
}

using l = line;

// Here LC_ALL is tried after the two start-up categories, and the warning comes last, once, if
// anything failed while LOCPATH was set. A bad LC_COLLATE therefore shows only as the LC_ALL line,
// while bad LC_CTYPE and LC_MESSAGES together give ctype, messages, all and a single warning. The
// exit status stays 0 throughout.
INSTANTIATE_TEST_SUITE_P(
    operand_and_report_modes, dispatch,
    testing::Values(
        dispatch_case{"ctype_fails_without_locpath",
                      {"LC_CTYPE=xx_XX.bogus"},
                      {"-c"},
                      "",
                      {l::ctype, l::all}},
        dispatch_case{"ctype_fails_with_locpath",
                      {"LC_CTYPE=xx_XX.bogus", "LOCPATH=@"},
                      {"-c"},
                      "",
                      {l::ctype, l::all, l::warning}},
        dispatch_case{"messages_fails",
                      {"LC_MESSAGES=xx_XX.bogus", "LOCPATH=@"},
                      {"-k"},
                      "",
                      {l::messages, l::all, l::warning}},
        dispatch_case{"both_start_up_categories_fail_one_warning",
                      {"LC_CTYPE=xx_XX.bogus", "LC_MESSAGES=yy_YY.bogus", "LOCPATH=@"},
                      {"-c"},
                      "",
                      {l::ctype, l::messages, l::all, l::warning}},
        dispatch_case{"lc_all_failing_alone_warns",
                      {"LC_COLLATE=xx_XX.bogus", "LOCPATH=@"},
                      {"-c", "-k"},
                      "",
                      {l::all, l::warning}},
        dispatch_case{
            "lc_all_failing_alone_without_locpath", {"LC_PAPER=xx_XX.bogus"}, {"-c"}, "", {l::all}},
        dispatch_case{"lc_all_variable_fails_every_step",
                      {"LC_ALL=xx_XX.bogus", "LOCPATH=@"},
                      {"-c"},
                      "",
                      {l::ctype, l::messages, l::all, l::warning}},
        dispatch_case{"lang_fails_every_step",
                      {"LANG=xx_XX.bogus", "LOCPATH=@"},
                      {"-k"},
                      "",
                      {l::ctype, l::messages, l::all, l::warning}},
        dispatch_case{"operands_print_after_the_warning",
                      {"LC_CTYPE=xx_XX.bogus", "LOCPATH=@"},
                      {"decimal_point", "-k", "thousands_sep"},
                      "decimal_point=\".\"\nthousands_sep=\"\"\n",
                      {l::ctype, l::all, l::warning}},
        dispatch_case{
            "no_failure_no_warning", {"LANG=C", "LC_ALL=POSIX", "LOCPATH=@"}, {"-c"}, "", {}},
        dispatch_case{"verbose_without_listing_changes_nothing", {}, {"-v", "-c"}, "", {}}),
    [](const testing::TestParamInfo<dispatch_case>& info) { return info.param.label; });

// With `-a`, LC_COLLATE is tried in place of LC_ALL, and after the warning has been decided. A bad
// LC_COLLATE alone thus gives no warning even with LOCPATH set, whereas a bad LC_ALL gives ctype,
// messages, warning, collate in that order. The listing itself is the same in every case.
INSTANTIATE_TEST_SUITE_P(
    locale_listing, dispatch,
    testing::Values(dispatch_case{"lists_the_built_in_locales", {}, {"-a"}, built_in_locales, {}},
                    dispatch_case{"collate_failure_alone_gives_no_warning",
                                  {"LC_COLLATE=xx_XX.bogus", "LOCPATH=@"},
                                  {"-a"},
                                  built_in_locales,
                                  {l::collate}},
                    dispatch_case{"warning_comes_before_the_collate_diagnostic",
                                  {"LC_CTYPE=xx_XX.bogus", "LC_COLLATE=xx_XX.bogus", "LOCPATH=@"},
                                  {"-a"},
                                  built_in_locales,
                                  {l::ctype, l::warning, l::collate}},
                    dispatch_case{"lc_all_variable_fails_three_categories",
                                  {"LC_ALL=xx_XX.bogus", "LOCPATH=@"},
                                  {"--all-locales"},
                                  built_in_locales,
                                  {l::ctype, l::messages, l::warning, l::collate}},
                    dispatch_case{"messages_failure_without_locpath",
                                  {"LC_MESSAGES=xx_XX.bogus"},
                                  {"-a"},
                                  built_in_locales,
                                  {l::messages}},
                    dispatch_case{"operands_and_name_options_are_ignored",
                                  {},
                                  {"-a", "-c", "-k", "nonsense", "LC_ALL"},
                                  built_in_locales,
                                  {}},
                    dispatch_case{"wins_over_charmaps",
                                  {"LOCPATH=@", "LC_CTYPE=xx_XX.bogus"},
                                  {"-m", "-a"},
                                  built_in_locales,
                                  {l::ctype, l::warning}}),
    [](const testing::TestParamInfo<dispatch_case>& info) { return info.param.label; });

// No case creates the charmap directory, so each ends with that error and status 1, the field the
// other groups leave at 0. A bad LC_COLLATE leaves no trace here, not even the warning. A bad
// LC_CTYPE is reported twice: once at start-up, before the warning, and again after it, just ahead
// of the directory error.
INSTANTIATE_TEST_SUITE_P(
    charmap_listing, dispatch,
    testing::Values(
        dispatch_case{"missing_directory_is_an_error", {}, {"-m"}, "", {l::no_charmap_dir}, 1},
        dispatch_case{"never_sets_collate",
                      {"LC_COLLATE=xx_XX.bogus", "LOCPATH=@"},
                      {"-m"},
                      "",
                      {l::no_charmap_dir},
                      1},
        dispatch_case{"warns_after_a_start_up_failure",
                      {"LC_CTYPE=xx_XX.bogus", "LOCPATH=@"},
                      {"--charmaps", "nonsense", "-k"},
                      "",
                      {l::ctype, l::warning, l::ctype_switch_failed, l::no_charmap_dir},
                      1}),
    [](const testing::TestParamInfo<dispatch_case>& info) { return info.param.label; });
