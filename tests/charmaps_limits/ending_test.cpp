// SPDX-License-Identifier: MIT
// A listing that is killed while it reads, by its own pid alone, as a
// supervisor or a timeout would end it: nothing that it started may go on
// running, however many workers and decompressors it had.
#include <cerrno>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "charmaps_limits/limits_fixture.h"

namespace {

using namespace std::chrono_literals;

// Waits up to `limit` for `done` to hold, looking every few milliseconds.
template <typename condition> bool wait_for(condition done, std::chrono::milliseconds limit)
{
    auto until = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() > until)
            return false;
        std::this_thread::sleep_for(5ms);
    }
    return true;
}

// Reaps what of the group has ended and come to this process; true when no
// process of the group is left, running or unreaped.
bool group_gone(pid_t group)
{
    while (waitpid(-group, nullptr, WNOHANG) > 0) {}
    return kill(-group, 0) != 0 && errno == ESRCH;
}

std::size_t files_in(const std::string& dir)
{
    std::size_t count = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(dir))
        ++count;
    return count;
}

struct ending_case {
    const char* workers;
    int signal;
};

class killed_listing : public ::testing::TestWithParam<ending_case> {
protected:
    static void SetUpTestSuite() { adopt_orphans(); }
};

TEST_P(killed_listing, leaves_no_process_running)
{
    temp_dir root;
    std::string dir = fixture_charmap_dir(root.path());
    make_dirs(dir);
    for (int i = 0; i < 20; ++i)
        write_file(dir + "/CM-" + std::to_string(i) + ".gz", "not read by this gzip\n");
    // A decompressor that never ends: it writes comment lines forever, so
    // that every scan goes on until the listing is killed. It notes that
    // it started.
    std::string programs = root / "bin";
    std::string started = root / "started";
    make_dirs(programs);
    make_dirs(started);
    write_file(programs + "/gzip",
               "#!/bin/sh\n: > \"" + started + "/$$\"\nexec /usr/bin/yes '% filler'\n");
    std::filesystem::permissions(programs + "/gzip", std::filesystem::perms::owner_all);

    std::vector<std::string> env{"PATH=" + programs + ":/usr/bin:/bin",
                                 "LOCALE_FIXTURE_ROOT=" + root.path()};
    if (*GetParam().workers != '\0')
        env.push_back(std::string("LOCALE_TEST_CHARMAP_WORKERS=") + GetParam().workers);
    std::vector<char*> env_pointers;
    for (std::string& variable : env)
        env_pointers.push_back(variable.data());
    env_pointers.push_back(nullptr);
    std::string binary = fixture_binary();
    std::string mode = "-m";
    char* argv[] = {binary.data(), mode.data(), nullptr};

    // The listing leads a process group of its own, so that whatever it
    // starts can be found afterwards, however it was reparented.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setpgroup(&attributes, 0);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t listing;
    int failed = posix_spawn(&listing, argv[0], &actions, &attributes, argv, env_pointers.data());
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    ASSERT_EQ(failed, 0);

    EXPECT_TRUE(wait_for([&] { return files_in(started) > 0; }, 10s)) << "no decompressor ran";
    std::this_thread::sleep_for(100ms);
    kill(listing, GetParam().signal);
    int status;
    ASSERT_EQ(waitpid(listing, &status, 0), listing);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == GetParam().signal) << status;
    EXPECT_TRUE(wait_for([&] { return group_gone(listing); }, 5s))
        << "processes of the listing still run after it was killed";

    // Whatever the outcome, nothing of this run is left for the next test.
    kill(-listing, SIGKILL);
    wait_for([&] { return group_gone(listing); }, 5s);
}

std::string case_name(const ::testing::TestParamInfo<ending_case>& info)
{
    std::string workers = *info.param.workers == '\0' ? "default" : info.param.workers;
    return "workers_" + workers + "_" + (info.param.signal == SIGKILL ? "SIGKILL" : "SIGTERM");
}

INSTANTIATE_TEST_SUITE_P(charmap_limits, killed_listing,
                         ::testing::Values(ending_case{"0", SIGTERM}, ending_case{"3", SIGTERM},
                                           ending_case{"3", SIGKILL}, ending_case{"", SIGTERM}),
                         case_name);

}  // namespace
