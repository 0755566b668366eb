// SPDX-License-Identifier: MIT
// A plain charmap cut short while the listing is reading it: the listing
// reads less of it, and never dies of it.
#include <atomic>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <stop_token>
#include <string>
#include <sys/types.h>
#include <thread>
#include <unistd.h>

#include "support/charmap_tree.h"
#include "support/run_program.h"
#include "support/temp_dir.h"

namespace {

// The header is followed by this much commentary, so that its scan lasts
// long enough for the file to be caught open.
constexpr std::size_t commentary_bytes = 64 << 20;

// Where `pid`'s descriptor `fd` stands in its file, or -1 when the
// descriptor is gone.
long long file_position(pid_t pid, const std::string& fd)
{
    std::ifstream info("/proc/" + std::to_string(pid) + "/fdinfo/" + fd);
    std::string field;
    long long position;
    while (info >> field >> position) {
        if (field == "pos:")
            return position;
    }
    return -1;
}

// Whether `pid` holds `path` open and has read from it.
bool reading(pid_t pid, const std::string& path)
{
    std::vector<int> fds;
    try {
        fds = open_descriptors(std::to_string(pid));
    } catch (const std::exception&) {
        return false;  // it has ended
    }
    for (int fd : fds) {
        std::string link = "/proc/" + std::to_string(pid) + "/fd/" + std::to_string(fd);
        char target[4096];
        ssize_t length = readlink(link.c_str(), target, sizeof target);
        if (length == static_cast<ssize_t>(path.size())
            && path.compare(0, path.size(), target, length) == 0
            && file_position(pid, std::to_string(fd)) > 0)
            return true;
    }
    return false;
}

// Waits until `pid` has stopped; false when it ended first. A stop signal
// is only sent by kill: the process may run on for a moment.
bool wait_stopped(pid_t pid)
{
    for (;;) {
        std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
        std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
        std::size_t after_name = text.rfind(") ");
        if (after_name == std::string::npos || after_name + 2 >= text.size())
            return false;
        char state = text[after_name + 2];
        if (state == 'T')
            return true;
        if (state == 'Z' || state == 'X')
            return false;
        std::this_thread::yield();
    }
}

// Watches the children of this process for one that has begun to read
// `path`; stops it there, cuts the file to nothing, and lets it go on.
class shrink_when_read {
public:
    explicit shrink_when_read(const std::string& path)
        : path_(std::filesystem::canonical(path)),
          thread_([this](std::stop_token stop) { watch(stop); })
    {
    }

    // Whether the file was cut while a child had it open.
    bool shrunk()
    {
        thread_.request_stop();
        thread_.join();
        return shrunk_;
    }

private:
    void watch(std::stop_token stop)
    {
        while (!stop.stop_requested()) {
            for (pid_t child : child_processes(getpid())) {
                if (!reading(child, path_))
                    continue;
                // Stopped, the child cannot finish the file between the
                // look and the cut.
                kill(child, SIGSTOP);
                bool still_open = wait_stopped(child) && reading(child, path_);
                if (still_open && truncate(path_.c_str(), 0) == 0)
                    shrunk_ = true;
                kill(child, SIGCONT);
                return;
            }
        }
    }

    // As the descriptor links name it, with any link in the temporary
    // directory's path resolved.
    std::string path_;
    std::atomic<bool> shrunk_ = false;
    std::jthread thread_;
};

TEST(shrinking_charmap, plain_charmap_cut_while_read_is_read_in_part)
{
    temp_dir root;
    std::string dir = fixture_charmap_dir(root.path());
    make_dirs(dir);
    const std::string path = dir + "/SHRINKING";
    std::string line = "% " + std::string(77, 'x') + "\n";
    std::string text = "<code_set_name> SHRINKING-SET\n";
    text.reserve(commentary_bytes + 100);
    while (text.size() < commentary_bytes)
        text += line;
    text += charmap_text({});
    write_file(path, text);

    // A race lost to a busy machine (the listing through before the file
    // was caught open) proves nothing either way, so it is run again.
    for (int attempt = 0; attempt < 5; ++attempt) {
        shrink_when_read shrinker(path);
        // With no workers the listing reads the file itself.
        run_result result = run_fixture(root.path(), {"-m"},
                                        {"PATH=/usr/bin:/bin", "LOCALE_TEST_CHARMAP_WORKERS=0"});
        if (!shrinker.shrunk()) {
            write_file(path, text);
            continue;
        }
        // The header line came with the first read, before the cut.
        EXPECT_EQ(result.signal, 0) << result;
        EXPECT_EQ(result.status, 0) << result;
        EXPECT_EQ(result.out, "SHRINKING\nSHRINKING-SET\n") << result;
        EXPECT_EQ(result.err, "") << result;
        return;
    }
    FAIL() << "the listing was never caught with the charmap open";
}

}  // namespace
