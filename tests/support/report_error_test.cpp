// SPDX-License-Identifier: MIT
// Error reports: one line "program: [error] message[: description]",
// formatted in the user's character locale, with the caller's errno and
// character locale left as they were.
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <locale.h>
#include <memory>
#include <stdexcept>
#include <string>

#include <gtest/gtest.h>

#include "support/compiled_locales.h"
#include "support/report_error.h"
#include "support/temp_dir.h"

namespace {

// The process environment for the user's default locale, for one test.
class user_environment {
public:
    user_environment(const std::string& locpath, const std::string& all)
    {
        setenv("LOCPATH", locpath.c_str(), 1);
        setenv("LC_ALL", all.c_str(), 1);
    }
    ~user_environment()
    {
        unsetenv("LOCPATH");
        unsetenv("LC_ALL");
    }
    user_environment(const user_environment&) = delete;
    user_environment& operator=(const user_environment&) = delete;
};

std::string program() { return program_invocation_name; }

// A user locale whose character set the C library can convert wide
// characters into (it has no converter for the test character map).
const std::string& utf8_locale_dir()
{
    static std::unique_ptr<temp_dir> dir;
    if (!dir) {
        dir = std::make_unique<temp_dir>();
        std::string error =
            compile_locale(fixture_path("locales/tst_AA"), "UTF-8", dir->path(), "tst_AA.UTF-8");
        if (!error.empty())
            throw std::runtime_error(error);
    }
    return dir->path();
}

// Every test sets the user's locale itself: the caller's LANG may name a
// locale that cannot be loaded here, such as the build machine's own on an
// emulated machine of the other byte order, and that failure is reported.
class report_error_test : public testing::Test {
protected:
    void SetUp() override { setlocale(LC_CTYPE, "C"); }
    void TearDown() override { setlocale(LC_CTYPE, "C"); }
};

}  // namespace

TEST_F(report_error_test, writes_one_line_with_prefix_message_and_description)
{
    user_environment user("", "C");
    testing::internal::CaptureStderr();
    report_error(0, ENOENT, "cannot read %s `%s'", "directory", "/x/y");
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              program() + ": [error] cannot read directory `/x/y': " + std::strerror(ENOENT)
                  + "\n");
}

TEST_F(report_error_test, without_error_number_has_no_description)
{
    user_environment user("", "C");
    testing::internal::CaptureStderr();
    report_error(0, 0, "%d%%", 42);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), program() + ": [error] 42%\n");
}

TEST_F(report_error_test, nonzero_status_ends_the_program_with_it)
{
    user_environment user("", "C");
    EXPECT_EXIT(report_error(1, EACCES, "cannot read %s", "it"), testing::ExitedWithCode(1),
                "^[^\n]*: \\[error\\] cannot read it: Permission denied\n$");
    EXPECT_EXIT(report_error(3, 0, "plain"), testing::ExitedWithCode(3), "\\[error\\] plain\n$");
}

// The message is formatted in the user's character locale: a wide
// character converts there, and would make the formatting fail in the "C"
// locale the caller is in.
TEST_F(report_error_test, formats_in_the_user_character_locale_and_restores_the_caller_one)
{
    user_environment user(utf8_locale_dir(), "tst_AA.UTF-8");
    testing::internal::CaptureStderr();
    report_error(0, 0, "caf%lc", static_cast<wint_t>(0xe9));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), program() + ": [error] caf\xc3\xa9\n");
    EXPECT_STREQ(setlocale(LC_CTYPE, nullptr), "C");
}

// A character set other than UTF-8 is converted to by the C library's
// loadable code-set converter, which has to be there for the target.
TEST_F(report_error_test, formats_in_a_user_character_set_that_needs_a_converter)
{
    temp_dir dir;
    ASSERT_EQ(compile_locale(fixture_path("locales/tst_AA"), "KOI8-R", dir.path(), "tst_AA.KOI8-R"),
              "");
    user_environment user(dir.path(), "tst_AA.KOI8-R");
    testing::internal::CaptureStderr();
    // CYRILLIC CAPITAL LETTER ZHE is the byte 0xf6 in KOI8-R.
    report_error(0, 0, "%lc", static_cast<wint_t>(0x416));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), program() + ": [error] \xf6\n");
    EXPECT_STREQ(setlocale(LC_CTYPE, nullptr), "C");
}

// A user locale that cannot be set changes errno inside setlocale; the
// message still sees the caller's value, and the failure is said first.
TEST_F(report_error_test, keeps_the_caller_errno_for_the_message)
{
    user_environment user(test_locale_dir(), "xx_XX.bogus");
    testing::internal::CaptureStderr();
    errno = EILSEQ;
    report_error(0, 0, "%m");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), program() + ": failed to set locale!\n"
                                                          + program() + ": [error] "
                                                          + std::strerror(EILSEQ) + "\n");
    EXPECT_STREQ(setlocale(LC_CTYPE, nullptr), "C");
}

TEST_F(report_error_test, enter_user_ctype_preserves_errno_and_leave_restores)
{
    user_environment user(test_locale_dir(), "tst_AA.TEST-8");
    errno = E2BIG;
    char* saved = enter_user_ctype();
    EXPECT_EQ(errno, E2BIG);
    ASSERT_NE(saved, nullptr);
    EXPECT_STREQ(saved, "C");
    EXPECT_STREQ(setlocale(LC_CTYPE, nullptr), "tst_AA.TEST-8");
    leave_user_ctype(saved);
    EXPECT_STREQ(setlocale(LC_CTYPE, nullptr), "C");
    leave_user_ctype(nullptr);  // nothing to restore: no effect
    EXPECT_STREQ(setlocale(LC_CTYPE, nullptr), "C");
}
