// SPDX-License-Identifier: MIT
// The command line: help, usage and version output, and what the option
// parser makes of options it does not know.
#include <cstdio>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "build_config.h"
#include "support/run_program.h"

namespace {

std::string version_text()
{
    // snprintf cuts the notice at 1023 characters, so a longer LOCALE_NOTICE would make the
    // version comparisons fail until this buffer grows.
    char notice[1024];
    // LOCALE_NOTICE is used as a format string, so its conversion must suit the type of
    // LOCALE_YEAR. Nothing is added between the notice and "Written by", so a line break there has
    // to come from the notice.
    std::snprintf(notice, sizeof notice, LOCALE_NOTICE, LOCALE_YEAR);
    return std::string("locale (Velmora) ") + LOCALE_VERSION_NUMBER + "\n" + notice + "Written by "
           + LOCALE_AUTHOR + ".\n";
}

// The name the program is run as, which the option parser's usage lines and
// hints show: the build names the binary after its install name.
std::string program_name() { return std::filesystem::path(locale_binary()).filename(); }

// Position of text in haystack, or npos; for checking the order of parts.
std::size_t at(const std::string& haystack, const std::string& text) { return haystack.find(text); }

// The help output with every run of blanks and newlines folded into one
// blank: the framework wraps and aligns the texts as it sees fit.
std::string folded(const std::string& text)
{
    // An option, a column of padding and its description end up one blank apart, which lets the
    // tests search for "-m, --charmaps Write names" whatever the column width. Tabs are left as
    // they are.
    return std::regex_replace(text, std::regex("[ \n]+"), " ");
}

}  // namespace

TEST(help, lists_the_options_in_their_groups_after_the_description)
{
    run_result result = run_locale({"--help"});
    ASSERT_EQ(result.status, 0) << result;
    EXPECT_EQ(result.err, "") << result;
    const std::string out = folded(result.out);
    // both usage forms
    EXPECT_NE(at(out, "Usage: " + program_name() + " [OPTION...] NAME "), std::string::npos)
        << result;
    EXPECT_NE(at(out, "or: " + program_name() + " [OPTION...] [-a|-m] "), std::string::npos)
        << result;
    // Each group heading stands before the options that belong to it, so the order check also
    // shows that an option is listed under the right heading.
    std::vector<std::string> in_order{
        "Get locale-specific information.",
        "System information:",
        "Write names of available locales",
        "Write names of available charmaps",
        "Modify output format:",
        "Write names of selected categories",
        "Write names of selected keywords",
        "Print more information",
    };
    std::size_t previous = 0;
    for (const std::string& text : in_order) {
        // The search starts at the beginning of the output each time and finds the first
        // occurrence, so a text added to the list must not also appear earlier in the help.
        std::size_t where = at(out, text);
        // This has to stop the test: npos is the largest size_t, and storing it in previous would
        // make the remaining texts look out of order as well.
        ASSERT_NE(where, std::string::npos) << text << result;
        EXPECT_GE(where, previous) << text << " out of order" << result;
        previous = where;
    }
    // Short form, long form and description are matched as one string, so a description attached
    // to the wrong option is caught.
    for (const char* option : {"-a, --all-locales Write names of available locales",
                               "-m, --charmaps Write names of available charmaps",
                               "-c, --category-name Write names of selected categories",
                               "-k, --keyword-name Write names of selected keywords",
                               "-v, --verbose Print more information"})
        EXPECT_NE(at(out, option), std::string::npos) << option << result;
}

TEST(help, ends_with_the_bug_report_address)
{
    // This is compared with the raw output, not the folded one, so the line breaks count and
    // nothing may follow the final newline.
    std::string tail =
        std::string("For bug reporting instructions, please see:\n") + LOCALE_BUG_ADDRESS + ".\n";
    for (const char* option : {"--help", "-?"}) {
        run_result result = run_locale({option});
        ASSERT_EQ(result.status, 0) << result;
        // Without this check a shorter output would make the subtraction below wrap around, and
        // substr would throw instead of reporting a failure.
        ASSERT_GE(result.out.size(), tail.size()) << result;
        EXPECT_EQ(result.out.substr(result.out.size() - tail.size()), tail) << option << result;
    }
}

TEST(help, short_and_long_forms_agree_and_ignore_everything_else)
{
    // The --help output serves as the reference here; its content is checked by the tests above.
    run_result long_form = run_locale({"--help"});
    for (const std::vector<std::string>& args : {std::vector<std::string>{"-?"},
                                                 {"-a", "--help"},
                                                 {"decimal_point", "-?"},
                                                 {"--help", "nonsense"}}) {
        run_result result = run_locale(args);
        EXPECT_EQ(result.status, 0) << result;
        EXPECT_EQ(result.out, long_form.out) << result;
        EXPECT_EQ(result.err, "") << result;
    }
}

