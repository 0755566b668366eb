// SPDX-License-Identifier: MIT
// A charmap directory that fails part-way through being read: the listing
// must not pass off the entries it got as the whole directory. One that is
// refused a descriptor is waited for, as every file of a listing is.
#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <set>
#include <string>
#include <sys/resource.h>
#include <thread>
#include <unistd.h>

#include "charmaps_limits/limits_fixture.h"
#include "support/error_names.h"
#include "support/hang_guard.h"
#include "support/noted_pauses.h"
#include "support/shortage_wait.h"
#include "support/virtual_clock.h"

namespace {

constexpr int charmap_count = 30;
// ".", ".." and a dangling link come with the charmaps, and one more call
// finds the end.
constexpr int end_of_directory_call = charmap_count + 4;

// Plain charmaps CM-<i> declaring CS-<i>, and the listing they give. The
// dangling link is skipped after a stat that fails, which leaves errno set
// for a walk that would take it for a failed read.
struct plain_tree {
    temp_dir root;
    std::string dir = fixture_charmap_dir(root.path());
    std::set<std::string> names;

    plain_tree()
    {
        make_dirs(dir);
        for (int i = 0; i < charmap_count; ++i) {
            std::string name = "CM-" + std::to_string(i);
            std::string code_set = "CS-" + std::to_string(i);
            write_file(dir + "/" + name, charmap_text({"<code_set_name> " + code_set}));
            names.insert({name, code_set});
        }
        std::filesystem::create_symlink(dir + "/nowhere", dir + "/DANGLING");
    }

