// SPDX-License-Identifier: MIT
// Operands that name categories and keywords: the values of the current
// locale, printed by kind, with and without the category and keyword names.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <langinfo.h>
#include <locale.h>
#include <memory>
#include <regex>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "keywords/keyword_kinds.h"
#include "support/compiled_locales.h"
#include "support/run_program.h"
#include "support/temp_dir.h"

namespace {

// tst_BB: an empty grouping, alternative digits, no eras, awkward strings.
const std::string& second_locale_dir()
{
    static std::unique_ptr<temp_dir> dir;
    if (!dir) {
        dir = std::make_unique<temp_dir>();
        std::string error =
            compile_locale(fixture_path("locales/tst_BB"), fixture_path("locales/TEST-8.charmap"),
                           dir->path(), "tst_BB.TEST-8");
        if (!error.empty())
            throw std::runtime_error(error);
    }
    return dir->path();
}

// tst_CC: neighbouring items never share a value, so that a keyword that
// answers the item next to its own shows.
const std::string& third_locale_dir()
{
    static std::unique_ptr<temp_dir> dir;
    if (!dir) {
        dir = std::make_unique<temp_dir>();
        std::string error =
            compile_locale(fixture_path("locales/tst_CC"), fixture_path("locales/TEST-8.charmap"),
                           dir->path(), "tst_CC.TEST-8");
        if (!error.empty())
            throw std::runtime_error(error);
    }
    return dir->path();
}

struct test_locale {
    const char* label;
    std::vector<std::string> env;
};

test_locale c_locale() { return {"C", {}}; }
test_locale first_locale()
{
    return {"tst_AA", {"LOCPATH=" + test_locale_dir(), "LC_ALL=tst_AA.TEST-8"}};
}
test_locale second_locale()
{
    return {"tst_BB", {"LOCPATH=" + second_locale_dir(), "LC_ALL=tst_BB.TEST-8"}};
}

test_locale third_locale()
{
    return {"tst_CC", {"LOCPATH=" + third_locale_dir(), "LC_ALL=tst_CC.TEST-8"}};
}

test_locale named_locale(const std::string& label)
{
    if (label == "tst_AA")
        return first_locale();
    if (label == "tst_BB")
        return second_locale();
    if (label == "tst_CC")
        return third_locale();
    return c_locale();
}

// The program with its standard error sent to the same pipe as its
// standard output, so that the order of the two shows.
run_result run_merged(const std::vector<std::string>& args, const std::vector<std::string>& env)
{
    std::vector<std::string> argv{"/bin/sh", "-c", "exec \"$0\" \"$@\" 2>&1", locale_binary()};
    argv.insert(argv.end(), args.begin(), args.end());
    run_options options;
    options.env = env;
    options.env.push_back("PATH=/usr/bin:/bin");
    return run_program(argv, options);
}

std::string unknown_name_message(const std::string& name)
{
    return std::string(locale_binary()) + ": unknown name \"" + name + "\"\n";
}

std::vector<std::string> all_keyword_names()
{
    std::vector<std::string> names;
    for (const keyword_row& row : expected_keywords())
        names.push_back(row.name);
    return names;
}

const char* category_name(int number)
{
    for (const category_row& category : expected_categories())
        if (category.number == number)
            return category.name;
    return nullptr;
}

// What one keyword prints, worked out from the C library's own answer for
// the item code of the independent list and the printing rule of its kind.
// Reads the locale this process has selected (see selected_locale).
std::string expected_output(const keyword_row& row, bool with_category, bool with_keyword)
{
    std::string out;
    if (with_category)
        out += std::string(category_name(row.category)) + "\n";
    auto fetch = [&](int offset) {
        return nl_langinfo(static_cast<nl_item>(row.category * 65536 + row.index + offset));
    };
    // The C locale answers some string items with a null pointer (the
    // transliteration ignore list, the collation rule sets); they print as
    // empty values.
    auto fetch_string = [&](int offset) {
        const char* value = fetch(offset);
        return std::string(value != nullptr ? value : "");
    };
    std::string prefix = with_keyword ? row.name + "=" : "";
    std::string quote = with_keyword ? "\"" : "";
    switch (row.kind) {
    case printed_as::string: return out + prefix + quote + fetch_string(0) + quote + "\n";
    case printed_as::string_series: {
        out += prefix + quote;
        for (int i = 0; i < row.count; ++i)
            out += std::string(i == 0 ? "" : ";") + fetch_string(i);
        return out + quote + "\n";
    }
    case printed_as::byte: {
        const char* value = fetch(0);
        out += prefix;
        if (value != nullptr)
            out += std::to_string(static_cast<signed char>(value[0]));
        return out + "\n";
    }
    case printed_as::byte_string: {
        const char* value = fetch(0);
        out += prefix;
        if (value == nullptr || *value == '\0')
            return out + "-1\n";
        for (const char* p = value; *p != '\0'; ++p) {
            int number = *p == 127 ? -1 : static_cast<signed char>(*p);
            out += std::string(p == value ? "" : ";") + std::to_string(number);
        }
        return out + "\n";
    }
    case printed_as::integer: {
        // The word fills the first four bytes of the pointer's storage,
        // whichever half of the pointer's value that is.
        const char* value = fetch(0);
        std::int32_t number = 0;
        std::memcpy(&number, &value, sizeof number);
        return out + prefix + std::to_string(number) + "\n";
    }
    case printed_as::packed_strings: {
        out += prefix;
        const char* value = fetch(0);
        if (value == nullptr)
            value = "";
        for (int printed = 0; printed < row.count && *value != '\0'; ++printed) {
            out += std::string(printed == 0 ? "" : ";") + quote + value + quote;
            value += std::strlen(value) + 1;
        }
        return out + "\n";
    }
    case printed_as::integer_array: {
        out += prefix;
        const auto* numbers = reinterpret_cast<const std::int32_t*>(fetch(0));
        if (numbers != nullptr)
            for (int i = 0; i < row.count; ++i)
                out += std::string(i == 0 ? "" : ";") + std::to_string(numbers[i]);
        return out + "\n";
    }
    case printed_as::nothing: return out;
    }
    return out;
}

// The same locale in this process, for working out expected values; the
// process goes back to the "C" locale afterwards.
class selected_locale {
public:
    explicit selected_locale(const test_locale& which)
    {
        std::string name = "C";
        for (const std::string& assignment : which.env) {
            if (assignment.rfind("LOCPATH=", 0) == 0)
                setenv("LOCPATH", assignment.c_str() + 8, 1);
            if (assignment.rfind("LC_ALL=", 0) == 0)
                name = assignment.substr(7);
        }
        const char* selected = setlocale(LC_ALL, name.c_str());
        unsetenv("LOCPATH");
        if (selected == nullptr)
            throw std::runtime_error("cannot select " + name + " in the test process");
    }
    ~selected_locale() { setlocale(LC_ALL, "C"); }
    selected_locale(const selected_locale&) = delete;
    selected_locale& operator=(const selected_locale&) = delete;
};

}  // namespace

