// Runs a mode once per heap allocation it makes, failing that allocation,
// and checks that every run either gives exactly the normal result or ends
// cleanly with "memory exhausted" and status 1, having printed only a
// prefix of the normal output.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/compiled_locales.h"
#include "support/run_program.h"
#include "support/temp_dir.h"

namespace {

struct sweep_case {
    std::string name;
    std::vector<std::string> args;
    std::vector<std::string> env;
};

bool ends_with(const std::string& text, const std::string& tail)
{
    return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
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

// Returns the number of failure points tried.
int sweep(const std::string& binary, const sweep_case& c)
{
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
        // setlocale itself allocates; when that fails the program says which
        // category it could not set, and goes on with the "C" locale there.
        // (The C library does not always keep ENOMEM as the reason.)
        bool setlocale_failed = failed.status == normal.status
                                && occurrences(failed.err, "to default locale") > occurrences(normal.err, "to default locale")
                                && (failed.out.empty() || failed.out.back() == '\n');
        EXPECT_TRUE(same || exhausted || setlocale_failed)
            << c.name << ": allocation " << point << " failed and the run neither matched the normal one nor ended with "
            << "\"memory exhausted\"" << failed;
        if (!(same || exhausted || setlocale_failed) || point > 20000)
            break;
    }
    std::cout << "[ sweep    ] " << c.name << ": " << point << " failure points tried\n";
    return point;
}

TEST(allocation_failure, environment_report_and_keyword_queries_fail_cleanly)
{
    std::vector<sweep_case> cases = {
        {"environment report", {}, {"LANG=xx_XX.UTF-8", "LC_TIME=a b;c"}},
        {"keyword query", {"-c", "-k", "LC_TIME", "charmap", "conversion_rate"},
         {"LOCPATH=" + test_locale_dir(), "LC_ALL=tst_AA.TEST-8"}},
    };
    for (const auto& c : cases)
        EXPECT_GT(sweep(locale_binary(), c), 1);
}

}  // namespace
