// SPDX-License-Identifier: MIT
#include "support/regular_file.h"

#include <cerrno>
#include <fcntl.h>

regular_file open_regular_file(const char* path)
{
    regular_file file;
    // The flags are set by the call that makes the descriptor, so that none
    // is ever open without them.
    unique_fd fd(open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (!fd) {
        file.error_number = errno;
        return file;
    }
    if (fstat(fd.get(), &file.status) != 0) {
        file.error_number = errno;
        file.stat_failed = true;
        return file;
    }
    if (S_ISREG(file.status.st_mode))
        file.fd = std::move(fd);
    return file;
}