// ---------------------------------------------------------------------------
// Values written in the locale sources, printed by kind.

struct value_case {
    const char* locale;
    std::vector<std::string> args;
    std::string expected;
};

void PrintTo(const value_case& c, std::ostream* os)
{
    *os << c.locale;
    for (const std::string& arg : c.args)
        *os << ' ' << arg;
}

class printed_values : public testing::TestWithParam<value_case> {};

TEST_P(printed_values, match_the_locale_source)
{
    const value_case& c = GetParam();
    run_result result = run_locale(c.args, named_locale(c.locale).env);
    EXPECT_EQ(result.status, 0) << result;
    EXPECT_EQ(result.out, c.expected) << result;
    EXPECT_EQ(result.err, "") << result;
}

INSTANTIATE_TEST_SUITE_P(
    each_kind, printed_values,
    testing::Values(
        // strings: bytes above 127 pass unchanged, empty values stay empty
        value_case{"tst_AA", {"decimal_point"}, ",\n"},
        value_case{"tst_AA", {"-k", "decimal_point"}, "decimal_point=\",\"\n"},
        value_case{"tst_AA", {"thousands_sep"}, "\xa0\n"},
        value_case{"tst_AA", {"-k", "thousands_sep"}, "thousands_sep=\"\xa0\"\n"},
        value_case{"tst_AA", {"positive_sign"}, "\n"},
        value_case{"tst_AA", {"-k", "positive_sign"}, "positive_sign=\"\"\n"},
        value_case{"tst_AA", {"-k", "charmap"}, "charmap=\"TEST-8\"\n"},
        value_case{"tst_AA", {"-c", "-k", "charmap"}, "LC_CTYPE\ncharmap=\"TEST-8\"\n"},
        value_case{"tst_AA", {"-c", "currency_symbol"}, "LC_MONETARY\n\xa4\n"},
        // quotes, backslashes and newlines inside a value are not escaped
        value_case{"tst_BB", {"-k", "name_gen"}, "name_gen=\"say \"hi\" \\ then\nmore\"\n"},
        value_case{"tst_BB", {"name_gen"}, "say \"hi\" \\ then\nmore\n"},
        // string series: one pair of quotes around the whole list
        value_case{"tst_AA", {"abday"}, "Su;Mo;Tu;We;Th;Fr;Sa\n"},
        value_case{"tst_AA", {"-k", "abday"}, "abday=\"Su;Mo;Tu;We;Th;Fr;Sa\"\n"},
        value_case{"tst_AA",
                   {"abmon"},
                   "Jan;Feb;Mar;Apr;May;Jun;Jul;Aug;Sep;Oct;Nov;D\xe9"
                   "c\n"},
        value_case{"tst_AA", {"-k", "am_pm"}, "am_pm=\"AM;PM\"\n"},
        value_case{"tst_BB", {"-k", "am_pm"}, "am_pm=\";\"\n"},
        // the identification series runs past the category's last item:
        // the category string, the code set, then eleven empty fields
        value_case{"tst_AA", {"category"}, "i18n:2012;TEST-8;;;;;;;;;;;\n"},
        value_case{"tst_AA", {"-k", "category"}, "category=\"i18n:2012;TEST-8;;;;;;;;;;;\"\n"},
        // bytes: 127 is an ordinary number here
        value_case{"tst_AA", {"int_frac_digits"}, "127\n"},
        value_case{"tst_AA", {"-k", "int_frac_digits"}, "int_frac_digits=127\n"},
        value_case{"tst_AA",
                   {"-k", "frac_digits", "n_sep_by_space", "n_sign_posn"},
                   "frac_digits=2\nn_sep_by_space=2\nn_sign_posn=4\n"},
        value_case{"tst_AA", {"-k", "measurement"}, "measurement=1\n"},
        value_case{"tst_AA",
                   {"-k", "week-ndays", "week-1stweek", "first_weekday"},
                   "week-ndays=7\nweek-1stweek=4\nfirst_weekday=2\n"},
        value_case{"tst_BB",
                   {"-k", "int_frac_digits", "p_sep_by_space"},
                   "int_frac_digits=0\np_sep_by_space=1\n"},
        // byte strings: 127 stands for "no further grouping" and shows as -1
        value_case{"tst_AA", {"grouping"}, "3;3\n"},
        value_case{"tst_AA", {"-k", "grouping"}, "grouping=3;3\n"},
        value_case{"tst_AA", {"mon_grouping"}, "3;-1\n"},
        value_case{"tst_AA", {"-k", "mon_grouping"}, "mon_grouping=3;-1\n"},
        value_case{"tst_BB", {"grouping"}, "-1\n"},
        value_case{"tst_BB", {"-k", "grouping"}, "grouping=-1\n"},
        value_case{"tst_BB", {"mon_grouping"}, "3;3\n"},
        // integers, never quoted
        value_case{"tst_AA", {"height"}, "297\n"},
        value_case{"tst_AA", {"-k", "height", "width"}, "height=297\nwidth=210\n"},
        value_case{"tst_AA", {"-k", "week-1stday"}, "week-1stday=19971130\n"},
        value_case{"tst_AA", {"-k", "ctype-mb-cur-max"}, "ctype-mb-cur-max=1\n"},
        // the wide forms of mon_decimal_point "," and mon_thousands_sep "."
        value_case{"tst_AA",
                   {"-k", "monetary-decimal-point-wc", "monetary-thousands-sep-wc"},
                   "monetary-decimal-point-wc=44\nmonetary-thousands-sep-wc=46\n"},
        value_case{"tst_AA", {"numeric-decimal-point-wc"}, "44\n"},
        value_case{"tst_AA", {"-k", "time-era-num-entries"}, "time-era-num-entries=2\n"},
        // packed strings: each quoted on its own with -k
        value_case{"tst_AA",
                   {"era"},
                   "+:2:2020/01/01:+*:Second:%EC %Ey;+:1:2000/01/01:2019/12/31:First:%EC %Ey\n"},
        value_case{"tst_AA",
                   {"-k", "era"},
                   "era=\"+:2:2020/01/01:+*:Second:%EC %Ey\";"
                   "\"+:1:2000/01/01:2019/12/31:First:%EC %Ey\"\n"},
        value_case{"tst_BB", {"-k", "era"}, "era=\n"}, value_case{"tst_BB", {"era"}, "\n"},
        value_case{"tst_BB",
                   {"alt_digits"},
                   "\xb0"
                   "0;\xb0"
                   "1;\xb0"
                   "2\n"},
        value_case{"tst_BB",
                   {"-k", "alt_digits"},
                   "alt_digits=\"\xb0"
                   "0\";\"\xb0"
                   "1\";\"\xb0"
                   "2\"\n"},
        value_case{"tst_AA", {"-k", "alt_digits"}, "alt_digits=\n"},
        value_case{"C", {"-k", "alt_digits"}, "alt_digits=\n"},
        // integer arrays
        value_case{"tst_AA", {"conversion_rate"}, "3;7\n"},
        value_case{"tst_AA", {"-k", "conversion_rate"}, "conversion_rate=3;7\n"},
        // wide values print nothing at all, not even a newline; -c still
        // names the category
        value_case{"tst_AA", {"ctype-class"}, ""},
        value_case{"tst_AA", {"-k", "wide-abday", "wide-alt_digits", "ctype-toupper"}, ""},
        value_case{"tst_AA", {"-c", "ctype-class"}, "LC_CTYPE\n"},
        value_case{"tst_AA", {"-c", "-k", "wide-mon", "collate-tablemb"}, "LC_TIME\nLC_COLLATE\n"},
        // every operand is printed, repeats included, in command-line order
        value_case{"tst_AA",
                   {"-c", "height", "decimal_point", "height"},
                   "LC_PAPER\n297\nLC_NUMERIC\n,\nLC_PAPER\n297\n"},
        // -v changes nothing outside the locale listing
        value_case{"tst_AA", {"-v", "-k", "height"}, "height=297\n"}));

