// SPDX-License-Identifier: MIT
// Every environment value, written as an assignment by the report, must
// evaluate in a POSIX shell to exactly the bytes it came from: quoted always,
// unquoted whenever the value has no newline (a backslash-newline outside
// quotes is a line continuation, which the shell removes).
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

#include "front/environment_report.h"

extern char** environ;

static std::string assignment(const std::string& value, bool quoted)
{
    char* buffer = nullptr;
    size_t size = 0;
    FILE* stream = open_memstream(&buffer, &size);
    write_env_assignment(stream, "X", value.c_str(), quoted);
    fclose(stream);
    std::string text(buffer, size);
    free(buffer);
    return text;
}

// Runs the assignment through /bin/sh and returns what X then holds.
static std::string evaluated(const std::string& text)
{
    int out[2];
    if (pipe(out) != 0)
        abort();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    const char* argv[] = {"sh", "-c",         "eval \"$1\"; printf '%s' \"$X\"",
                          "sh", text.c_str(), nullptr};
    pid_t pid;
    char* empty_env[] = {nullptr};
    if (posix_spawn(&pid, "/bin/sh", &actions, nullptr, const_cast<char**>(argv), empty_env) != 0)
        abort();
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    // libFuzzer's timeout alarm interrupts whatever call is waiting when it
    // comes: a read cut short by it is not the end of the shell's output, and
    // closing the pipe then would kill the shell with SIGPIPE.
    std::string result;
    char chunk[4096];
    for (;;) {
        ssize_t n = read(out[0], chunk, sizeof chunk);
        if (n > 0)
            result.append(chunk, static_cast<size_t>(n));
        else if (n == 0 || errno != EINTR)
            break;
    }
    close(out[0]);
    int status;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {}
    return result;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Environment values cannot hold a zero byte.
    std::string value(reinterpret_cast<const char*>(data),
                      strnlen(reinterpret_cast<const char*>(data), size));
    std::string quoted = assignment(value, true);
    std::string unquoted = assignment(value, false);
    if (quoted.empty() || quoted.back() != '\n' || unquoted.empty() || unquoted.back() != '\n')
        abort();
    // The trailing newline ends the assignment; the shell sees one command.
    if (evaluated(quoted) != value)
        abort();
    if (value.find('\n') == std::string::npos && evaluated(unquoted) != value)
        abort();
    return 0;
}
