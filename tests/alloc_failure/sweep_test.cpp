// SPDX-License-Identifier: MIT
// Runs a mode once per heap allocation it makes, failing that allocation,
// and checks that every run either gives exactly the normal result or ends
// cleanly with "memory exhausted" and status 1, having printed only a
// prefix of the normal output.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "support/archive_writer.h"
#include "support/category_writer.h"
#include "support/charmap_tree.h"
#include "support/compiled_locales.h"
#include "support/run_program.h"
#include "support/temp_dir.h"

namespace {

struct sweep_case {
    std::string name;
    std::vector<std::string> args;
    std::vector<std::string> env;
};

struct sweep_outcome {
    int points = 0;  // failure points tried
    bool saw_locpath_fallback = false;
};

bool ends_with(const std::string& text, const std::string& tail)
{
    return text.size() >= tail.size()
           && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

int occurrences(const std::string& text, const std::string& word)
{
    int count = 0;
    for (auto at = text.find(word); at != std::string::npos; at = text.find(word, at + 1))
        ++count;
    return count;
}

// The reason the C library gives for a failed setlocale depends on where
// inside it the allocation failed; which categories failed is what counts.
std::string without_reasons(const std::string& err)
{
    std::string result;
    std::size_t start = 0;
    while (start < err.size()) {
        std::size_t end = err.find('\n', start);
        if (end == std::string::npos)
            end = err.size();
        std::string line = err.substr(start, end - start);
        auto at = line.find("to default locale");
        if (at != std::string::npos)
            line.resize(at + std::string("to default locale").size());
        result += line + "\n";
        start = end + 1;
    }
    return result;
}

sweep_outcome sweep(const std::string& binary, const sweep_case& c)
{
    sweep_outcome outcome;
    temp_dir scratch;
    std::vector<std::string> argv{binary};
    argv.insert(argv.end(), c.args.begin(), c.args.end());

    run_options normal_options;
    normal_options.env = c.env;
    run_result normal = run_program(argv, normal_options);
    EXPECT_EQ(normal.status, 0) << normal;

    std::string marker = scratch / "hit";
    int point = 1;
    for (;; ++point) {
        std::filesystem::remove(marker);
        run_options options;
        options.env = c.env;
        options.env.push_back(std::string("LD_PRELOAD=") + FAILING_MALLOC_LIBRARY);
        options.env.push_back("ALLOC_FAIL_AT=" + std::to_string(point));
        options.env.push_back("ALLOC_FAIL_MARKER=" + marker);
        run_result failed = run_program(argv, options);
        bool hit = std::filesystem::exists(marker);
        if (!hit) {
            // The run made fewer allocations than point: it must be the
            // normal run.
            EXPECT_EQ(failed.status, normal.status) << failed;
            EXPECT_EQ(failed.out, normal.out);
            break;
        }
        bool same = failed.status == normal.status && failed.out == normal.out
                    && without_reasons(failed.err) == without_reasons(normal.err);
        bool exhausted = failed.status == 1 && ends_with(failed.err, ": memory exhausted\n")
                         && normal.out.compare(0, failed.out.size(), failed.out) == 0;
        // A failure that is reported with the system's reason (the
        // directory that could not be opened for want of memory) is as
        // clean an end.
        bool reported = failed.status == 1 && ends_with(failed.err, ": Cannot allocate memory\n")
                        && normal.out.compare(0, failed.out.size(), failed.out) == 0;
        exhausted |= reported;
        // setlocale itself allocates; when that fails the program says which
        // category it could not set, and goes on with the "C" locale there.
        // (The C library does not always keep ENOMEM as the reason.)
        bool setlocale_failed = failed.status == normal.status
                                && occurrences(failed.err, "to default locale")
                                       > occurrences(normal.err, "to default locale")
                                && (failed.out.empty() || failed.out.back() == '\n');
        // Without memory for the escaped text, the LOCPATH warning falls
        // back to its short form.
        static const std::string full_warning = "warning: The LOCPATH variable is set to \"";
        static const std::string short_warning = "warning: The LOCPATH variable is set\n";
        std::string expected_err = normal.err;
        auto warning_at = expected_err.find(full_warning);
        bool fallback = false;
        if (warning_at != std::string::npos
            && failed.err.find(short_warning) != std::string::npos) {
            auto end = expected_err.find('\n', warning_at);
            expected_err.replace(warning_at, end + 1 - warning_at, short_warning);
            fallback = failed.status == normal.status && failed.out == normal.out
                       && without_reasons(failed.err) == without_reasons(expected_err);
            outcome.saw_locpath_fallback |= fallback;
        }
        EXPECT_TRUE(same || exhausted || setlocale_failed || fallback)
            << c.name << ": allocation " << point
            << " failed and the run neither matched the normal one nor ended with "
            << "\"memory exhausted\"" << failed;
        if (!(same || exhausted || setlocale_failed || fallback) || point > 20000)
            break;
    }
    std::cout << "[ sweep    ] " << c.name << ": " << point << " failure points tried\n";
    outcome.points = point;
    return outcome;
}

TEST(allocation_failure, environment_report_and_keyword_queries_fail_cleanly)
{
    std::vector<sweep_case> cases = {
        {"environment report", {}, {"LANG=xx_XX.UTF-8", "LC_TIME=a b;c"}},
        {"keyword query",
         {"-c", "-k", "LC_TIME", "charmap", "conversion_rate"},
         {"LOCPATH=" + test_locale_dir(), "LC_ALL=tst_AA.TEST-8"}},
    };
    for (const auto& c : cases)
        EXPECT_GT(sweep(locale_binary(), c).points, 1);
}

TEST(allocation_failure, locpath_warning_falls_back_to_its_short_form)
{
    sweep_case c{"LOCPATH warning",
                 {"-k", "decimal_point"},
                 {"LOCPATH=/no/such\tdir", "LC_ALL=xx_XX.UTF-8"}};
    sweep_outcome outcome = sweep(locale_binary(), c);
    EXPECT_TRUE(outcome.saw_locpath_fallback) << "no failure point made the warning fall back to "
                                                 "\"warning: The LOCPATH variable is set\"";
}

// A tree with archive locales, directory locales and aliases, and charmaps
// stored plain, with gzip and with bzip2.
class listing_sweep : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string locale_dir = root_ / "usr/lib/locale";
        write_file(locale_dir + "/locale-archive",
                   write_archive({simple_archive_locale("de_DE.utf8", "German", "UTF-8"),
                                  simple_archive_locale("fr_FR.utf8", "French", "ISO-8859-1")})
                       .bytes);
        write_file(
            locale_dir + "/nl_NL.utf8/LC_IDENTIFICATION",
            identification_data({"Dutch", "tests", "", "", "", "", "", "Dutch", "Netherlands"}));
        write_file(locale_dir + "/nl_NL.utf8/LC_CTYPE", ctype_data("UTF-8"));
        write_file(locale_dir + "/sv_SE.utf8/LC_IDENTIFICATION", identification_data({"Swedish"}));
        write_file(root_ / "usr/share/locale/locale.alias",
                   "# aliases\ngerman de_DE.utf8\ndutch nl_NL.utf8\nnowhere xx_XX\n");
        std::string charmaps = fixture_charmap_dir(root_.path());
        write_file(charmaps + "/PLAIN", charmap_text({"<code_set_name> PLAIN-SET", "% alias P"}));
        write_compressed(charmaps + "/ZIPPED", charmap_text({"<code_set_name> ZIPPED-SET"}),
                         "gzip");
        write_compressed(charmaps + "/BZIPPED", charmap_text({"% alias BZ", "<code_set_name> B"}),
                         "bzip2");
    }

