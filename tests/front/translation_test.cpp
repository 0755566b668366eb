// SPDX-License-Identifier: MIT
// Messages come from the C library's own catalogue, in the language the
// user's LC_MESSAGES selects at the moment they are printed; the version
// line, the error prefix and the data reports are never translated.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <libintl.h>
#include <locale.h>
#include <memory>
#include <stdexcept>
#include <string>
#include <sys/stat.h>
#include <vector>

#include <gtest/gtest.h>

#include "build_config.h"
#include "support/compiled_locales.h"
#include "support/run_program.h"
#include "support/temp_dir.h"

namespace {

// Checks which texts the program prints in German and which stay as they are. The expected texts
// are not written out here: tr and description look them up in the C library's catalogue from
// inside the test process, with under switching the locale around each look-up, and format fills
// in the argument. The fixture skips its tests when no usable German catalogue is installed, and
// its env method points the child at the same compiled locale that the look-ups use.
const char* const german = "de_DE.UTF-8";

// A German locale of our own: the test locale's data under a name whose
// language selects the C library's German messages.
const std::string& german_locale_dir()
{
    // Compiled on first use and kept for the life of the process, so the tests share one
    // compilation.
    static std::unique_ptr<temp_dir> dir;
    if (!dir) {
        dir = std::make_unique<temp_dir>();
        std::string error =
            compile_locale(fixture_path("locales/tst_AA"), "UTF-8", dir->path(), german);
        if (!error.empty())
            throw std::runtime_error(error);
    }
    return dir->path();
}

// Runs `what` in this process with LC_CTYPE and LC_MESSAGES set as the
// program has them when it prints, so that catalogue look-up and character
// set conversion are the same.
std::string under(const char* ctype, const char* messages, const std::function<std::string()>& what)
{
    // The C library reads LOCPATH when setlocale loads a locale, so it has to be set before the
    // calls below.
    setenv("LOCPATH", german_locale_dir().c_str(), 1);
    // Copied into strings because a later setlocale call may overwrite the text behind the
    // returned pointer.
    std::string saved_ctype = setlocale(LC_CTYPE, nullptr);
    std::string saved_messages = setlocale(LC_MESSAGES, nullptr);
    // LC_MESSAGES picks the language and LC_CTYPE the character set the text is converted to, so
    // both affect the bytes that are compared.
    if (setlocale(LC_CTYPE, ctype) == nullptr || setlocale(LC_MESSAGES, messages) == nullptr)
        throw std::runtime_error("cannot select the test locale in the test process");
    // The look-up has to finish, and its text be copied, before the old locale comes back.
    std::string result = what();
    setlocale(LC_CTYPE, saved_ctype.c_str());
    setlocale(LC_MESSAGES, saved_messages.c_str());
    unsetenv("LOCPATH");
    return result;
}

// The msgid must match the catalogue's entry byte for byte, final newline included; dcgettext
// gives back the msgid itself when it finds no translation.
std::string tr(const char* msgid, const char* ctype = german, const char* messages = german)
{
    return under(ctype, messages,
                 [msgid] { return std::string(dcgettext("libc", msgid, LC_MESSAGES)); });
}

// strerror takes its text from the catalogue of the current LC_MESSAGES, hence the same detour
// through under.
std::string description(int errnum, const char* ctype = german, const char* messages = german)
{
    return under(ctype, messages, [errnum] { return std::string(std::strerror(errnum)); });
}

// The help output with blanks and newlines folded, as the framework wraps
// long texts.
std::string folded(const std::string& text)
{
    std::string out;
    for (char c : text) {
        // A run of blanks and newlines shrinks to one space, so "a \n  b" becomes "a b". A leading
        // run also leaves one space, and tabs are kept.
        bool blank = c == ' ' || c == '\n';
        if (!blank)
            out += c;
        else if (out.empty() || out.back() != ' ')
            out += ' ';
    }
    return out;
}

std::string format(const std::string& format_text, const std::string& argument)
{
    // Large enough for a format with a single %s and no other conversion. For the 17 characters of
    // unknown name "%s" and the argument nonsense, the buffer has 26 bytes and the result needs 24
    // with its NUL.
    std::vector<char> buffer(format_text.size() + argument.size() + 1);
    std::snprintf(buffer.data(), buffer.size(), format_text.c_str(), argument.c_str());
    return buffer.data();
}

class translated_messages : public testing::Test {
protected:
    // GTEST_SKIP returns from SetUp, and the test body is then not run.
    void SetUp() override
    {
        struct stat info;
        if (stat("/usr/share/locale/de/LC_MESSAGES/libc.mo", &info) != 0)
            GTEST_SKIP() << "no German catalogue of the C library";
        // An unchanged msgid means no translation was found; the tests would then compare English
        // with English.
        if (tr("unknown name \"%s\"") == "unknown name \"%s\"")
            GTEST_SKIP() << "the German catalogue does not translate the messages";
    }

