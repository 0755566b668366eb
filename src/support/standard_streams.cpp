// SPDX-License-Identifier: MIT
#include "support/standard_streams.h"

#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <error.h>
#include <fcntl.h>
#include <stdio_ext.h>
#include <sys/stat.h>
#include <unistd.h>

#include "support/messages.h"

void reserve_standard_descriptors()
{
    for (int fd = 0; fd <= 2; ++fd) {
        if (fcntl(fd, F_GETFD) != -1 || errno != EBADF)
            continue;
        int flags = fd == 2 ? O_WRONLY : O_RDONLY;
        int opened = open("/dev/null", flags);
        if (opened >= 0 && opened != fd) {
            // A lower descriptor was free after all; nothing more to do.
            close(opened);
        }
    }
}

// Why the last failed flush of standard output failed, 0 if none did.
static int stdout_flush_errno;

void flush_standard_output()
{
    if (fflush(stdout) != 0)
        stdout_flush_errno = errno;
}

static void close_stdout()
{
    bool had_error = ferror(stdout) != 0;
    bool pending = __fpending(stdout) != 0;
    int flush_failed = fflush(stdout);
    int flush_errno = errno;
    if (had_error || flush_failed != 0) {
        // A stream error seen earlier has no errno of its own left, unless
        // an earlier flush kept it.
        error(0, flush_failed != 0 ? flush_errno : stdout_flush_errno, "%s",
              translate("write error"));
        _exit(1);
    }
    // Closing the descriptor reveals errors that only show at close (on
    // network file systems, say). A read-only placeholder for a closed
    // standard output closes fine, so that a run that wrote nothing to it
    // still succeeds.
    if (close(STDOUT_FILENO) != 0 && (pending || errno != EBADF)) {
        error(0, errno, "%s", translate("write error"));
        _exit(1);
    }
}

// Standard output's buffer, given to it before anything is written. The
// exit check can only give the reason of a write error that a flush meets:
// without a buffer, which is what the C library falls back to when it
// cannot allocate one at the first write, every write fails while the
// report is printed and the reason is gone by the exit. The size and the
// line buffering of a terminal are the ones the C library itself would
// choose, so that output is written in the same pieces.
static char stdout_buffer[BUFSIZ];

static void buffer_standard_output()
{
    std::size_t size = sizeof stdout_buffer;
    bool terminal = false;
    struct stat status;
    if (fstat(STDOUT_FILENO, &status) == 0) {
        if (status.st_blksize > 0 && static_cast<std::size_t>(status.st_blksize) < size)
            size = static_cast<std::size_t>(status.st_blksize);
        terminal = S_ISCHR(status.st_mode) && isatty(STDOUT_FILENO);
    }
    setvbuf(stdout, stdout_buffer, terminal ? _IOLBF : _IOFBF, size);
}

bool check_stdout_at_exit()
{
    buffer_standard_output();
    return atexit(close_stdout) == 0;
}
