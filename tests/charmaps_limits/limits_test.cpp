// SPDX-License-Identifier: MIT
// The charmap listing under the machine's real limits: a process limit
// with room for one child, or none, or one that passes; too few
// descriptors; an address space smaller than one charmap, or than the
// workers' shared area. An optimisation may run fewer decompressors at
// once under a limit, never list fewer names; a limit that leaves no room
// is reported.
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "charmaps_limits/limits_fixture.h"
#include "support/hang_guard.h"
#include "support/shortage_wait.h"
#include "support/virtual_clock.h"

namespace {

const char* const prlimit_program = "/usr/bin/prlimit";
const char* const setpriv_program = "/usr/bin/setpriv";

// The switches of the test build; "" leaves the build's own choice.
struct listing_switches {
    const char* workers;
    const char* window;
};

// The build's own choice, the listing alone with its look-ahead, and
// workers whose windows reach further ahead than their descriptors allow.
const listing_switches switch_cases[] = {{"", ""}, {"0", ""}, {"3", "8"}};

std::string describe(const listing_switches& switches)
{
    return std::string("workers '") + switches.workers + "', window '" + switches.window + "'";
}

std::vector<std::string> listing_env(const limits_tree& tree, const listing_switches& switches)
{
    std::vector<std::string> env{machine_path, "LOCALE_FIXTURE_ROOT=" + tree.root.path()};
    if (*switches.workers != '\0')
        env.push_back(std::string("LOCALE_TEST_CHARMAP_WORKERS=") + switches.workers);
    if (*switches.window != '\0')
        env.push_back(std::string("LOCALE_TEST_CHARMAP_LOOKAHEAD=") + switches.window);
    return env;
}

// Runs `locale -m` on the tree with the limits that prlimit sets, after
// the wrapper words before it (a change of user, say), with the fixture
// binary at `binary`. `preload` is set in the listing's own environment
// alone (by env, after prlimit), so that a preloaded shim is loaded by the
// listing and not spent on the wrappers.
run_result run_limited(const limits_tree& tree, const listing_switches& switches,
                       std::vector<std::string> argv, const std::vector<std::string>& limits,
                       const std::string& binary = fixture_binary(),
                       const std::vector<std::string>& preload = {})
{
    argv.push_back(prlimit_program);
    argv.insert(argv.end(), limits.begin(), limits.end());
    argv.push_back("--");
    if (!preload.empty()) {
        argv.push_back("/usr/bin/env");
        argv.insert(argv.end(), preload.begin(), preload.end());
    }
    argv.insert(argv.end(), {binary, "-m"});
    run_options options;
    options.env = listing_env(tree, switches);
    return run_program(argv, options);
}

// The names a listing gives when no charmap can be read through a
// decompressor: every file name, and the code sets of the plain ones.
std::string listing_without_decompressors(const limits_tree& tree)
{
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(tree.dir)) {
        std::string name = entry.path().filename().string();
        for (const std::string suffix : {".gz", ".bz2"}) {
            if (name.size() > suffix.size()
                && name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0) {
                name.erase(name.size() - suffix.size());
                names.insert(name);
                name.clear();
                break;
            }
        }
        if (!name.empty())
            names.insert({name, "CS-" + name.substr(3)});
    }
    std::string text;
    for (const auto& name : names)
        text += name + "\n";
    return text;
}

// A user id of this process's own, so that tests running side by side
// (here or in another build of the project) never count each other's
// processes against their limits; and one that names no user of the
// machine.
uid_t unused_user_id(unsigned salt)
{
    uid_t id = 1000000 + static_cast<uid_t>(getpid()) * 4 + salt;
    while (getpwuid(id) != nullptr)
        id += 4 * 4194304;
    return id;
}

std::vector<std::string> as_user(uid_t id)
{
    std::string number = std::to_string(id);
    return {setpriv_program, "--reuid=" + number, "--regid=" + number, "--clear-groups"};
}

