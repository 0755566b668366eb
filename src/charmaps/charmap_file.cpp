#include "charmaps/charmap_file.h"

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <unistd.h>

#include "support/alloc.h"
#include "support/spawn_attributes.h"
#include "support/spawn_file_actions.h"
#include "support/unique_fd.h"

// Every descriptor is opened close-on-exec, so that a decompressor never
// holds the pipe of another charmap open: a pipe closed here must leave its
// writer without a reader, or the writer would never end.
//
// Candidates are opened without blocking: a FIFO in place of a charmap
// would otherwise hang the listing in open until some writer came along.
// On a regular file the flag changes nothing.
static unique_fd open_regular_file(const char* path)
{
    unique_fd fd(open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (!fd) {
        exit_if_out_of_memory(errno);
        return fd;
    }
    struct stat status;
    if (fstat(fd.get(), &status) != 0 || !S_ISREG(status.st_mode))
        return unique_fd();
    return fd;
}

// The child's view of signals: SIGPIPE at its default action and unblocked,
// whatever this process inherited, so that a decompressor whose pipe is
// closed early ends quietly at its next write instead of complaining about
// a broken pipe. Other blocked signals stay blocked, as the user left them.
static bool prepare_signals(spawn_attributes& attributes)
{
    sigset_t pipe_signal;
    sigemptyset(&pipe_signal);
    sigaddset(&pipe_signal, SIGPIPE);
    sigset_t mask;
    if (sigprocmask(SIG_BLOCK, nullptr, &mask) != 0)
        return false;
    sigdelset(&mask, SIGPIPE);
    return attributes.set_signal_default(pipe_signal) == 0
           && attributes.set_signal_mask(mask) == 0
           && attributes.set_flags(POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK) == 0;
}

charmap_stream spawn_decompressor(const char* path, const char* program)
{
    unique_fd file = open_regular_file(path);
    if (!file)
        return {};
    int pipe_ends[2];
    if (pipe2(pipe_ends, O_CLOEXEC) != 0)
        return {};
    unique_fd read_end(pipe_ends[0]);
    unique_fd write_end(pipe_ends[1]);

    char* argv[] = {const_cast<char*>(program), const_cast<char*>("-d"),
                    const_cast<char*>("-c"), nullptr};
    // Declared last, so that on failure the actions go first and then the
    // write end, the read end and the file, in that order.
    spawn_file_actions actions;
    if (!actions)
        return {};
    // The dup2 actions clear close-on-exec on the child's standard input
    // and output; its standard error stays ours, so that a damaged archive
    // is still reported by the decompressor itself.
    int failed = actions.add_dup2(write_end.get(), STDOUT_FILENO);
    if (failed == 0)
        failed = actions.add_close(write_end.get());
    if (failed == 0)
        failed = actions.add_close(read_end.get());
    if (failed == 0)
        failed = actions.add_dup2(file.get(), STDIN_FILENO);
    if (failed == 0)
        failed = actions.add_close(file.get());
    if (failed != 0) {
        exit_if_out_of_memory(failed);
        return {};
    }
    spawn_attributes attributes;
    if (!attributes || !prepare_signals(attributes))
        return {};
    pid_t id;
    // A program that cannot be found or started is only a form that is not
    // available; a child that cannot be had for want of memory is not.
    if (int spawn_failed = posix_spawnp(&id, program, actions.get(), attributes.get(), argv, environ)) {
        exit_if_out_of_memory(spawn_failed);
        return {};
    }
    child_process decompressor(id);

    write_end.reset();
    file.reset();
    // Should fdopen fail, the read end is closed with it, so that the child
    // meets a broken pipe and can be waited for.
    file_stream stream(fdopen(read_end.get(), "r"));
    if (!stream) {
        exit_if_out_of_memory(errno);
        return {};
    }
    read_end.release();
    return charmap_stream(std::move(stream), std::move(decompressor));
}

charmap_stream charmap_file_open(const char* directory, const char* name)
{
    // No path the kernel accepts is longer than PATH_MAX, so a fixed buffer
    // with room for the longest suffix holds every candidate that could be
    // opened; a longer one could not be opened in any form.
    char path[PATH_MAX + 5];
    std::size_t directory_length = std::strlen(directory);
    std::size_t name_length = std::strlen(name);
    bool needs_slash = directory_length == 0 || directory[directory_length - 1] != '/';
    std::size_t path_length = directory_length + (needs_slash ? 1 : 0) + name_length;
    if (path_length >= PATH_MAX)
        return {};
    std::memcpy(path, directory, directory_length);
    if (needs_slash)
        path[directory_length] = '/';
    std::memcpy(path + path_length - name_length, name, name_length + 1);

    // The plain form comes first even when the directory entry was the
    // compressed one. Anything but a regular file (a directory, a FIFO)
    // counts as absent, so that the compressed forms are still tried and
    // nothing blocks or reads a directory.
    if (unique_fd plain = open_regular_file(path)) {
        // "m" lets the C library map the file instead of copying it.
        if (file_stream stream{fdopen(plain.get(), "rm")}) {
            plain.release();
            return charmap_stream(std::move(stream), child_process());
        }
        exit_if_out_of_memory(errno);
    }
    std::memcpy(path + path_length, ".gz", 4);
    if (charmap_stream stream = spawn_decompressor(path, "gzip"))
        return stream;
    std::memcpy(path + path_length, ".bz2", 5);
    return spawn_decompressor(path, "bzip2");
}