    std::string listing() const
    {
        std::string text;
        for (const auto& name : names)
            text += name + "\n";
        return text;
    }
};

struct readdir_case {
    const char* what;
    int fail_at;
    int error_number;
};

const readdir_case failing_cases[] = {
    {"first entry", 1, EIO},
    {"after some entries", 10, EIO},
    {"entry that does not fit the record", 10, EOVERFLOW},
    {"in place of the end of the directory", end_of_directory_call, EIO},
};

run_result list_with_failing_readdir(const plain_tree& tree, const std::string& marker, int fail_at,
                                     int error_number)
{
    run_options options;
    options.env = {machine_path,
                   "LOCALE_FIXTURE_ROOT=" + tree.root.path(),
                   std::string("LD_PRELOAD=") + FAILING_CALLS_LIBRARY,
                   "FAIL_CALL=readdir",
                   "FAIL_AT=" + std::to_string(fail_at),
                   "FAIL_ERRNO=" + std::to_string(error_number),
                   "FAIL_MARKER=" + marker};
    return run_program({fixture_binary(), "-m"}, options);
}

TEST(unreadable_charmap_directory, failed_read_is_reported_with_nothing_listed)
{
    adopt_orphans();
    plain_tree tree;
    temp_dir scratch;
    const std::string marker = scratch / "reached";
    for (const readdir_case& c : failing_cases) {
        SCOPED_TRACE(std::string(c.what) + ": call " + std::to_string(c.fail_at) + " failing with "
                     + std::strerror(c.error_number));
        std::filesystem::remove(marker);
        run_result result = list_with_failing_readdir(tree, marker, c.fail_at, c.error_number);
        ASSERT_TRUE(std::filesystem::exists(marker)) << "the failing call was not reached";
        EXPECT_EQ(result.status, 1) << result;
        EXPECT_EQ(result.out, "") << result;
        EXPECT_EQ(result.err, std::string(fixture_binary())
                                  + ": [error] cannot read character map directory `" + tree.dir
                                  + "': " + std::strerror(c.error_number) + "\n")
            << result;
        EXPECT_EQ(orphans_left(), 0) << "processes left behind";
    }
}

TEST(unreadable_charmap_directory, whole_walk_is_not_taken_for_a_failure)
{
    plain_tree tree;
    temp_dir scratch;
    const std::string marker = scratch / "reached";
    run_result result = list_with_failing_readdir(tree, marker, end_of_directory_call + 1, EIO);
    EXPECT_FALSE(std::filesystem::exists(marker)) << "the walk read past the end";
    EXPECT_EQ(result.status, 0) << result;
    EXPECT_EQ(result.out, tree.listing()) << result;
    EXPECT_EQ(result.err, "") << result;
}

std::string unreadable_report(const plain_tree& tree, int error_number)
{
    return std::string(fixture_binary()) + ": [error] cannot read character map directory `"
           + tree.dir + "': " + std::strerror(error_number) + "\n";
}

TEST(refused_charmap_directory, refusal_that_passes_is_waited_out_and_one_that_lasts_reported)
{
    plain_tree tree;
    temp_dir scratch;
    const std::string marker = scratch / "reached";
    for (int error_number : {EAGAIN, EMFILE, ENFILE}) {
        for (long count : {1L, 1'000'000L}) {
            const bool lasting = count > 1;
            SCOPED_TRACE(std::string(lasting ? "lasting " : "passing ")
                         + std::strerror(error_number));
            std::filesystem::remove(marker);
            // The pauses are counted on the shim's virtual clock rather
            // than timed, so that the wait is checked exactly.
            const std::string clock = scratch / "clock";
            std::filesystem::remove(clock);
            run_options options;
            options.env = {machine_path,
                           "LOCALE_FIXTURE_ROOT=" + tree.root.path(),
                           std::string("LD_PRELOAD=") + FAILING_CALLS_LIBRARY,
                           "FAIL_CALL=opendir",
                           "FAIL_PATH=" + tree.dir,
                           "FAIL_AT=1",
                           "FAIL_COUNT=" + std::to_string(count),
                           "FAIL_ERRNO=" + std::to_string(error_number),
                           "FAIL_MARKER=" + marker,
                           "FAIL_CLOCK=" + clock};
            run_result result = run_program({fixture_binary(), "-m"}, options);
            ASSERT_TRUE(std::filesystem::exists(marker)) << "the directory was never opened";
            const virtual_sleep slept = slept_on_virtual_clock(clock);
            if (lasting) {
                EXPECT_EQ(result.status, 1) << result;
                EXPECT_EQ(result.out, "") << result;
                EXPECT_EQ(result.err, unreadable_report(tree, error_number)) << result;
                // Waited for, but no longer than any one file of a listing.
                EXPECT_GT(slept.pauses, 1u) << "the refusal was not waited for";
                EXPECT_LE(slept.slept, shortage_wait::most_per_item) << slept.pauses << " pauses";
            } else {
                EXPECT_EQ(slept.pauses, 1u) << "one refusal, one pause";
                EXPECT_EQ(result.status, 0) << result;
                EXPECT_EQ(result.out, tree.listing()) << result;
                EXPECT_EQ(result.err, "") << result;
            }
        }
    }
}

TEST(refused_charmap_directory, directory_that_is_not_there_is_reported_absent_at_once)
{
    // Every open of the directory is refused, but the directory is not
    // there at all: no wait changes that, and the refusal is not why it
    // cannot be read.
    temp_dir missing;
    temp_dir under_a_file;
    write_file(under_a_file / "usr", "a file where a directory should be\n");
    const struct {
        const char* what;
        const temp_dir& root;
        int absence;
    } roots[] = {{"missing", missing, ENOENT}, {"under a file", under_a_file, ENOTDIR}};
    temp_dir scratch;
    const std::string marker = scratch / "reached";
    const std::string pauses = scratch / "pauses";
    for (const auto& root : roots) {
        for (int error_number : shortage_reasons) {
            SCOPED_TRACE(std::string(root.what) + ", refused with " + error_name(error_number));
            std::filesystem::remove(marker);
            std::filesystem::remove(pauses);
            const std::string dir = fixture_charmap_dir(root.root.path());
            run_result result =
                run_shimmed(root.root.path(), "0",
                            {"FAIL_CALL=opendir", "FAIL_PATH=" + dir, "FAIL_AT=1",
                             "FAIL_COUNT=1000000", "FAIL_ERRNO=" + std::to_string(error_number),
                             "FAIL_MARKER=" + marker, "FAIL_PAUSES=" + pauses});
            ASSERT_TRUE(std::filesystem::exists(marker)) << "the directory was never opened";
            EXPECT_EQ(result.status, 1) << result;
            EXPECT_EQ(result.out, "") << result;
            EXPECT_EQ(result.err, std::string(fixture_binary())
                                      + ": [error] cannot read character map directory `" + dir
                                      + "': " + std::strerror(root.absence) + "\n")
                << result;
            EXPECT_EQ(noted_pauses(pauses), std::vector<long long>{})
                << "an absence was waited for";
        }
    }
}

// The state letter of process pid, from /proc/PID/stat, or 0 once it has
// gone; set to the process's name as well.
char process_state(pid_t pid, std::string& name)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::size_t open = text.find('(');
    const std::size_t close = text.rfind(')');
    if (open == std::string::npos || close == std::string::npos || close + 2 >= text.size())
        return 0;
    name = text.substr(open + 1, close - open - 1);
    return text[close + 2];
}

