// SPDX-License-Identifier: MIT
#include "charmaps/charmap_file.h"

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <unistd.h>

#include "support/regular_file.h"
#include "support/shortage_wait.h"
#include "support/spawn_attributes.h"
#include "support/spawn_file_actions.h"
#include "support/unique_fd.h"

// What a failed call's error number says about the form it was opening.
// Memory is reported as such, so that the program can end instead of
// carrying on with a name silently missing; a refused process or
// descriptor only means "not now"; anything else means the form cannot be
// read.
static charmap_failure failure_for(int error_number)
{
    if (error_number == ENOMEM)
        return charmap_failure::out_of_memory;
    return is_shortage(error_number) ? charmap_failure::short_of_resources
                                     : charmap_failure::absent;
}

// What a failed open of, or look at, one of a charmap's paths means. A
// whole path too long for the system is not a form that is missing, but a
// charmap that cannot be reached by its name. A shorter one is refused only
// for a name longer than any directory entry's (a long name with a suffix
// added): no such form can be there.
static charmap_failure path_failure(const char* path, int error_number)
{
    if (error_number == ENAMETOOLONG && std::strlen(path) >= PATH_MAX)
        return charmap_failure::unreachable;
    return failure_for(error_number);
}

// An empty stream that says what the failed call's error number means.
static charmap_stream refusal(int error_number)
{
    return charmap_stream(failure_for(error_number), error_number);
}

// Every descriptor is opened close-on-exec, so that a decompressor never
// holds the pipe of another charmap open: a pipe closed here must leave its
// writer without a reader, or the writer would never end. Candidates are
// opened without blocking, so that a FIFO in place of a charmap cannot hang
// the listing in open; anything but a regular file counts as absent.
static unique_fd open_plain_form(const char* path, charmap_failure& failure, int& error_number)
{
    regular_file file = open_regular_file(path);
    error_number = file.error_number;
    if (!file.fd)
        failure = error_number != 0 ? path_failure(path, error_number) : charmap_failure::absent;
    return std::move(file.fd);
}

// What a refusal of the plain form's descriptor means. Looking needs no
// descriptor: a plain form that is not there, or that is no regular file,
// is absent whatever the refusal, and waiting for it would change nothing;
// only one that is there is refused.
static charmap_failure plain_form_refusal(const char* path, int& error_number)
{
    struct stat status;
    if (stat(path, &status) != 0) {
        if (is_shortage(errno))
            return charmap_failure::short_of_resources;
        error_number = errno;
        return path_failure(path, error_number);
    }
    if (S_ISREG(status.st_mode))
        return charmap_failure::short_of_resources;
    error_number = 0;
    return charmap_failure::absent;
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
    return attributes.set_signal_default(pipe_signal) == 0 && attributes.set_signal_mask(mask) == 0
           && attributes.set_flags(POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK) == 0;
}

void end_decompressor(const child_process& decompressor)
{
    if (decompressor)
        kill(decompressor.id(), SIGKILL);
}