// As as_user, with the leak checker of a sanitized build left out: it needs
// a process of its own at the exit, which a process limit may not leave at
// that moment, and it is not what these runs test.
std::vector<std::string> as_user_without_leak_check(uid_t id)
{
    std::vector<std::string> argv = as_user(id);
    argv.insert(argv.end(), {"/usr/bin/env", "ASAN_OPTIONS=detect_leaks=0"});
    return argv;
}

// What a listing of the tree may give while a shortage of processes comes
// and goes as other processes run: every name it could read and, for the
// headers it could not, one report of how many were lost and why, with
// status 1. Which headers are lost, if any, depends on how the processes
// happen to be scheduled; that no loss is silent does not.
::testing::AssertionResult loses_nothing_silently(const limits_tree& tree, const run_result& result,
                                                  const std::string& binary)
{
    std::vector<std::string> listed = output_lines(result.out);
    std::set<std::string> seen(listed.begin(), listed.end());
    if (!std::is_sorted(listed.begin(), listed.end()) || seen.size() != listed.size())
        return ::testing::AssertionFailure() << "names out of order or repeated" << result;
    std::size_t lost = 0;
    for (const std::string& name : seen)
        if (tree.expected.count(name) == 0)
            return ::testing::AssertionFailure() << "'" << name << "' listed" << result;
    for (const std::string& name : tree.expected) {
        if (seen.count(name) != 0)
            continue;
        // Only a header that a decompressor was to give can be lost: the
        // file names need no process, nor do the plain charmaps.
        const std::string number = name.substr(3);
        if (name.rfind("CS-", 0) != 0 || seen.count("CM-" + number) == 0
            || std::filesystem::exists(tree.dir + "/CM-" + number))
            return ::testing::AssertionFailure() << "'" << name << "' lost" << result;
        ++lost;
    }
    if (lost == 0) {
        if (result.status != 0 || !result.err.empty())
            return ::testing::AssertionFailure() << "nothing lost, yet" << result;
        return ::testing::AssertionSuccess();
    }
    const std::string what = lost == 1
                                 ? "the header of 1 character map"
                                 : "the headers of " + std::to_string(lost) + " character maps";
    const std::string said = binary + ": cannot read " + what + ": " + std::strerror(EAGAIN) + "\n";
    if (result.status != 1 || result.err != said)
        return ::testing::AssertionFailure()
               << lost << " headers lost, not said as \"" << said << "\"" << result;
    return ::testing::AssertionSuccess();
}

