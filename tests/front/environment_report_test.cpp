// SPDX-License-Identifier: MIT
// The environment report: fourteen shell assignments computed from the
// locale variables alone.
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "front/environment_report.h"
#include "support/run_program.h"

namespace {

// One assignment as write_env_assignment renders it into memory.
std::string assignment(const std::string& name, const std::string& value, bool quoted)
{
    // open_memstream keeps these two up to date itself, and their values count only after a flush
    // or a close, so nothing may read them while the stream is being written.
    char* buffer = nullptr;
    std::size_t size = 0;
    FILE* stream = open_memstream(&buffer, &size);
    // The marker text cannot equal an expected line, so a failed open shows up as an ordinary
    // mismatch instead of a crash on a null stream.
    if (stream == nullptr)
        return "<open_memstream failed>";
    write_env_assignment(stream, name.c_str(), value.c_str(), quoted);
    // Closing flushes the stream and settles buffer and size; the copy below depends on this
    // having happened first.
    fclose(stream);
    // The copy takes its length from size, so it has to be made before the buffer is released.
    std::string text(buffer, size);
    std::free(buffer);
    return text;
}

// The order here is the order of the lines in the expected report, and the helpers below cut off
// the first three characters of a name, so an entry has to keep its LC_ prefix.
const std::vector<std::string> category_names{
    "LC_CTYPE", "LC_NUMERIC", "LC_TIME",    "LC_COLLATE",   "LC_MONETARY",    "LC_MESSAGES",
    "LC_PAPER", "LC_NAME",    "LC_ADDRESS", "LC_TELEPHONE", "LC_MEASUREMENT", "LC_IDENTIFICATION",
};

// The expected report: the LANG line, the twelve category lines (each the
// default unless overridden) and the LC_ALL line, all written out in full.
std::string report(const std::string& lang_line, const std::string& category_default,
                   const std::map<std::string, std::string>& overrides, const std::string& all_line)
{
    // The texts go in as given: the caller passes values already escaped and, for inherited ones,
    // already wrapped in double quotes.
    std::string text = "LANG=" + lang_line + "\n";
    for (const std::string& name : category_names) {
        // Presence in the map decides, not the text found there, so an override with an empty
        // string gives a line such as LC_MONETARY= with nothing after it instead of the default.
        auto found = overrides.find(name);
        text += name + "=" + (found != overrides.end() ? found->second : category_default) + "\n";
    }
    return text + "LC_ALL=" + all_line + "\n";
}

}  // namespace

// ---------------------------------------------------------------------------
// Escaping of one assignment.

struct escape_case {
    std::string value;
    bool quoted;
    std::string expected;  // after NAME=
};

// GoogleTest finds this by argument-dependent lookup, so it stays in the namespace of escape_case.
// PrintToString renders control bytes as escapes, which keeps a failing tab or newline case
// readable.
void PrintTo(const escape_case& c, std::ostream* os)
{
    *os << testing::PrintToString(c.value) << (c.quoted ? " quoted" : " unquoted");
}

class assignment_escaping : public testing::TestWithParam<escape_case> {};

// The assignment is compared whole, so a missing final newline or a stray quote fails as surely as
// a wrong escape.
TEST_P(assignment_escaping, writes_the_value_as_the_shell_reads_it)
{
    const escape_case& c = GetParam();
    EXPECT_EQ(assignment("NAME", c.value, c.quoted), "NAME=" + c.expected + "\n");
}

INSTANTIATE_TEST_SUITE_P(unquoted, assignment_escaping,
                         testing::Values(
                             // every shell metacharacter outside quotes gets one backslash
                             escape_case{"~", false, "\\~"}, escape_case{"|", false, "\\|"},
                             escape_case{"&", false, "\\&"}, escape_case{";", false, "\\;"},
                             escape_case{"<", false, "\\<"}, escape_case{">", false, "\\>"},
                             escape_case{"(", false, "\\("}, escape_case{")", false, "\\)"},
                             escape_case{"$", false, "\\$"}, escape_case{"`", false, "\\`"},
                             escape_case{"\\", false, "\\\\"}, escape_case{"\"", false, "\\\""},
                             escape_case{"'", false, "\\'"}, escape_case{" ", false, "\\ "},
                             escape_case{"\t", false, "\\\t"}, escape_case{"\n", false, "\\\n"},
                             // plain values, and bytes that are not metacharacters, as they are
                             escape_case{"", false, ""},
                             escape_case{"de_DE.UTF-8@euro", false, "de_DE.UTF-8@euro"},
                             escape_case{"*?[]#=%!{}^", false, "*?[]#=%!{}^"},
                             escape_case{"\x01\x1b\r\x7f", false, "\x01\x1b\r\x7f"},
                             escape_case{"\xc3\xa9\xff\x80", false, "\xc3\xa9\xff\x80"},
                             // runs between escapes, and escapes next to each other
                             escape_case{"a b;c'd", false, "a\\ b\\;c\\'d"},
                             escape_case{";;", false, "\\;\\;"}, escape_case{"x;", false, "x\\;"},
                             escape_case{";x", false, "\\;x"},
                             escape_case{"a\nb", false, "a\\\nb"}));