// ---------------------------------------------------------------------------
// Every keyword and every category.

// Keyword by keyword, the output of all of them in one run must be what the
// C library says for the item code of the independent list, printed the way
// the kind prints; a wrong code, kind, name or order shows up at its row.
class every_keyword : public testing::TestWithParam<const char*> {};

TEST_P(every_keyword, prints_what_the_c_library_defines_for_its_item)
{
    ASSERT_EQ(expected_keywords().size(), 230u) << "the list of keywords is incomplete";
    test_locale which = named_locale(GetParam());
    selected_locale selected(which);
    for (bool with_category : {false, true}) {
        for (bool with_keyword : {false, true}) {
            std::vector<std::string> args;
            if (with_category)
                args.push_back("-c");
            if (with_keyword)
                args.push_back("-k");
            std::vector<std::string> names = all_keyword_names();
            args.insert(args.end(), names.begin(), names.end());
            run_result result = run_locale(args, which.env);
            ASSERT_EQ(result.status, 0) << result;
            EXPECT_EQ(result.err, "") << result;
            std::size_t at = 0;
            for (const keyword_row& row : expected_keywords()) {
                std::string expected = expected_output(row, with_category, with_keyword);
                ASSERT_EQ(result.out.substr(at, expected.size()), expected)
                    << "keyword " << row.name << (with_category ? " with -c" : "")
                    << (with_keyword ? " with -k" : "") << result;
                at += expected.size();
            }
            EXPECT_EQ(result.out.size(), at) << "output after the last keyword" << result;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(locales, every_keyword,
                         testing::Values("C", "tst_AA", "tst_BB", "tst_CC"));

// The test locales are what makes a keyword that answers its neighbour's
// item show: for every two neighbouring keywords, one of them at least
// gives the two different values.
TEST(every_keyword, neighbouring_items_differ_in_some_test_locale)
{
    const std::vector<keyword_row>& rows = expected_keywords();
    std::vector<bool> told_apart(rows.size(), false);
    for (const char* label : {"tst_AA", "tst_BB", "tst_CC"}) {
        selected_locale selected(named_locale(label));
        for (std::size_t i = 1; i < rows.size(); ++i)
            if (expected_output(rows[i - 1], false, false)
                != expected_output(rows[i], false, false))
                told_apart[i] = true;
    }
    for (std::size_t i = 1; i < rows.size(); ++i) {
        // Wide data prints nothing whatever the item, and a new category
        // starts with an item of another number range.
        if (rows[i - 1].kind == printed_as::nothing || rows[i].kind == printed_as::nothing
            || rows[i - 1].category != rows[i].category)
            continue;
        EXPECT_TRUE(told_apart[i]) << rows[i - 1].name << " and " << rows[i].name
                                   << " have the same value in every test locale";
    }
}

// Each line of the C locale's keyword report has the shape of its kind.
TEST(every_keyword, line_has_the_shape_of_its_kind_in_the_c_locale)
{
    const std::string number = "-?[0-9]+";
    for (const keyword_row& row : expected_keywords()) {
        std::string shape;
        switch (row.kind) {
        case printed_as::string: shape = "\"[^\"\n]*\""; break;
        case printed_as::string_series:
            shape = "\"([^;\"\n]*;){" + std::to_string(row.count - 1) + "}[^;\"\n]*\"";
            break;
        case printed_as::byte:
        case printed_as::integer: shape = number; break;
        case printed_as::byte_string: shape = number + "(;" + number + ")*"; break;
        case printed_as::packed_strings: shape = "(\"[^\"\n]*\"(;\"[^\"\n]*\")*)?"; break;
        case printed_as::integer_array:
            shape = number + "(;" + number + "){" + std::to_string(row.count - 1) + "}";
            break;
        case printed_as::nothing: break;
        }
        run_result result = run_locale({"-k", row.name});
        ASSERT_EQ(result.status, 0) << row.name << result;
        if (row.kind == printed_as::nothing) {
            EXPECT_EQ(result.out, "") << row.name << result;
            continue;
        }
        std::regex line("^" + std::regex_replace(row.name, std::regex("[-]"), "\\-") + "=" + shape
                        + "\n$");
        EXPECT_TRUE(std::regex_match(result.out, line)) << row.name << result;
    }
}

TEST(every_keyword, c_locale_values_fixed_by_the_c_standard)
{
    run_result result = run_locale({"-k", "decimal_point", "thousands_sep", "grouping", "charmap",
                                    "era", "alt_digits", "positive_sign"});
    EXPECT_EQ(result.status, 0) << result;
    EXPECT_EQ(result.out, "decimal_point=\".\"\nthousands_sep=\"\"\ngrouping=-1\n"
                          "charmap=\"ANSI_X3.4-1968\"\nera=\nalt_digits=\npositive_sign=\"\"\n")
        << result;
}

// A category prints its keywords' values in table order, each as alone,
// with no line for its wide keywords, and with -c a single category line.
class every_category : public testing::TestWithParam<const char*> {};

TEST_P(every_category, prints_its_keywords_in_order_under_one_category_line)
{
    test_locale which = named_locale(GetParam());
    selected_locale selected(which);
    for (const category_row& category : expected_categories()) {
        for (bool with_keyword : {false, true}) {
            std::string expected;
            for (const keyword_row& row : expected_keywords())
                if (row.category == category.number)
                    expected += expected_output(row, false, with_keyword);
            std::vector<std::string> args{category.name};
            if (with_keyword)
                args.insert(args.begin(), "-k");
            run_result result = run_locale(args, which.env);
            EXPECT_EQ(result.status, 0) << result;
            EXPECT_EQ(result.out, expected) << category.name << result;

            args.insert(args.begin(), "-c");
            result = run_locale(args, which.env);
            EXPECT_EQ(result.status, 0) << result;
            EXPECT_EQ(result.out, std::string(category.name) + "\n" + expected)
                << category.name << " with -c" << result;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(locales, every_category,
                         testing::Values("C", "tst_AA", "tst_BB", "tst_CC"));

TEST(every_category, lc_ctype_has_one_line_per_printable_keyword)
{
    int printable = 0;
    for (const keyword_row& row : expected_keywords())
        if (row.category == 0 && row.kind != printed_as::nothing)
            ++printable;
    run_result result = run_locale({"-k", "LC_CTYPE"}, first_locale().env);
    ASSERT_EQ(result.status, 0) << result;
    std::vector<std::string> names;
    std::size_t start = 0;
    for (std::size_t end; (end = result.out.find('\n', start)) != std::string::npos;
         start = end + 1)
        names.push_back(result.out.substr(start, result.out.find('=', start) - start));
    ASSERT_EQ(static_cast<int>(names.size()), printable) << result;
    int line = 0;
    for (const keyword_row& row : expected_keywords()) {
        if (row.category == 0 && row.kind != printed_as::nothing) {
            EXPECT_EQ(names[line], row.name) << result;
            ++line;
        }
    }
}

// ---------------------------------------------------------------------------
// Names that match nothing.

class unknown_name : public testing::TestWithParam<std::string> {};

TEST_P(unknown_name, ends_the_program_with_the_message_and_status_1)
{
    run_result result = run_locale({GetParam()});
    EXPECT_EQ(result.status, 1) << result;
    EXPECT_EQ(result.out, "") << result;
    EXPECT_EQ(result.err, unknown_name_message(GetParam())) << result;
}

INSTANTIATE_TEST_SUITE_P(names, unknown_name,
                         testing::Values(
                             // LC_ALL has no slot of its own; names are compared exactly
                             std::string("LC_ALL"), std::string("lc_ctype"), std::string("Charmap"),
                             std::string("charmap "), std::string("char"), std::string("LC_CTYPE="),
                             std::string(""), std::string("nonsense"),
                             // bytes of any kind are reported as they stand
                             std::string("\xff\xfe\xc3("), std::string("a\nb"),
                             std::string("\x01\x1b[31m\x7f"), std::string("%s%n%s")),
                         [](const testing::TestParamInfo<std::string>& info) {
                             return "case_" + std::to_string(info.index);
                         });

TEST(unknown_name, of_64_kib_is_reported_whole)
{
    std::string name(65536, 'x');
    name[100] = '\n';
    name[65535] = '\xff';
    run_result result = run_locale({name});
    EXPECT_EQ(result.status, 1) << result.status;
    EXPECT_EQ(result.out, "");
    EXPECT_TRUE(result.err == unknown_name_message(name))
        << result.err.size() << " bytes on stderr";
}

TEST(unknown_name, earlier_output_comes_first_and_later_operands_are_not_looked_at)
{
    run_result result =
        run_merged({"decimal_point", "nonsense", "thousands_sep"}, first_locale().env);
    EXPECT_EQ(result.status, 1) << result;
    EXPECT_EQ(result.out, ",\n" + unknown_name_message("nonsense")) << result;
}

TEST(unknown_name, with_names_options_the_earlier_lines_are_complete)
{
    run_result result =
        run_merged({"-c", "-k", "height", "LC_ALL", "LC_ALL", "width"}, first_locale().env);
    EXPECT_EQ(result.status, 1) << result;
    EXPECT_EQ(result.out, "LC_PAPER\nheight=297\n" + unknown_name_message("LC_ALL")) << result;
}

TEST(unknown_name, after_a_long_output_everything_before_it_arrives)
{
    // More than a stdio buffer, so that some of it is written early and the
    // rest only by the flush before the message.
    std::vector<std::string> args(200, "LC_TIME");
    args.push_back("bogus");
    selected_locale selected(first_locale());
    std::string one_category;
    for (const keyword_row& row : expected_keywords())
        if (row.category == 2)
            one_category += expected_output(row, false, false);
    std::string expected;
    for (int i = 0; i < 200; ++i)
        expected += one_category;
    run_result result = run_merged(args, first_locale().env);
    EXPECT_EQ(result.status, 1) << result.status;
    EXPECT_EQ(result.out, expected + unknown_name_message("bogus"))
        << "status " << result.status << ", " << result.out.size() << " bytes";
}