charmap_stream spawn_decompressor(const char* path, const char* program)
{
    // Looked at by path, so that a directory or a FIFO in place of the
    // archive is rejected before any pipe or child is made, and no
    // descriptor is spent on it here: the child opens the file itself.
    struct stat status;
    if (stat(path, &status) != 0) {
        int error_number = errno;
        return charmap_stream(path_failure(path, error_number), error_number);
    }
    if (!S_ISREG(status.st_mode))
        return charmap_stream(charmap_failure::absent);
    int pipe_ends[2];
    if (pipe2(pipe_ends, O_CLOEXEC) != 0)
        return refusal(errno);
    unique_fd read_end(pipe_ends[0]);
    unique_fd write_end(pipe_ends[1]);

    char* argv[] = {const_cast<char*>(program), const_cast<char*>("-d"), const_cast<char*>("-c"),
                    nullptr};
    // Declared last, so that on failure the actions go first and then the
    // write end and the read end, in that order.
    spawn_file_actions actions;
    if (!actions)
        return refusal(actions.init_error());
    // The dup2 action clears close-on-exec on the child's standard output;
    // its standard error stays ours, so that a damaged archive is still
    // reported by the decompressor itself. The archive is opened last, in
    // the child, once both pipe ends are closed there: a compressed
    // charmap then costs this process only the pipe, and the child no more
    // descriptors than it ends up with. The open does not block, so that a
    // FIFO put in place of the archive after the look above cannot hold
    // the child, and this process with it, before the program runs; on a
    // regular file the flag changes nothing. It has no close-on-exec flag:
    // the descriptor may land on standard input itself.
    int failed = actions.add_dup2(write_end.get(), STDOUT_FILENO);
    if (failed == 0)
        failed = actions.add_close(write_end.get());
    if (failed == 0)
        failed = actions.add_close(read_end.get());
    if (failed == 0)
        failed = actions.add_open(STDIN_FILENO, path, O_RDONLY | O_NONBLOCK);
    if (failed != 0)
        return refusal(failed);
    spawn_attributes attributes;
    if (!attributes)
        return refusal(attributes.init_error());
    if (!prepare_signals(attributes))
        return charmap_stream(charmap_failure::absent);
    pid_t id;
    // A program that cannot be found or started, or an archive that the
    // child cannot open, is only a form that is not available; a child that
    // cannot be had for want of memory, or of room for another process or
    // descriptor, is not.
    if (int spawn_failed =
            posix_spawnp(&id, program, actions.get(), attributes.get(), argv, environ))
        return refusal(spawn_failed);
    child_process decompressor(id);

    write_end.reset();
    // Should fdopen fail, the read end is closed with it, and the child is
    // ended and reaped on the way out.
    file_stream stream(fdopen(read_end.get(), "r"));
    if (!stream) {
        int error_number = errno;
        read_end.reset();
        end_decompressor(decompressor);
        return refusal(error_number);
    }
    read_end.release();
    return charmap_stream(std::move(stream), std::move(decompressor));
}

charmap_stream charmap_file_open(const char* directory, const char* name)
{
    // No path the kernel accepts is longer than PATH_MAX, so a fixed buffer
    // with room for the longest suffix holds every candidate that could be
    // opened; a longer one could not be opened in any form. The charmap is
    // there all the same (the directory listed it), so that is a loss to
    // report, not a charmap that is missing.
    char path[PATH_MAX + 5];
    std::size_t directory_length = std::strlen(directory);
    bool needs_slash = directory_length == 0 || directory[directory_length - 1] != '/';
    int written = std::snprintf(path, PATH_MAX, "%s%s%s", directory, needs_slash ? "/" : "", name);
    if (written < 0 || written >= PATH_MAX)
        return charmap_stream(charmap_failure::unreachable, ENAMETOOLONG);
    auto path_length = static_cast<std::size_t>(written);

    // The plain form comes first even when the directory entry was the
    // compressed one. Anything but a regular file (a directory, a FIFO)
    // counts as absent, so that the compressed forms are still tried and
    // nothing blocks or reads a directory.
    charmap_failure failure = charmap_failure::absent;
    int error_number = 0;
    if (unique_fd plain = open_plain_form(path, failure, error_number)) {
        // Read, not mapped: a charmap cut short while it is read then gives
        // a shorter read, where a mapping would kill the program with
        // SIGBUS at the first page past the new end. Only the header is
        // read, so the copy costs a buffer or two.
        if (file_stream stream{fdopen(plain.get(), "r")}) {
            plain.release();
            return charmap_stream(std::move(stream), child_process());
        }
        error_number = errno;
        failure = failure_for(error_number);
    }
    if (failure == charmap_failure::short_of_resources)
        failure = plain_form_refusal(path, error_number);
    // Only a plain form that is not there, or cannot be read in any case,
    // leaves the charmap to its compressed forms.
    if (failure != charmap_failure::absent)
        return charmap_stream(failure, error_number);

    static const struct {
        const char* suffix;
        const char* program;
    } compressed_forms[] = {{".gz", "gzip"}, {".bz2", "bzip2"}};
    for (const auto& form : compressed_forms) {
        std::memcpy(path + path_length, form.suffix, std::strlen(form.suffix) + 1);
        charmap_stream stream = spawn_decompressor(path, form.program);
        if (stream || stream.failure() != charmap_failure::absent)
            return stream;
    }
    return charmap_stream(charmap_failure::absent);
}
