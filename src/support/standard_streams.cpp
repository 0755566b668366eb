// SPDX-License-Identifier: MIT
#include "support/standard_streams.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <error.h>
#include <fcntl.h>
#include <stdio_ext.h>
#include <unistd.h>

#include "support/alloc.h"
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

void check_stdout_at_exit()
{
    // Without the check a write error would pass unreported, with status 0:
    // a registration that fails, which it can only for want of memory, ends
    // the program before anything is written.
    if (atexit(close_stdout) != 0)
        exit_memory_exhausted();
}
