// SPDX-License-Identifier: MIT
#include "support/run_program.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <poll.h>
#include <spawn.h>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// The pointers borrow the characters of `strings`, which therefore has to outlive the result and
// stay unchanged while it is in use. The closing null is the end marker that posix_spawn expects
// of both argv and the environment.
std::vector<char*> c_strings(const std::vector<std::string>& strings)
{
    std::vector<char*> result;
    for (const auto& s : strings)
        result.push_back(const_cast<char*>(s.c_str()));
    result.push_back(nullptr);
    return result;
}

// Takes the error number as a return value, the way the posix_spawn family hands it back, so errno
// is not consulted.
void check(int rc, const char* what)
{
    if (rc != 0)
        throw std::runtime_error(std::string(what) + ": " + strerror(rc));
}

}  // namespace

// Runs argv[0] as a path, without a PATH search, and with options.env as its whole environment. A
// failed spawn throws; a child that fails or is killed is reported in the result instead.
run_result run_program(const std::vector<std::string>& argv, const run_options& options)
{
    int out_pipe[2], err_pipe[2], in_pipe[2];
    // Close-on-exec keeps the original pipe ends out of the child, while the copies that dup2 puts
    // on 0, 1 and 2 survive exec. A child that inherited in_pipe[1] would never see the end of its
    // own stdin.
    if (pipe2(out_pipe, O_CLOEXEC) != 0 || pipe2(err_pipe, O_CLOEXEC) != 0
        || pipe2(in_pipe, O_CLOEXEC) != 0)
        throw std::runtime_error("pipe failed");

    posix_spawn_file_actions_t actions;
    check(posix_spawn_file_actions_init(&actions), "file actions");
    if (options.close_stdin)
        posix_spawn_file_actions_addclose(&actions, 0);
    else
        posix_spawn_file_actions_adddup2(&actions, in_pipe[0], 0);
    // In the first two cases nobody writes to out_pipe, so the loop below meets its end at once
    // and result.out stays empty.
    if (options.close_stdout)
        posix_spawn_file_actions_addclose(&actions, 1);
    else if (options.stdout_path)
        posix_spawn_file_actions_addopen(&actions, 1, options.stdout_path->c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0644);
    else
        posix_spawn_file_actions_adddup2(&actions, out_pipe[1], 1);
    posix_spawn_file_actions_adddup2(&actions, err_pipe[1], 2);
    // File actions run in the order they were added: a relative stdout_path is opened from the
    // caller's directory, before this change of directory takes effect.
    if (options.working_dir)
        posix_spawn_file_actions_addchdir_np(&actions, options.working_dir->c_str());

    posix_spawnattr_t attributes;
    check(posix_spawnattr_init(&attributes), "spawn attributes");
    sigset_t default_signals;
    sigemptyset(&default_signals);
    // An ignored signal stays ignored across exec, and this function leaves SIGPIPE ignored in the
    // calling process, so the child needs the default put back explicitly.
    sigaddset(&default_signals, SIGPIPE);
    posix_spawnattr_setsigdefault(&attributes, &default_signals);
    sigset_t no_signals;
    sigemptyset(&no_signals);
    posix_spawnattr_setsigmask(&attributes, &no_signals);
    // POSIX_SPAWN_SETSIGDEF is left out when SIGPIPE is to be ignored, since it would undo the
    // inherited setting.
    posix_spawnattr_setflags(&attributes, options.ignore_sigpipe
                                              ? POSIX_SPAWN_SETSIGMASK
                                              : POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);

    // Ignoring SIGPIPE for the child is done the only way that survives
    // exec: by ignoring it here while spawning.
    struct sigaction old_action {};
    if (options.ignore_sigpipe) {
        struct sigaction ignore {};
        ignore.sa_handler = SIG_IGN;
        sigaction(SIGPIPE, &ignore, &old_action);
    }
    auto args = c_strings(argv);
    auto env = c_strings(options.env);
    pid_t pid;
    int rc = posix_spawn(&pid, args[0], &actions, &attributes, args.data(), env.data());
    if (options.ignore_sigpipe)
        sigaction(SIGPIPE, &old_action, nullptr);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    // The parent has to drop the child's ends: while it held a write end itself, reading the
    // outputs would never reach end of file.
    close(out_pipe[1]);
    close(err_pipe[1]);
    close(in_pipe[0]);
    // Checked only now, so that the signal action is restored and the spawn objects are destroyed
    // before a failure throws.
    check(rc, "spawn");

    run_result result;
    std::size_t written = 0;
    int in_fd = in_pipe[1];
    if (options.stdin_data.empty()) {
        close(in_fd);
        in_fd = -1;
    }
    int out_fd = out_pipe[0], err_fd = err_pipe[0];
    // SIGPIPE from a child that stops reading must not end the test.
    signal(SIGPIPE, SIG_IGN);
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::seconds(options.timeout_seconds);
    // A descriptor of -1 marks a finished stream, and the loop runs until all three are finished.
    // Both outputs are polled together because a child blocked on a full stderr pipe would never
    // get to the end of its stdout.
    while (out_fd >= 0 || err_fd >= 0 || in_fd >= 0) {
        pollfd fds[3];
        int n = 0;
        if (out_fd >= 0)
            fds[n++] = {out_fd, POLLIN, 0};
        if (err_fd >= 0)
            fds[n++] = {err_fd, POLLIN, 0};
        if (in_fd >= 0)
            fds[n++] = {in_fd, POLLOUT, 0};
        int wait_ms = -1;
        if (options.timeout_seconds > 0 && !result.timed_out) {
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            // With 1.5 s left this gives 1500. A deadline already passed gives 0, because poll
            // takes a negative number as no limit at all.
            wait_ms = left.count() > 0 ? static_cast<int>(left.count()) : 0;
        }
        int ready = poll(fds, n, wait_ms);
        if (ready < 0) {
            if (errno == EINTR)
                continue;
            throw std::runtime_error("poll failed");
        }
        // The child is not reaped until after the loop, so pid still names it even if it has
        // already exited. Setting timed_out also turns the limit off, so the kill is sent once.
        if (ready == 0) {
            // Killed, the child lets go of its pipes, which ends the loop.
            kill(pid, SIGKILL);
            result.timed_out = true;
            continue;
        }
        for (int i = 0; i < n; ++i) {
            // Any event counts, not just POLLIN: a closed pipe may show up as POLLHUP alone, and
            // the read or write below then finds out.
            if (fds[i].revents == 0)
                continue;
            if (fds[i].fd == in_fd) {
                ssize_t w = write(in_fd, options.stdin_data.data() + written,
                                  options.stdin_data.size() - written);
                if (w < 0 && errno == EINTR)
                    continue;
                if (w > 0)
                    written += static_cast<std::size_t>(w);
                // A failed write, such as EPIPE from a child that stopped reading, drops the
                // remaining input without failing the run. After the last byte, closing is what
                // gives the child its end of file.
                if (w < 0 || written == options.stdin_data.size()) {
                    close(in_fd);
                    in_fd = -1;
                }
                continue;
            }
            char buffer[65536];
            ssize_t r = read(fds[i].fd, buffer, sizeof buffer);
            if (r < 0 && errno == EINTR)
                continue;
            std::string& sink = fds[i].fd == out_fd ? result.out : result.err;
            if (r > 0) {
                sink.append(buffer, static_cast<std::size_t>(r));
            } else {
                // End of file and a read error both finish the stream; what was collected before
                // is kept.
                close(fds[i].fd);
                (fds[i].fd == out_fd ? out_fd : err_fd) = -1;
            }
        }
    }
    int status;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {}
    // Only one of status and signal is set here, the other keeping its initial value; a run killed
    // at the deadline shows SIGKILL as its signal.
    if (WIFEXITED(status)) {
        result.status = WEXITSTATUS(status);
    } else if (WIFSIGNALED(status)) {
        result.signal = WTERMSIG(status);
    }
    return result;
}

