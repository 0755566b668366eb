// SPDX-License-Identifier: MIT
// The LOCPATH warning: when a default locale could not be set and LOCPATH
// is set, its value is shown with every byte that could confuse a reader
// written as an escape.
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "front/locpath_warning.h"
#include "support/run_program.h"
#include "support/temp_dir.h"

namespace {

std::string escaped(const std::string& value)
{
    char* text = escape_locpath(value.c_str());
    if (text == nullptr)
        return "<no text>";
    std::string copy(text);
    std::free(text);
    return copy;
}

std::string warning_line(const std::string& shown)
{
    return "warning: The LOCPATH variable is set to \"" + shown + "\"\n";
}

std::string cannot_set(const std::string& category)
{
    return std::string(locale_binary()) + ": Cannot set " + category
           + " to default locale: " + std::strerror(ENOENT) + "\n";
}

}  // namespace

struct locpath_escape_case {
    std::string value;
    std::string expected;
};

void PrintTo(const locpath_escape_case& c, std::ostream* os)
{
    *os << testing::PrintToString(c.value);
}

class locpath_escaping : public testing::TestWithParam<locpath_escape_case> {};

TEST_P(locpath_escaping, shows_the_byte_as_its_escape)
{
    EXPECT_EQ(escaped(GetParam().value), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    bytes, locpath_escaping,
    testing::Values(
        // the seven control bytes with a letter of their own
        locpath_escape_case{"\a", "\\a"}, locpath_escape_case{"\b", "\\b"},
        locpath_escape_case{"\t", "\\t"}, locpath_escape_case{"\n", "\\n"},
        locpath_escape_case{"\v", "\\v"}, locpath_escape_case{"\f", "\\f"},
        locpath_escape_case{"\r", "\\r"},
        // both quotes and the backslash
        locpath_escape_case{"\"", "\\\""}, locpath_escape_case{"'", "\\'"},
        locpath_escape_case{"\\", "\\\\"},
        // printable ASCII as it is, at both ends of the range
        locpath_escape_case{" ", " "}, locpath_escape_case{"~", "~"},
        locpath_escape_case{"/usr/lib/locale:/tmp/x-1_$%", "/usr/lib/locale:/tmp/x-1_$%"},
        // everything else as three octal digits, never a negative number
        locpath_escape_case{"\x01", "\\001"}, locpath_escape_case{"\x06", "\\006"},
        locpath_escape_case{"\x0e", "\\016"}, locpath_escape_case{"\x1b", "\\033"},
        locpath_escape_case{"\x1f", "\\037"}, locpath_escape_case{"\x7f", "\\177"},
        locpath_escape_case{"\x80", "\\200"}, locpath_escape_case{"\xe9", "\\351"},
        locpath_escape_case{"\xff", "\\377"},
        // escapes in sequence and at the end of the value
        locpath_escape_case{"/a\\", "/a\\\\"}, locpath_escape_case{"x\xff", "x\\377"},
        locpath_escape_case{"\x1b"
                            "1",
                            "\\0331"},
        locpath_escape_case{"a\tb\nc", "a\\tb\\nc"},
        locpath_escape_case{"caf\xc3\xa9", "caf\\303\\251"}, locpath_escape_case{"", ""}));

// All 255 byte values, each alone: the named escapes, the printable bytes,
// and three octal digits of the unsigned value for all the rest.
TEST(locpath_escaping, every_byte_value_has_one_form)
{
    const std::string named = "\a\b\t\n\v\f\r";
    const std::string letters = "abtnvfr";
    for (int byte = 1; byte <= 0xff; ++byte) {
        char c = static_cast<char>(byte);
        std::string expected;
        if (std::size_t at = named.find(c); at != std::string::npos)
            expected = std::string("\\") + letters[at];
        else if (c == '"' || c == '\'' || c == '\\')
            expected = std::string("\\") + c;
        else if (byte >= 0x20 && byte <= 0x7e)
            expected = std::string(1, c);
        else
            expected = {'\\', static_cast<char>('0' + (byte >> 6)),
                        static_cast<char>('0' + ((byte >> 3) & 7)),
                        static_cast<char>('0' + (byte & 7))};
        EXPECT_EQ(escaped(std::string(1, c)), expected) << "byte " << byte;
    }
}

// ---------------------------------------------------------------------------
// The warning as the program prints it.

TEST(locpath_warning, shows_the_escaped_value_after_the_diagnostics)
{
    std::string value = "/no/such\tdir\n\"q'\\\x1b\xe9";
    run_result result = run_locale({"-c"}, {"LOCPATH=" + value, "LANG=xx_XX.bogus"});
    EXPECT_EQ(result.status, 0) << result;
    EXPECT_EQ(result.out, "") << result;
    EXPECT_EQ(result.err, cannot_set("LC_CTYPE") + cannot_set("LC_MESSAGES") + cannot_set("LC_ALL")
                              + warning_line("/no/such\\tdir\\n\\\"q\\'\\\\\\033\\351"))
        << result;
}

TEST(locpath_warning, empty_locpath_counts_as_set)
{
    run_result result = run_locale({"-k"}, {"LOCPATH=", "LC_TIME=xx_XX.bogus"});
    EXPECT_EQ(result.status, 0) << result;
    EXPECT_EQ(result.err, cannot_set("LC_ALL") + warning_line("")) << result;
}

TEST(locpath_warning, unset_locpath_gives_no_warning)
{
    run_result result = run_locale({"-k"}, {"LANG=xx_XX.bogus"});
    EXPECT_EQ(result.status, 0) << result;
    EXPECT_EQ(result.err, cannot_set("LC_CTYPE") + cannot_set("LC_MESSAGES") + cannot_set("LC_ALL"))
        << result;
}

TEST(locpath_warning, not_given_when_every_category_was_set)
{
    temp_dir dir;
    run_result result = run_locale({"-k"}, {"LOCPATH=" + dir.path(), "LANG=C"});
    EXPECT_EQ(result.status, 0) << result;
    EXPECT_EQ(result.err, "") << result;
}

TEST(locpath_warning, long_value_is_shown_whole)
{
    std::string value;
    std::string shown;
    for (int i = 0; i < 16384; ++i) {
        value += "/a\x01\xff";
        shown += "/a\\001\\377";
    }
    run_result result = run_locale({"-c"}, {"LOCPATH=" + value, "LC_NUMERIC=bogus"});
    EXPECT_EQ(result.status, 0) << result.status;
    EXPECT_TRUE(result.err == cannot_set("LC_ALL") + warning_line(shown)) << result.err.size();
}