// A process of the user `id` that starts a short-lived child every few
// milliseconds until stopped, as a busy shell of that user would. It is a
// small program of its own, not a copy of this one: a copy of a sanitized
// test process would take far longer to start each child.
class churning_user {
public:
    churning_user(uid_t id, const std::string& count_file)
    {
        // One byte in the count file for every child started.
        static const char script[] =
            "$| = 1; while (1) { my $child = fork(); if (defined $child && $child == 0) {"
            " select(undef, undef, undef, 0.001); POSIX::_exit(0); }"
            " if ($child) { print '.'; waitpid($child, 0); }"
            " select(undef, undef, undef, 0.004); }";
        count_file_ = count_file;
        pid_ = fork();
        if (pid_ > 0)
            setpgid(pid_, pid_);
        if (pid_ != 0)
            return;
        // A group of its own, so that stopping it takes its child as well.
        setpgid(0, 0);
        int count = open(count_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (count < 0 || dup2(count, STDOUT_FILENO) < 0 || setgroups(0, nullptr) != 0
            || setresgid(id, id, id) != 0 || setresuid(id, id, id) != 0)
            _exit(1);
        execl("/usr/bin/perl", "perl", "-MPOSIX", "-e", script, static_cast<char*>(nullptr));
        _exit(1);
    }
    churning_user(const churning_user&) = delete;
    churning_user& operator=(const churning_user&) = delete;
    ~churning_user() { stop(); }

    // Waits until the churner has started its first child, so that the
    // shortage it makes is there from the start of what follows; false
    // when it never does.
    bool wait_until_churning() const
    {
        const auto until = std::chrono::steady_clock::now() + hang_guard;
        std::error_code ignored;
        while (std::filesystem::file_size(count_file_, ignored) == 0 || ignored) {
            if (std::chrono::steady_clock::now() > until || waitpid(pid_, nullptr, WNOHANG) != 0)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return true;
    }

    // Ends the churner and returns how many children it started.
    long stop()
    {
        if (pid_ > 0) {
            kill(-pid_, SIGKILL);
            kill(pid_, SIGKILL);
            // The churner, and its last child, which comes to this process
            // once the churner is gone.
            while (waitpid(-pid_, nullptr, 0) > 0 || errno == EINTR) {}
            pid_ = 0;
        }
        std::error_code ignored;
        return static_cast<long>(std::filesystem::file_size(count_file_, ignored));
    }

private:
    std::string count_file_;
    pid_t pid_;
};

// Whether the user `id` can run the program at path.
bool runs_as(uid_t id, const std::string& path)
{
    std::vector<std::string> argv = as_user(id);
    argv.insert(argv.end(), {"/usr/bin/test", "-x", path});
    return run_program(argv).status == 0;
}

// The file at `path` of the build tree as the user `id` can reach it: from
// the build tree when that user can, else a copy of it in the tree (a build
// tree in a home directory that only its owner may enter, say), named
// `name`. The copy is the same program: it needs nothing of the build tree.
std::string reachable_for(uid_t id, const limits_tree& tree, const std::string& path,
                          const std::string& name)
{
    if (runs_as(id, path))
        return path;
    std::string copy = tree.root / name;
    std::filesystem::copy_file(path, copy, std::filesystem::copy_options::overwrite_existing);
    std::filesystem::permissions(
        copy, std::filesystem::perms::owner_all | std::filesystem::perms::group_read
                  | std::filesystem::perms::group_exec | std::filesystem::perms::others_read
                  | std::filesystem::perms::others_exec);
    return copy;
}

// The fixture binary as the user `id` can run it.
std::string binary_for(uid_t id, const limits_tree& tree)
{
    return reachable_for(id, tree, fixture_binary(), "locale_fixture");
}

// Whether a run as another user can be had: the process limit counts every
// process of the real user, so only a dedicated user makes it meaningful,
// and only root can switch to one.
bool can_switch_user(std::string& why_not)
{
    if (geteuid() != 0) {
        why_not = "only root can run the listing as a user of its own, and the process limit of "
                  "this user counts every process it has";
        return false;
    }
    if (access(setpriv_program, X_OK) != 0 || access(prlimit_program, X_OK) != 0) {
        why_not = "setpriv and prlimit are needed";
        return false;
    }
    return true;
}

TEST(charmap_limits, room_for_one_child_lists_every_name)
{
    std::string why_not;
    if (!can_switch_user(why_not))
        GTEST_SKIP() << why_not;
    adopt_orphans();
    limits_tree tree(2000);
    tree.open_to_all();
    uid_t user = unused_user_id(0);
    std::string binary = binary_for(user, tree);
    ASSERT_TRUE(runs_as(user, tree.dir)) << "another user cannot reach " << tree.dir;
    for (const listing_switches& switches : {listing_switches{"", ""}, listing_switches{"0", ""}}) {
        SCOPED_TRACE(describe(switches));
        // The listing itself and one child; its workers count too.
        run_result result = run_limited(tree, switches, as_user(user), {"--nproc=2"}, binary);
        EXPECT_EQ(result.status, 0) << result;
        EXPECT_TRUE(result.out == tree.listing()) << "names lost" << result;
        EXPECT_EQ(result.err, "") << result;
        EXPECT_EQ(orphans_left(), 0);
    }
}

TEST(charmap_limits, room_for_no_child_reports_the_headers_it_could_not_read_after_a_bounded_wait)
{
    std::string why_not;
    if (!can_switch_user(why_not))
        GTEST_SKIP() << why_not;
    // The limit is real and lasts: with no room for even one decompressor,
    // the compressed forms cannot be had. Everything else is listed, the
    // loss is said once, and the waiting is bounded for the whole listing,
    // not paid again for each of the thousands of charmaps. Where the shim
    // can be loaded, the listing's pauses are counted on its virtual clock
    // rather than timed, so that the bound is checked exactly, however
    // loaded the machine.
    limits_tree tree(3000);
    tree.open_to_all();
    uid_t user = unused_user_id(1);
    std::string binary = binary_for(user, tree);
    ASSERT_TRUE(runs_as(user, tree.dir)) << "another user cannot reach " << tree.dir;
    std::vector<std::string> wrapper = as_user_without_leak_check(user);
    std::vector<std::string> preload;
#ifdef FAILING_CALLS_LIBRARY
    const std::string clock = tree.root / "clock";
    write_file(clock, "");
    std::filesystem::permissions(clock, std::filesystem::perms::all
                                            & ~(std::filesystem::perms::owner_exec
                                                | std::filesystem::perms::group_exec
                                                | std::filesystem::perms::others_exec));
    preload = {"LD_PRELOAD=" + reachable_for(user, tree, FAILING_CALLS_LIBRARY, "failing_calls.so"),
               "FAIL_CLOCK=" + clock};
#endif
    run_result result = run_limited(tree, {"", ""}, wrapper, {"--nproc=1"}, binary, preload);
    EXPECT_EQ(result.status, 1) << result;
    EXPECT_EQ(result.out, listing_without_decompressors(tree));
    EXPECT_EQ(result.err, binary + ": cannot read the headers of "
                              + std::to_string(tree.compressed_count())
                              + " character maps: " + std::strerror(EAGAIN) + "\n")
        << result;
#ifdef FAILING_CALLS_LIBRARY
    const virtual_sleep slept = slept_on_virtual_clock(clock);
    EXPECT_GT(slept.pauses, 0u) << "the refusals were not waited for";
    EXPECT_LE(slept.slept, shortage_wait::listing_budget) << slept.pauses << " pauses";
#endif
}

TEST(charmap_limits, passing_shortage_of_processes_loses_no_name_silently)
{
    std::string why_not;
    if (!can_switch_user(why_not))
        GTEST_SKIP() << why_not;
    adopt_orphans();
    limits_tree tree(600);
    tree.open_to_all();
    uid_t user = unused_user_id(2);
    std::string binary = binary_for(user, tree);
    ASSERT_TRUE(runs_as(user, tree.dir)) << "another user cannot reach " << tree.dir;
    // Room for the listing, the churner and one child: whenever the churner
    // has a child of its own, the listing is refused one, for a moment.
    // How long those moments last is the scheduler's to say: on a loaded
    // machine a refusal may outlast the listing's wait, and what is lost
    // then must be said. That a refusal which passes costs no name is
    // shown exactly by the refusals the shim injects.
    churning_user churner(user, tree.root / "churned");
    ASSERT_TRUE(churner.wait_until_churning()) << "the churner never started a child";
    std::vector<std::string> wrapper = as_user_without_leak_check(user);
    for (const listing_switches& switches : {listing_switches{"", ""}, listing_switches{"0", ""}}) {
        SCOPED_TRACE(describe(switches));
        run_result result = run_limited(tree, switches, wrapper, {"--nproc=3"}, binary);
        EXPECT_TRUE(loses_nothing_silently(tree, result, binary));
    }
    churner.stop();
    EXPECT_EQ(orphans_left(), 0);
}

TEST(charmap_limits, ten_descriptors_list_every_name)
{
    adopt_orphans();
    limits_tree tree(2000);
    for (const listing_switches& switches : switch_cases) {
        SCOPED_TRACE(describe(switches));
        run_result result = run_limited(tree, switches, {}, {"--nofile=10"});
        EXPECT_EQ(result.status, 0) << result;
        EXPECT_TRUE(result.out == tree.listing()) << "names lost" << result;
        EXPECT_EQ(result.err, "") << result;
        EXPECT_EQ(orphans_left(), 0);
    }
}

TEST(charmap_limits, five_descriptors_list_every_header)
{
    // Standard input, output and error, and the pipe of one compressed
    // charmap: its decompressor opens the archive itself.
    hand_down_standard_descriptors_only();
    adopt_orphans();
    limits_tree tree(300);
    for (const listing_switches& switches : switch_cases) {
        SCOPED_TRACE(describe(switches));
        run_result result = run_limited(tree, switches, {}, {"--nofile=5"});
        EXPECT_EQ(result.status, 0) << result;
        EXPECT_TRUE(result.out == tree.listing()) << "names lost" << result;
        EXPECT_EQ(result.err, "") << result;
        EXPECT_EQ(orphans_left(), 0);
    }
}

TEST(charmap_limits, too_few_descriptors_for_one_pipe_are_reported)
{
    // Standard input, output and error, and one more: a plain charmap
    // fits, the pipe of a compressed one does not, even one at a time.
    hand_down_standard_descriptors_only();
    limits_tree tree(300);
    for (const listing_switches& switches : switch_cases) {
        SCOPED_TRACE(describe(switches));
        run_result result = run_limited(tree, switches, {}, {"--nofile=4"});
        EXPECT_EQ(result.status, 1) << result;
        EXPECT_EQ(result.out, listing_without_decompressors(tree));
        EXPECT_EQ(result.err, std::string(fixture_binary()) + ": cannot read the headers of "
                                  + std::to_string(tree.compressed_count())
                                  + " character maps: " + std::strerror(EMFILE) + "\n")
            << result;
    }
}

TEST(charmap_limits, address_space_the_listing_alone_fits_in_gives_the_same_listing_to_workers)
{
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "a sanitized program cannot start in a small address space";
#endif
    // The workers' shared area grows with the directory and with their
    // number; where it cannot be had, fewer workers, or none, read the same
    // charmaps. The most workers the test build allows make the area far
    // larger than the listing alone needs.
    limits_tree tree(3000);
    auto run_with = [&](const char* workers, long kib) {
        return run_limited(tree, {workers, ""}, {}, {"--as=" + std::to_string(kib * 1024)});
    };
    // The smallest address space, to 16 KiB, in which the listing alone
    // lists everything.
    long low = 1024, high = 65536;
    ASSERT_TRUE(run_with("0", high).out == tree.listing()) << "not even in " << high << " KiB";
    while (high - low > 16) {
        long middle = (low + high) / 2;
        (run_with("0", middle).out == tree.listing() ? high : low) = middle;
    }
    for (long kib : {high, high + 64, high + 256}) {
        SCOPED_TRACE(std::to_string(kib) + " KiB");
        run_result result = run_with("64", kib);
        EXPECT_EQ(result.status, 0) << result;
        EXPECT_TRUE(result.out == tree.listing()) << "names lost" << result;
        EXPECT_EQ(result.err, "") << result;
    }
}

TEST(charmap_limits, plain_charmap_larger_than_the_address_space_is_read)
{
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "a sanitized program cannot start in a small address space";
#endif
    temp_dir root;
    std::string dir = fixture_charmap_dir(root.path());
    // Plain charmaps are read, never mapped, so a file larger than the
    // whole address space costs no more than its header; nothing that
    // comes before the scan may pass for a failure of it, which here first
    // meets a comment line that matches neither header format.
    std::string head = "% a remark before the names\n<code_set_name> HUGE-SET\nCHARMAP\n";
    write_file(dir + "/HUGE", head);
    ASSERT_EQ(truncate((dir + "/HUGE").c_str(), 108 * 1000 * 1000), 0);
    write_file(dir + "/SMALL", "<code_set_name> SMALL-SET\nCHARMAP\n");
    for (const char* workers : {"0", "2"}) {
        run_options options;
        options.env = {machine_path, "LOCALE_FIXTURE_ROOT=" + root.path(),
                       std::string("LOCALE_TEST_CHARMAP_WORKERS=") + workers};
        run_result result = run_program(
            {prlimit_program, "--as=" + std::to_string(60000 * 1024), "--", fixture_binary(), "-m"},
            options);
        EXPECT_EQ(result.status, 0) << workers << result;
        EXPECT_EQ(result.out, "HUGE\nHUGE-SET\nSMALL\nSMALL-SET\n") << workers;
        EXPECT_EQ(result.err, "") << workers << result;
    }
}

}  // namespace