    // Takes the list by value, so the caller's settings stay as they are. LOCPATH lets the child
    // find the compiled German locale, and it is also what the LOCPATH warning reports.
    std::vector<std::string> env(std::vector<std::string> extra) const
    {
        extra.push_back("LOCPATH=" + german_locale_dir());
        return extra;
    }

    std::string prefix() const { return std::string(locale_binary()) + ": "; }
};

}  // namespace

TEST_F(translated_messages, unknown_name)
{
    run_result result = run_locale({"decimal_point", "nonsense"}, env({"LANG=de_DE.UTF-8"}));
    EXPECT_EQ(result.status, 1) << result;
    EXPECT_EQ(result.out, ",\n") << result;
    EXPECT_EQ(result.err, prefix() + format(tr("unknown name \"%s\""), "nonsense") + "\n")
        << result;
}

TEST_F(translated_messages, default_locale_diagnostic_and_locpath_warning)
{
    // Only LC_TIME is bad. LC_CTYPE and LC_MESSAGES still come from LANG, so the failure over
    // LC_ALL is reported in German.
    run_result result = run_locale({"-c"}, env({"LANG=de_DE.UTF-8", "LC_TIME=xx_XX.bogus"}));
    EXPECT_EQ(result.status, 0) << result;
    // The warning's msgid carries its own newline, so none is added after it.
    EXPECT_EQ(result.err, prefix() + format(tr("Cannot set %s to default locale"), "LC_ALL") + ": "
                              + description(ENOENT) + "\n"
                              + format(tr("warning: The LOCPATH variable is set to \"%s\"\n"),
                                       german_locale_dir()))
        << result;
}

// LC_CTYPE is set, and fails, before LC_MESSAGES selects German: its
// diagnostic is still in the untranslated texts; the later one is not.
TEST_F(translated_messages, follow_lc_messages_as_it_is_when_printed)
{
    // With LC_CTYPE rejected, the child keeps the "C" character set. The later texts are therefore
    // looked up with "C" for LC_CTYPE and German for LC_MESSAGES, which can give other bytes than
    // a UTF-8 look-up.
    run_result result =
        run_locale({"-k"}, env({"LC_CTYPE=xx_XX.bogus", "LC_MESSAGES=de_DE.UTF-8"}));
    EXPECT_EQ(result.status, 0) << result;
    EXPECT_EQ(result.err,
              prefix() + "Cannot set LC_CTYPE to default locale: " + description(ENOENT, "C", "C")
                  + "\n" + prefix()
                  + format(tr("Cannot set %s to default locale", "C", german), "LC_ALL") + ": "
                  + description(ENOENT, "C", german) + "\n"
                  + format(tr("warning: The LOCPATH variable is set to \"%s\"\n", "C", german),
                           german_locale_dir()))
        << result;
}

