// SPDX-License-Identifier: MIT
// Charmap trees for runs of the listing at the machine's limits, and the
// checks that such a run left nothing behind.
#pragma once

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <fcntl.h>
#include <filesystem>
#include <mutex>
#include <set>
#include <string>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <thread>
#include <vector>

#include "charmaps/shared_cell.h"
#include "support/charmap_tree.h"
#include "support/run_program.h"
#include "support/temp_dir.h"

inline const std::string machine_path = "PATH=/usr/bin:/bin";

#ifdef FAILING_CALLS_LIBRARY
// Runs the listing on the tree under root with the failing-calls shim
// preloaded and set by `settings` (FAIL_... variables), with `workers`
// worker processes and the given PATH setting.
inline run_result run_shimmed(const std::string& root, const char* workers,
                              const std::vector<std::string>& settings,
                              const std::string& path = machine_path)
{
    run_options options;
    options.env = {path, "LOCALE_FIXTURE_ROOT=" + root,
                   std::string("LOCALE_TEST_CHARMAP_WORKERS=") + workers,
                   std::string("LD_PRELOAD=") + FAILING_CALLS_LIBRARY};
    options.env.insert(options.env.end(), settings.begin(), settings.end());
    return run_program({fixture_binary(), "-m"}, options);
}
#endif

// Whether a listing asked for this many workers (LOCALE_TEST_CHARMAP_WORKERS)
// starts any: none where the target's atomics cannot be shared, which
// leaves every charmap to the listing alone.
inline bool starts_workers(const std::string& workers)
{
    return charmap_workers_share_cells && workers != "0";
}

// `count` charmaps CM-<i>, each declaring the code set CS-<i>: a few plain,
// every tenth through bzip2, the rest through gzip, and every `large_every`
// one with more text than a pipe holds, so that its decompressor is still
// writing when the header has been read.
struct limits_tree {
    temp_dir root;
    std::string dir = fixture_charmap_dir(root.path());
    std::set<std::string> expected;

    explicit limits_tree(int count, int large_every = 50)
    {
        make_dirs(dir);
        std::vector<std::string> gz, bz2;
        for (int i = 0; i < count; ++i) {
            std::string name = "CM-" + std::to_string(i);
            std::string code_set = "CS-" + std::to_string(i);
            std::size_t table = i % large_every == 0 ? 4000 : 4;
            write_file(dir + "/" + name, charmap_text({"<code_set_name> " + code_set}, table));
            if (i % 10 == 1)
                bz2.push_back(dir + "/" + name);
            else if (i % 97 != 5)
                gz.push_back(dir + "/" + name);
            expected.insert({name, code_set});
        }
        compress_files(gz, "gzip");
        compress_files(bz2, "bzip2");
    }

    // How many of the charmaps are stored compressed only.
    std::size_t compressed_count() const
    {
        std::size_t count = 0;
        for (const auto& entry : std::filesystem::directory_iterator(dir)) {
            std::string name = entry.path().filename().string();
            count += name.ends_with(".gz") || name.ends_with(".bz2") ? 1 : 0;
        }
        return count;
    }

    // The listing the tree must give: names in byte order, one a line.
    std::string listing() const
    {
        std::string text;
        for (const auto& name : expected)
            text += name + "\n";
        return text;
    }

    // Lets any user read the tree, for runs under another user's id.
    void open_to_all() const
    {
        namespace fs = std::filesystem;
        const auto readable = fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec
                              | fs::perms::others_read | fs::perms::others_exec;
        fs::permissions(root.path(), readable);
        for (const auto& entry : fs::recursive_directory_iterator(root.path()))
            fs::permissions(entry.path(), entry.is_directory() ? readable
                                                               : readable
                                                                     & ~(fs::perms::owner_exec
                                                                         | fs::perms::group_exec
                                                                         | fs::perms::others_exec));
    }
};

// Makes this test process the reaper of whatever its children leave
// behind, so that a listing's orphans come to it.
inline void adopt_orphans() { prctl(PR_SET_CHILD_SUBREAPER, 1); }

// How many processes a finished run left behind (running or ended), reaping
// the ended ones; 0 when it left none.
inline int orphans_left()
{
    int left = 0;
    for (;;) {
        int status;
        pid_t pid = waitpid(-1, &status, WNOHANG);
        if (pid > 0) {
            ++left;
            continue;
        }
        if (pid == 0)
            ++left;  // one still running
        return left;
    }
}

// Makes run() while a rescuer stands by: should it not have returned after
// `patience`, the rescuer calls rescue() every few milliseconds until it
// does, so that a run that would block for good (waiting for a child that
// never ends, say) ends all the same and the test can say so. `rescued`
// tells whether the rescuer had to act.
template <typename Run, typename Rescue>
run_result run_with_rescue(Run run, std::chrono::milliseconds patience, Rescue rescue,
                           bool& rescued)
{
    std::mutex mutex;
    std::condition_variable finished;
    bool done = false;
    rescued = false;
    std::thread rescuer([&] {
        std::unique_lock lock(mutex);
        if (finished.wait_for(lock, patience, [&] { return done; }))
            return;
        rescued = true;
        while (!done) {
            lock.unlock();
            rescue();
            lock.lock();
            finished.wait_for(lock, std::chrono::milliseconds(20), [&] { return done; });
        }
    });
    auto stop_rescuer = [&] {
        {
            std::lock_guard guard(mutex);
            done = true;
        }
        finished.notify_all();
        rescuer.join();
    };
    try {
        run_result result = run();
        stop_rescuer();
        return result;
    } catch (...) {
        stop_rescuer();
        throw;
    }
}
