// SPDX-License-Identifier: MIT
// Times commands against each other: runs them in alternation, `runs`
// rounds, each with standard output sent to /dev/null, and prints the median
// wall time of each in microseconds, one per line, in argument order.
// Usage: time_commands RUNS 'cmd one' 'cmd two' ...   (split on blanks)
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <spawn.h>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <vector>

extern char** environ;

static double run_once(const std::vector<std::string>& words)
{
    std::vector<char*> argv;
    for (const auto& w : words)
        argv.push_back(const_cast<char*>(w.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    auto start = std::chrono::steady_clock::now();
    pid_t pid;
    if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) {
        std::perror(argv[0]);
        std::exit(1);
    }
    int status;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {}
    auto end = std::chrono::steady_clock::now();
    posix_spawn_file_actions_destroy(&actions);
    return std::chrono::duration<double, std::micro>(end - start).count();
}

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s RUNS COMMAND...\n", argv[0]);
        return 2;
    }
    int runs = std::atoi(argv[1]);
    std::vector<std::vector<std::string>> commands;
    for (int i = 2; i < argc; ++i) {
        std::istringstream words(argv[i]);
        std::vector<std::string> command;
        for (std::string w; words >> w;)
            command.push_back(w);
        commands.push_back(command);
    }
    std::vector<std::vector<double>> times(commands.size());
    for (auto& command : commands)
        run_once(command);  // warm the page cache
    for (int r = 0; r < runs; ++r)
        for (std::size_t c = 0; c < commands.size(); ++c)
            times[c].push_back(run_once(commands[c]));
    for (auto& t : times) {
        std::sort(t.begin(), t.end());
        std::printf("%.1f\n", t[t.size() / 2]);
    }
    return 0;
}
