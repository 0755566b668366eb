// The production binary depends on the C library alone: the C++ runtime is
// linked in, so that every run starts as fast as a C program does and the
// binary runs wherever the C library does.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "support/run_program.h"

namespace {

TEST(binary_dependencies, only_the_c_library_is_needed)
{
    run_options options;
    options.env = {"PATH=/usr/bin:/bin", "LC_ALL=C"};
    run_result result = run_program({"/bin/sh", "-c", "exec readelf -d \"$1\"", "sh", locale_binary()}, options);
    if (result.status == 127)
        GTEST_SKIP() << "readelf is not installed";
    ASSERT_EQ(result.status, 0) << result;
    std::vector<std::string> needed;
    std::istringstream lines(result.out);
    for (std::string line; std::getline(lines, line);) {
        if (line.find("(NEEDED)") == std::string::npos)
            continue;
        auto open = line.find('[');
        auto close = line.find(']', open);
        needed.push_back(line.substr(open + 1, close - open - 1));
    }
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "instrumented builds bring the sanitizer runtimes";
#endif
    // The dynamic loader belongs to the C library too (the linked-in C++
    // runtime reaches it for thread-local storage).
    ASSERT_FALSE(needed.empty()) << result.out;
    for (const std::string& library : needed)
        EXPECT_TRUE(library == "libc.so.6" || library.rfind("ld-linux", 0) == 0)
            << library << " is needed:\n" << result.out;
}

}  // namespace