    sweep_case listing(const std::string& name, std::vector<std::string> args)
    {
        return {name,
                std::move(args),
                {"LOCALE_FIXTURE_ROOT=" + root_.path(), "PATH=/usr/bin:/bin"}};
    }

    temp_dir root_;
};

TEST_F(listing_sweep, locale_listing_fails_cleanly)
{
    EXPECT_GT(sweep(fixture_binary(), listing("locale -a", {"-a"})).points, 1);
}

TEST_F(listing_sweep, verbose_locale_listing_fails_cleanly)
{
    EXPECT_GT(sweep(fixture_binary(), listing("locale -a -v", {"-a", "-v"})).points, 1);
}

TEST_F(listing_sweep, charmap_listing_fails_cleanly)
{
    EXPECT_GT(sweep(fixture_binary(), listing("locale -m", {"-m"})).points, 1);
}

// With -v the blocks are written before the alias files are read, and the
// fixture's are few enough to wait in the output buffer: the report that
// the alias directories could not be listed for want of memory is where
// they first meet the full device. That write error is reported with its
// reason, as any other, and so it is at every other failure point.
TEST_F(listing_sweep, write_error_after_the_alias_list_runs_out_of_memory_keeps_its_reason)
{
    const std::string program = std::string(fixture_binary()) + ": ";
    const std::string write_error = program + "write error: " + std::strerror(ENOSPC) + "\n";
    const std::string alias_list_failed =
        program + "while preparing output: " + std::strerror(ENOMEM) + "\n";
    sweep_case c = listing("locale -a -v into a full device", {"-a", "-v"});
    std::vector<std::string> argv{fixture_binary()};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    temp_dir scratch;
    std::string marker = scratch / "hit";
    bool alias_list_reached = false;
    for (int point = 1; point <= 20000; ++point) {
        std::filesystem::remove(marker);
        run_options options;
        options.env = c.env;
        options.env.push_back(std::string("LD_PRELOAD=") + FAILING_MALLOC_LIBRARY);
        options.env.push_back("ALLOC_FAIL_AT=" + std::to_string(point));
        options.env.push_back("ALLOC_FAIL_MARKER=" + marker);
        options.stdout_path = "/dev/full";
        run_result failed = run_program(argv, options);
        if (!std::filesystem::exists(marker))
            break;
        SCOPED_TRACE("allocation " + std::to_string(point) + " failed");
        EXPECT_EQ(failed.status, 1) << failed;
        for (const std::string& line : output_lines(failed.err)) {
            if (line.find("write error") != std::string::npos) {
                EXPECT_EQ(line + "\n", write_error) << failed;
            }
        }
        if (failed.err.find("while preparing output") != std::string::npos) {
            alias_list_reached = true;
            EXPECT_EQ(failed.err, alias_list_failed + write_error) << failed;
        }
    }
    EXPECT_TRUE(alias_list_reached) << "no failure point was the alias directories' list";
}

}  // namespace
