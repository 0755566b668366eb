// SPDX-License-Identifier: MIT
#include "charmaps/charmap_walker.h"

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <sys/stat.h>

#include "support/alloc.h"
#include "support/messages.h"
#include "support/report_error.h"
#include "support/shortage_wait.h"

static void report_unreadable(const char* directory, int error_number)
{
    report_error(1, error_number, translate("cannot read character map directory `%s'"), directory);
}

std::unique_ptr<charmap_walker> charmap_walk_open(const char* directory)
{
    // A refused descriptor is waited out, as it is for every other file
    // of a listing: the whole listing hangs on this one.
    dir_stream stream;
    shortage_wait waiting;
    const int error_number = waiting.retry([&] {
        stream = dir_stream(opendir(directory));
        return stream ? 0 : open_failure(directory, errno);
    });
    if (!stream) {
        report_unreadable(directory, error_number);
        return nullptr;
    }
    auto walker = std::make_unique<charmap_walker>();
    walker->stream = std::move(stream);
    walker->directory.reset(strdup_or_die(directory));

    std::size_t length = std::strlen(directory);
    bool needs_slash = length == 0 || directory[length - 1] != '/';
    std::size_t prefix_len = length + (needs_slash ? 1 : 0);
    walker->dir_prefix.reset(static_cast<char*>(alloc_or_die(prefix_len + 1)));
    std::memcpy(walker->dir_prefix.get(), directory, length);
    if (needs_slash)
        walker->dir_prefix[length] = '/';
    walker->dir_prefix[prefix_len] = '\0';
    walker->prefix_len = prefix_len;
    return walker;
}

// Only the suffix is removed, never a whole name: ".gz" itself stays.
static void remove_compression_suffix(char* name, std::size_t length)
{
    if (length > 3 && std::memcmp(name + length - 3, ".gz", 3) == 0)
        name[length - 3] = '\0';
    else if (length > 4 && std::memcmp(name + length - 4, ".bz2", 4) == 0)
        name[length - 4] = '\0';
}

const char* charmap_walk_next(charmap_walker& walker)
{
    for (;;) {
        // readdir answers null both at the end and on a failed read, and
        // only the failure sets errno. A directory read only in part would
        // list some charmaps and silently drop the rest, so a failure ends
        // the listing as a directory that cannot be opened does.
        errno = 0;
        const struct dirent* entry = readdir(walker.stream.get());
        if (entry == nullptr) {
            if (errno != 0)
                report_unreadable(walker.directory.get(), errno);
            return nullptr;
        }
        if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0)
            continue;

        std::size_t name_length = std::strlen(entry->d_name);
        std::size_t needed = walker.prefix_len + name_length + 1;
        if (walker.path_buf_size < needed) {
            // Doubling keeps a directory of long names to a few allocations.
            std::size_t size = 2 * walker.path_buf_size;
            if (size < needed)
                size = needed;
            walker.path_buf.reset();
            walker.path_buf.reset(static_cast<char*>(alloc_or_die(size)));
            walker.path_buf_size = size;
        }
        char* path = walker.path_buf.get();
        std::memcpy(path, walker.dir_prefix.get(), walker.prefix_len);
        std::memcpy(path + walker.prefix_len, entry->d_name, name_length + 1);

        // The entry type is trusted where it is definite, so that only links
        // and untyped entries cost a stat; stat follows the link, so a link
        // counts for what it points to. A look that failed for want of
        // memory must not pass for a link to nothing: nothing has been
        // started yet, so the listing ends here.
        bool regular;
        if (entry->d_type == DT_UNKNOWN || entry->d_type == DT_LNK) {
            // A full path too long for the system is looked at from the
            // directory itself: the charmap is there, and is listed like any
            // other, even if its header cannot be reached by its name.
            struct stat status;
            bool looked = stat(path, &status) == 0;
            if (!looked && errno == ENAMETOOLONG)
                looked = fstatat(dirfd(walker.stream.get()), entry->d_name, &status, 0) == 0;
            if (!looked && errno == ENOMEM)
                exit_memory_exhausted();
            regular = looked && S_ISREG(status.st_mode);
        } else {
            regular = entry->d_type == DT_REG;
        }
        if (!regular)
            continue;

        char* name = path + walker.prefix_len;
        remove_compression_suffix(name, name_length);
        return name;
    }
}

int charmap_walk_close(std::unique_ptr<charmap_walker> walker)
{
    // The buffers go with the record; the stream is closed last so that its
    // result is what the caller gets.
    dir_stream stream = std::move(walker->stream);
    walker.reset();
    return stream.close();
}