TEST_F(translated_messages, help_texts_and_bug_report_line)
{
    run_result result = run_locale({"--help"}, env({"LANG=de_DE.UTF-8"}));
    ASSERT_EQ(result.status, 0) << result;
    // Both sides are folded, because the line breaks in the help depend on wrapping and not on the
    // catalogue.
    for (const char* text :
         {"Get locale-specific information.",
          "System information:", "Modify output format:", "Write names of available locales",
          "Write names of available charmaps", "Write names of selected categories",
          "Write names of selected keywords", "Print more information"})
        EXPECT_NE(folded(result.out).find(folded(tr(text))), std::string::npos) << text << result;
    std::string tail =
        format(tr("For bug reporting instructions, please see:\n%s.\n"), LOCALE_BUG_ADDRESS);
    // Has to stop the test: with shorter output the subtraction below would wrap round and substr
    // would throw.
    ASSERT_GE(result.out.size(), tail.size()) << result;
    EXPECT_EQ(result.out.substr(result.out.size() - tail.size()), tail) << result;
}

TEST_F(translated_messages, version_line_stays_as_it_is)
{
    run_result result = run_locale({"--version"}, env({"LANG=de_DE.UTF-8"}));
    ASSERT_EQ(result.status, 0) << result;
    std::string first = std::string("locale (Velmora) ") + LOCALE_VERSION_NUMBER + "\n";
    // Only the start is compared, since the credit at the end is translated.
    EXPECT_EQ(result.out.substr(0, first.size()), first) << result;
    std::string credit = format(tr("Written by %s.\n"), LOCALE_AUTHOR);
    ASSERT_GE(result.out.size(), credit.size()) << result;
    EXPECT_EQ(result.out.substr(result.out.size() - credit.size()), credit) << result;
}

TEST_F(translated_messages, write_error)
{
    // Calls run_program directly in order to set the output path; with no arguments the program
    // prints its environment report.
    std::vector<std::string> argv{locale_binary()};
    run_options options;
    options.env = env({"LANG=de_DE.UTF-8"});
    options.stdout_path = "/dev/full";
    run_result result = run_program(argv, options);
    EXPECT_EQ(result.status, 1) << result;
    EXPECT_EQ(result.err, prefix() + tr("write error") + ": " + description(ENOSPC) + "\n")
        << result;
}

TEST_F(translated_messages, error_prefix_stays_as_it_is)
{
    temp_dir root;
    run_result result = run_fixture(root.path(), {"-m"}, env({"LANG=de_DE.UTF-8"}));
    EXPECT_EQ(result.status, 1) << result;
    // The fixture root is empty, so this directory does not exist and the program reports ENOENT.
    std::string directory = root.path() + TEST_BUILD_CONFIG_CHARMAP_DIR;
    EXPECT_EQ(result.err, std::string(fixture_binary()) + ": [error] "
                              + format(tr("cannot read character map directory `%s'"), directory)
                              + ": " + description(ENOENT) + "\n")
        << result;
}

TEST_F(translated_messages, data_reports_are_not_translated)
{
    run_result result = run_locale({"-c", "-k", "yesexpr", "d_fmt"}, env({"LANG=de_DE.UTF-8"}));
    EXPECT_EQ(result.status, 0) << result;
    // The values come from the compiled locale's own data, not from the message catalogue.
    EXPECT_EQ(result.out, "LC_MESSAGES\nyesexpr=\"^[yY]\"\nLC_TIME\nd_fmt=\"%d/%m/%y\"\n")
        << result;
    result = run_locale({}, env({"LANG=de_DE.UTF-8"}));
    EXPECT_EQ(result.status, 0) << result;
    // 32 characters are the 17 of the LANG line with its newline and the 15 up to de_DE in the
    // next line.
    EXPECT_EQ(result.out.substr(0, 32), "LANG=de_DE.UTF-8\nLC_CTYPE=\"de_DE") << result;
}