INSTANTIATE_TEST_SUITE_P(quoted, assignment_escaping,
                         testing::Values(
                             // inside double quotes only $ ` " \ need a backslash
                             escape_case{"$", true, "\"\\$\""}, escape_case{"`", true, "\"\\`\""},
                             escape_case{"\"", true, "\"\\\"\""},
                             escape_case{"\\", true, "\"\\\\\""},
                             escape_case{"~|&;<>() '\t\n", true, "\"~|&;<>() '\t\n\""},
                             escape_case{"", true, "\"\""}, escape_case{"POSIX", true, "\"POSIX\""},
                             escape_case{"\x01\xe9\xff", true, "\"\x01\xe9\xff\""},
                             escape_case{"a$b`c\"d\\e", true, "\"a\\$b\\`c\\\"d\\\\e\""},
                             escape_case{"x\\", true, "\"x\\\\\""},
                             escape_case{"$$", true, "\"\\$\\$\""}));

// A plain TEST may share the name of the parameterised fixture because those cases run under
// prefixed suite names, such as quoted/assignment_escaping, and so do not mix two fixture classes
// in one suite.
TEST(assignment_escaping, long_value_is_written_whole)
{
    std::string value;
    std::string expected;
    // Eight bytes a round make a value of 65536 bytes; the unquoted form gains two backslashes a
    // round and reaches 81920.
    for (int i = 0; i < 8192; ++i) {
        value += "abc;def ";
        expected += "abc\\;def\\ ";
    }
    EXPECT_EQ(assignment("LANG", value, false), "LANG=" + expected + "\n");
    // Neither the semicolon nor the blank is escaped inside double quotes, so the raw value serves
    // as the expected text.
    EXPECT_EQ(assignment("LANG", value, true), "LANG=\"" + value + "\"\n");
}

// ---------------------------------------------------------------------------
// The whole report from the binary, started with exactly these variables.

struct environment_case {
    // The label becomes part of the test name through the lambda at the end of the instantiation,
    // so it must be unique and made of letters, digits and underscores.
    const char* label;
    std::vector<std::string> env;
    std::string expected;
};

void PrintTo(const environment_case& c, std::ostream* os) { *os << c.label; }

class environment_report : public testing::TestWithParam<environment_case> {};

TEST_P(environment_report, prints_fourteen_assignments)
{
    const environment_case& c = GetParam();
    run_result result = run_locale({}, c.env);
    EXPECT_EQ(result.status, 0) << result;
    // Names that are not locales make setlocale complain on standard error;
    // the report itself does not depend on that.
    EXPECT_EQ(result.out, c.expected) << result;
}

// LC_TIME yields own_TIME, and so on. Since the map covers the whole name list, the empty default
// passed to report is not used. The values carry no quotes because they come from the categories'
// own variables.
static std::string all_twelve_own()
{
    std::map<std::string, std::string> own;
    for (const std::string& name : category_names)
        own[name] = "own_" + name.substr(3);
    return report("base", "", own, "");
}

// Builds the variables that all_twelve_own expects to see reported; the two must use the same
// value pattern. LANG=base should then show up in the LANG line alone.
static std::vector<std::string> all_twelve_env()
{
    std::vector<std::string> env{"LANG=base"};
    for (const std::string& name : category_names)
        env.push_back(name + "=own_" + name.substr(3));
    return env;
}