TEST(refused_charmap_directory, real_descriptor_limit_that_is_raised_is_waited_out)
{
    const char* const prlimit_program = "/usr/bin/prlimit";
    if (access(prlimit_program, X_OK) != 0)
        GTEST_SKIP() << "prlimit is needed";
    plain_tree tree;
    // Standard input closed, its place taken by the program itself: the
    // limit of three leaves no descriptor for the directory.
    hand_down_standard_descriptors_only();
    run_options options;
    options.env = {machine_path, "LOCALE_FIXTURE_ROOT=" + tree.root.path()};
    options.close_stdin = true;
    options.timeout_seconds = static_cast<int>(hang_guard.count());
    const std::vector<std::string> argv{prlimit_program, "--nofile=3:64", "--", fixture_binary(),
                                        "-m"};
    {
        SCOPED_TRACE("limit kept");
        run_result result = run_program(argv, options);
        EXPECT_EQ(result.status, 1) << result;
        EXPECT_EQ(result.out, "") << result;
        EXPECT_EQ(result.err, unreadable_report(tree, EMFILE)) << result;
    }
    // The program pauses only in the waiter's pauses before it has its
    // directory: the shim stops it at its first pause, after the refusal,
    // and the limit is raised under it before it goes on, as another
    // process of the user closing descriptors would make room. Stopped
    // there, the program waits for the raise however the processes are
    // scheduled. The shim is set in the program's own environment, by env
    // after prlimit, so that prlimit does not load it.
    const std::vector<std::string> stopped_argv{prlimit_program,
                                                "--nofile=3:64",
                                                "--",
                                                "/usr/bin/env",
                                                std::string("LD_PRELOAD=") + FAILING_CALLS_LIBRARY,
                                                "FAIL_STOP_AT_PAUSE=1",
                                                fixture_binary(),
                                                "-m"};
    std::atomic<bool> raised{false};
    std::atomic<bool> done{false};
    const pid_t test_process = getpid();
    std::thread raiser([&] {
        while (!done.load()) {
            for (pid_t child : child_processes(test_process)) {
                std::string name;
                if (process_state(child, name) != 'T' || name != "locale_fixture")
                    continue;
                const struct rlimit room = {64, 64};
                if (prlimit(child, RLIMIT_NOFILE, &room, nullptr) == 0)
                    raised.store(true);
                kill(child, SIGCONT);
                return;
            }
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
    });
    run_result result = run_program(stopped_argv, options);
    done.store(true);
    raiser.join();
    ASSERT_TRUE(raised.load()) << "the program never paused" << result;
    EXPECT_EQ(result.status, 0) << result;
    EXPECT_EQ(result.out, tree.listing()) << result;
    EXPECT_EQ(result.err, "") << result;
}

}  // namespace
