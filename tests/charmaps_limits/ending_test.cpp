// SPDX-License-Identifier: MIT
// A listing that is ended while it reads: killed by its own pid alone, as
// a supervisor or a timeout would end it, while its decompressors write;
// or interrupted, as Ctrl-C does, by a signal to its whole process group,
// while they block without writing. Nothing that it started may go on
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
#include "support/hang_guard.h"

namespace {

using namespace std::chrono_literals;

// Waits for `done` to hold, looking every few milliseconds; false when it
// still does not after the hang guard. What it waits for follows at once
// (a process starts, or ends once it was killed), however slowly.
template <typename condition> bool wait_for(condition done)
{
    const std::chrono::milliseconds limit = hang_guard;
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

// The pids that the decompressors noted in dir.
std::vector<pid_t> noted_pids(const std::string& dir)
{
    std::vector<pid_t> pids;
    for (const auto& entry : std::filesystem::directory_iterator(dir))
        pids.push_back(static_cast<pid_t>(std::stol(entry.path().filename().string())));
    return pids;
}

// Reaps those of the processes that have ended and come to this process;
// true when none of them is left, running or unreaped, whatever group it
// may have moved to.
bool processes_gone(const std::vector<pid_t>& pids)
{
    bool gone = true;
    for (pid_t pid : pids) {
        waitpid(pid, nullptr, WNOHANG);
        gone = gone && kill(pid, 0) != 0 && errno == ESRCH;
    }
    return gone;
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

std::string signal_name(int signal);

void PrintTo(const ending_case& c, std::ostream* out)
{
    *out << signal_name(c.signal) << " with workers '" << c.workers << "'";
}

class killed_listing : public ::testing::TestWithParam<ending_case> {
protected:
    static void SetUpTestSuite() { adopt_orphans(); }
};

// Starts the listing on the charmaps under root, with PATH searched first
// in `programs`, as the leader of a process group of its own, so that
// whatever it starts can be found afterwards, however it was reparented.
pid_t start_listing(const std::string& root, const std::string& programs, const char* workers)
{
    std::vector<std::string> env{"PATH=" + programs + ":/usr/bin:/bin",
                                 "LOCALE_FIXTURE_ROOT=" + root};
    if (*workers != '\0')
        env.push_back(std::string("LOCALE_TEST_CHARMAP_WORKERS=") + workers);
    std::vector<char*> env_pointers;
    for (std::string& variable : env)
        env_pointers.push_back(variable.data());
    env_pointers.push_back(nullptr);
    std::string binary = fixture_binary();
    std::string mode = "-m";
    char* argv[] = {binary.data(), mode.data(), nullptr};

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
    return failed == 0 ? listing : -1;
}

// A directory of charmaps for a gzip of the test's own, which notes its
// pid in root/started when it starts and then runs `behaviour`.
struct decompressor_tree {
    temp_dir root;
    std::string programs = root / "bin";
    std::string started = root / "started";

    explicit decompressor_tree(const std::string& behaviour)
    {
        std::string dir = fixture_charmap_dir(root.path());
        make_dirs(dir);
        for (int i = 0; i < 20; ++i)
            write_file(dir + "/CM-" + std::to_string(i) + ".gz", "not read by this gzip\n");
        make_dirs(programs);
        make_dirs(started);
        write_file(programs + "/gzip",
                   "#!/bin/sh\n: > \"" + started + "/$$\"\n" + behaviour + "\n");
        std::filesystem::permissions(programs + "/gzip", std::filesystem::perms::owner_all);
    }
};

// Ends the listing's group with `signal`, to the listing alone or to the
// whole group, once a decompressor has started, and checks that nothing of
// the group is left afterwards.
void end_listing_and_check_the_group(const decompressor_tree& tree, const char* workers, int signal,
                                     bool to_group)
{
    pid_t listing = start_listing(tree.root.path(), tree.programs, workers);
    ASSERT_GT(listing, 0);
    EXPECT_TRUE(wait_for([&] { return files_in(tree.started) > 0; })) << "no decompressor ran";
    std::this_thread::sleep_for(100ms);
    kill(to_group ? -listing : listing, signal);
    int status;
    pid_t reaped;
    while ((reaped = waitpid(listing, &status, 0)) < 0 && errno == EINTR) {}
    ASSERT_EQ(reaped, listing);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal) << status;
    EXPECT_TRUE(wait_for([&] { return group_gone(listing); }))
        << "processes of the listing still run after it was ended";
    std::vector<pid_t> decompressors = noted_pids(tree.started);
    EXPECT_TRUE(wait_for([&] { return processes_gone(decompressors); }))
        << "decompressors still run after the listing was ended";

    // Whatever the outcome, nothing of this run is left for the next test.
    kill(-listing, SIGKILL);
    for (pid_t pid : noted_pids(tree.started))
        kill(pid, SIGKILL);
    wait_for([&] { return group_gone(listing); });
    wait_for([&] { return processes_gone(noted_pids(tree.started)); });
}

TEST_P(killed_listing, leaves_no_process_running)
{
    // A decompressor that never ends: it writes comment lines forever, so
    // that every scan goes on until the listing is killed.
    decompressor_tree tree("exec /usr/bin/yes '% filler'");
    end_listing_and_check_the_group(tree, GetParam().workers, GetParam().signal, false);
}

// A listing interrupted from the terminal, whose signal reaches the whole
// process group, while its decompressors block without writing (a hung
// network file, say): they are not waiting for a write that would end
// them, but the signal reaches them too.
class interrupted_listing : public ::testing::TestWithParam<ending_case> {
protected:
    static void SetUpTestSuite() { adopt_orphans(); }
};

TEST_P(interrupted_listing, with_blocked_decompressors_leaves_no_process_of_the_group)
{
    // Longer than the hang guard, so that one the signal missed is still
    // running when it is looked for.
    decompressor_tree tree("exec /bin/sleep 3600");
    end_listing_and_check_the_group(tree, GetParam().workers, GetParam().signal, true);
}

std::string signal_name(int signal)
{
    switch (signal) {
    case SIGKILL: return "SIGKILL";
    case SIGINT: return "SIGINT";
    default: return "SIGTERM";
    }
}

std::string case_name(const ::testing::TestParamInfo<ending_case>& info)
{
    std::string workers = *info.param.workers == '\0' ? "default" : info.param.workers;
    return "workers_" + workers + "_" + signal_name(info.param.signal);
}

INSTANTIATE_TEST_SUITE_P(charmap_limits, killed_listing,
                         ::testing::Values(ending_case{"0", SIGTERM}, ending_case{"3", SIGTERM},
                                           ending_case{"3", SIGKILL}, ending_case{"", SIGTERM}),
                         case_name);

INSTANTIATE_TEST_SUITE_P(charmap_limits, interrupted_listing,
                         ::testing::Values(ending_case{"0", SIGINT}, ending_case{"3", SIGINT},
                                           ending_case{"", SIGINT}, ending_case{"3", SIGTERM}),
                         case_name);

}  // namespace