// The cases pin down where a category's value comes from. A non-empty LC_ALL wins, in quotes, even
// over a category that is set: LC_TIME=tt_TT with LC_ALL=fr_FR prints LC_TIME="fr_FR". Otherwise
// the category's own variable is printed without quotes, even when empty. Failing that, a
// non-empty LANG or else POSIX appears in quotes. An empty LC_ALL or LANG therefore acts as if
// unset for this choice.
INSTANTIATE_TEST_SUITE_P(
    environments, environment_report,
    testing::Values(
        environment_case{"nothing_set", {}, report("", "\"POSIX\"", {}, "")},
        environment_case{"lang_only", {"LANG=xx_YY"}, report("xx_YY", "\"xx_YY\"", {}, "")},
        environment_case{"lang_empty", {"LANG="}, report("", "\"POSIX\"", {}, "")},
        environment_case{"lc_all_wins_over_everything",
                         {"LANG=xx_YY", "LC_TIME=tt_TT", "LC_CTYPE=", "LC_ALL=fr_FR"},
                         report("xx_YY", "\"fr_FR\"", {}, "fr_FR")},
        environment_case{"one_category_with_lang",
                         {"LANG=de_DE", "LC_NUMERIC=en_US"},
                         report("de_DE", "\"de_DE\"", {{"LC_NUMERIC", "en_US"}}, "")},
        environment_case{"empty_category_is_its_own_value",
                         {"LANG=de_DE", "LC_ALL=", "LC_MONETARY="},
                         report("de_DE", "\"de_DE\"", {{"LC_MONETARY", ""}}, "")},
        environment_case{"empty_lc_all_with_a_category",
                         {"LC_ALL=", "LC_IDENTIFICATION=id_ID"},
                         report("", "\"POSIX\"", {{"LC_IDENTIFICATION", "id_ID"}}, "")},
        environment_case{"every_category_its_own", all_twelve_env(), all_twelve_own()},
        environment_case{
            "metacharacters_escaped_outside_quotes_only",
            {"LANG=a b;c'd|e&f<g>h(i)j~"},
            report("a\\ b\\;c\\'d\\|e\\&f\\<g\\>h\\(i\\)j\\~", "\"a b;c'd|e&f<g>h(i)j~\"", {}, "")},
        environment_case{"expansion_characters_escaped_in_both_forms",
                         {"LANG=$x`y\"z\\"},
                         report("\\$x\\`y\\\"z\\\\", "\"\\$x\\`y\\\"z\\\\\"", {}, "")},
        environment_case{"newline_and_tab",
                         {"LC_CTYPE=a\nb", "LC_ALL=", "LANG=t\tu"},
                         report("t\\\tu", "\"t\tu\"", {{"LC_CTYPE", "a\\\nb"}}, "")},
        environment_case{
            "newline_in_lc_all", {"LC_ALL=x\ny"}, report("", "\"x\ny\"", {}, "x\\\ny")},
        environment_case{"control_and_high_bytes_unchanged",
                         {"LANG=\x01\x1b\x7f\xe9\xff", "LC_PAPER=\xc3("},
                         report("\x01\x1b\x7f\xe9\xff", "\"\x01\x1b\x7f\xe9\xff\"",
                                {{"LC_PAPER", "\xc3\\("}}, "")},
        environment_case{
            "value_ending_in_a_metacharacter", {"LC_ALL=x;"}, report("", "\"x;\"", {}, "x\\;")},
        environment_case{
            "not_a_locale_is_printed_all_the_same",
            {"LANG=no_SUCH.locale", "LC_NAME=/etc/passwd"},
            report("no_SUCH.locale", "\"no_SUCH.locale\"", {{"LC_NAME", "/etc/passwd"}}, "")},
        environment_case{"other_variables_do_not_matter",
                         {"LANGUAGE=fr", "LOCPATH=/nowhere", "LC_XYZ=1", "lc_all=zz"},
                         report("", "\"POSIX\"", {}, "")}),
    [](const testing::TestParamInfo<environment_case>& info) { return info.param.label; });

TEST(environment_report, values_of_64_kib_are_printed_whole)
{
    // A metacharacter at both ends checks that the first and the last byte of a large value are
    // still escaped.
    std::string value(65536, 'v');
    value[0] = ';';
    value[65535] = '\n';
    // The middle part covers indexes 1 to 65534, so the escaped text is 65538 bytes long, two more
    // than the value.
    std::string escaped = "\\;" + value.substr(1, 65534) + "\\\n";
    // LANG and LC_TIME exercise the unquoted form and the other eleven categories the quoted one,
    // which puts thirteen copies of the value into the output.
    run_result result = run_locale({}, {"LANG=" + value, "LC_TIME=" + value});
    EXPECT_EQ(result.status, 0) << result.status;
    // Comparing inside EXPECT_TRUE and reporting just the size keeps a failure from dumping
    // hundreds of kilobytes into the log.
    EXPECT_TRUE(result.out == report(escaped, "\"" + value + "\"", {{"LC_TIME", escaped}}, ""))
        << result.out.size() << " bytes";
}

TEST(environment_report, verbose_alone_still_prints_the_report)
{
    run_result result = run_locale({"-v"}, {"LANG=xx_YY"});
    EXPECT_EQ(result.status, 0) << result;
    EXPECT_EQ(result.out, report("xx_YY", "\"xx_YY\"", {}, "")) << result;
}

TEST(environment_report, names_options_without_operands_print_nothing)
{
    // The first element spells out its type because the element type of the braced list is deduced
    // from it; the bare lists after it convert to that type.
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"-c"}, {"-k"}, {"-c", "-k"}, {"-ck", "-v"}}) {
        run_result result = run_locale(args, {"LANG=xx_YY"});
        EXPECT_EQ(result.status, 0) << result;
        // With -c or -k given, a missing operand no longer means the environment report, even when
        // -v is added.
        EXPECT_EQ(result.out, "") << result;
    }
}