TEST(usage, names_the_listing_options_only_in_the_second_form)
{
    run_result result = run_locale({"--usage"});
    ASSERT_EQ(result.status, 0) << result;
    EXPECT_EQ(result.err, "") << result;
    const std::string& out = result.out;
    // Position 0 means that nothing is printed ahead of the usage line.
    EXPECT_EQ(at(out, "Usage: " + program_name() + " ["), 0) << result;
    EXPECT_NE(at(out, "[-a|-m]"), std::string::npos) << result;
    EXPECT_NE(at(out, "NAME"), std::string::npos) << result;
    for (const char* shown : {"--category-name", "--keyword-name", "--verbose"})
        EXPECT_NE(at(out, shown), std::string::npos) << shown << result;
    for (const char* hidden : {"--all-locales", "--charmaps"})
        EXPECT_EQ(at(out, hidden), std::string::npos) << hidden << result;
    // The match holds iterators into out, so the string searched must outlive it; out refers to
    // result, which lasts to the end of the test.
    std::smatch cluster;
    // The pattern accepts a bracket holding one dash and then letters or question marks, such as
    // [-ckv]. The form [-a|-m] does not match because of its bar, nor does a bracketed long option
    // because of its second dash.
    ASSERT_TRUE(std::regex_search(out, cluster, std::regex("\\[-([A-Za-z?]+)\\]"))) << result;
    std::string letters = cluster[1];
    for (char letter : std::string("ckv"))
        EXPECT_NE(letters.find(letter), std::string::npos) << letter << result;
    for (char letter : std::string("am"))
        EXPECT_EQ(letters.find(letter), std::string::npos) << letter << result;
}

TEST(version, prints_the_three_items_and_nothing_else)
{
    // The mixes show that the version request wins over a listing option or -ck given before it,
    // and that an operand after it is not looked up as a name.
    for (const std::vector<std::string>& args : {std::vector<std::string>{"--version"},
                                                 {"-V"},
                                                 {"-a", "-V"},
                                                 {"--version", "nonsense"},
                                                 {"-ck", "--version"}}) {
        run_result result = run_locale(args);
        EXPECT_EQ(result.status, 0) << result;
        EXPECT_EQ(result.out, version_text()) << result;
        EXPECT_EQ(result.err, "") << result;
    }
}

// Long options may be abbreviated to any unambiguous prefix, and short
// ones grouped; options may also follow the operands.
TEST(options, abbreviated_grouped_and_late_options_are_recognised)
{
    struct option_case {
        std::vector<std::string> args;
        std::string expected;
    };
    // --category and --key stand for --category-name and --keyword-name. --vers is about as short
    // as it can get, since --ver would also fit --verbose. With -c the category line comes before
    // the keyword line, whichever order the letters are grouped in.
    for (const option_case& c : std::vector<option_case>{
             {{"--category", "--key", "decimal_point"}, "LC_NUMERIC\ndecimal_point=\".\"\n"},
             {{"-kc", "decimal_point"}, "LC_NUMERIC\ndecimal_point=\".\"\n"},
             {{"decimal_point", "-k"}, "decimal_point=\".\"\n"},
             {{"--vers"}, version_text()},
         }) {
        run_result result = run_locale(c.args);
        EXPECT_EQ(result.status, 0) << result;
        EXPECT_EQ(result.out, c.expected) << result;
    }
}

TEST(options, double_dash_makes_the_rest_operands)
{
    // After the double dash, -k is looked up as a name and fails there, hence status 1 and the
    // unknown name message instead of the option parser's status and hint.
    run_result result = run_locale({"--", "-k"});
    EXPECT_EQ(result.status, 1) << result;
    EXPECT_EQ(result.out, "") << result;
    EXPECT_EQ(result.err, std::string(locale_binary()) + ": unknown name \"-k\"\n") << result;
}

// The parameter is a complete argument list, so a case can place valid options or operands around
// the bad one.
class invalid_option : public testing::TestWithParam<std::vector<std::string>> {};

TEST_P(invalid_option, ends_with_the_usage_error_status_and_no_output)
{
    run_result result = run_locale(GetParam());
    EXPECT_EQ(result.status, 64) << result;
    EXPECT_EQ(result.out, "") << result;
    const std::string name = program_name();
    // The hint is searched for within standard error, so other diagnostic text around it does not
    // matter, but the opening backquote and closing apostrophe must match exactly.
    EXPECT_NE(result.err.find("Try `" + name + " --help' or `" + name
                              + " --usage' for more information."),
              std::string::npos)
        << result;
}

// --verbose=3 and --all-locales=yes give a value to options that take none. In -kz the valid k
// does not save the unknown z, and a valid operand before --nonsense must still print nothing, so
// the whole command line has to be parsed before output starts.
INSTANTIATE_TEST_SUITE_P(options, invalid_option,
                         testing::Values(std::vector<std::string>{"--bogus"},
                                         std::vector<std::string>{"-x"},
                                         std::vector<std::string>{"--verbose=3"},
                                         std::vector<std::string>{"--all-locales=yes"},
                                         std::vector<std::string>{"-kz", "decimal_point"},
                                         std::vector<std::string>{"decimal_point", "--nonsense"},
                                         // -a and -m do not rescue an invalid option
                                         std::vector<std::string>{"-a", "--bogus"},
                                         std::vector<std::string>{"--\xff\xfe"},
                                         // ambiguous between --category-name and --charmaps
                                         std::vector<std::string>{"--c"}));
