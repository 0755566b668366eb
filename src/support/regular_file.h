// SPDX-License-Identifier: MIT
// Opening a file that is to be read as data, and only when it is one.
#pragma once

#include <sys/stat.h>

#include "support/unique_fd.h"

// A file as open_regular_file found it.
struct regular_file {
    unique_fd fd;  // open on the regular file, or empty
    // Why fd is empty: what the failed open or fstat said, or 0 for a file
    // that is not a regular one, which the caller takes as one it cannot
    // read.
    int error_number = 0;
    bool stat_failed = false;  // the open succeeded, its fstat did not
    struct stat status {};     // what fstat found
};

// Opens path for reading, close-on-exec and without blocking, and keeps the
// descriptor only when fstat says it is a regular file. A FIFO in place of
// the file would otherwise hang the program in open until some writer came
// along, and a device or a directory is no data file either.
//
// The flag is left set. On a regular file it changes nothing, reads
// through stdio included: such a read never waits, so it never fails with
// EAGAIN either.
regular_file open_regular_file(const char* path);
