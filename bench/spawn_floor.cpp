// SPDX-License-Identifier: MIT
// The floor under "locale -m": starts a program once per regular file of a
// directory, one after the other, waiting for each, with nothing else done.
// The charmap benchmark times it beside the listing.
//
//   spawn_floor DIR [--stdin FILE | --each] PROGRAM [ARG...]
//
// Each child's standard output is /dev/null; its standard input is
// /dev/null, FILE (--stdin), or the directory entry itself (--each).
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <spawn.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

static bool is_regular(const std::string& path, const dirent* entry)
{
    if (entry->d_type != DT_UNKNOWN && entry->d_type != DT_LNK)
        return entry->d_type == DT_REG;
    struct stat status;
    return stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode);
}

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s DIR [--stdin FILE | --each] PROGRAM [ARG...]\n", argv[0]);
        return 2;
    }
    const char* directory = argv[1];
    int first = 2;
    const char* stdin_file = "/dev/null";
    bool each = false;
    if (std::strcmp(argv[first], "--stdin") == 0 && argc > first + 2) {
        stdin_file = argv[first + 1];
        first += 2;
    } else if (std::strcmp(argv[first], "--each") == 0 && argc > first + 1) {
        each = true;
        first += 1;
    }
    DIR* stream = opendir(directory);
    if (stream == nullptr) {
        std::perror(directory);
        return 1;
    }
    int count = 0;
    while (const dirent* entry = readdir(stream)) {
        if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0)
            continue;
        std::string path = std::string(directory) + "/" + entry->d_name;
        if (!is_regular(path, entry))
            continue;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 0, each ? path.c_str() : stdin_file, O_RDONLY,
                                         0);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        pid_t pid;
        int rc = posix_spawnp(&pid, argv[first], &actions, nullptr, argv + first, environ);
        posix_spawn_file_actions_destroy(&actions);
        if (rc != 0) {
            std::fprintf(stderr, "%s: cannot start %s: %s\n", argv[0], argv[first],
                         std::strerror(rc));
            return 1;
        }
        int status;
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {}
        ++count;
    }
    closedir(stream);
    return count > 0 ? 0 : 1;
}