std::ostream& operator<<(std::ostream& stream, const run_result& result)
{
    stream << "\n--- status: " << result.status;
    if (result.timed_out)
        stream << " (timed out)";
    if (result.signal != 0)
        stream << " (signal " << result.signal << ")";
    stream << "\n--- stdout (" << result.out.size() << " bytes):\n"
           << result.out << "\n--- stderr (" << result.err.size() << " bytes):\n"
           << result.err << "\n---";
    return stream;
}

run_result run_locale(const std::vector<std::string>& args, const std::vector<std::string>& env)
{
    std::vector<std::string> argv{locale_binary()};
    argv.insert(argv.end(), args.begin(), args.end());
    run_options options;
    options.env = env;
    return run_program(argv, options);
}

// Takes env by value so that the root can be appended without touching the caller's list.
run_result run_fixture(const std::string& root, const std::vector<std::string>& args,
                       std::vector<std::string> env)
{
    std::vector<std::string> argv{fixture_binary()};
    argv.insert(argv.end(), args.begin(), args.end());
    env.push_back("LOCALE_FIXTURE_ROOT=" + root);
    run_options options;
    options.env = std::move(env);
    return run_program(argv, options);
}

// Covers the descriptors open at the time of the call, so ones opened later need their own
// close-on-exec flag. The listing's own descriptor is among the entries, and flagging it does no
// harm.
void hand_down_standard_descriptors_only()
{
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        int fd = std::stoi(entry.path().filename().string());
        if (fd > 2)
            fcntl(fd, F_SETFD, fcntl(fd, F_GETFD) | FD_CLOEXEC);
    }
}
