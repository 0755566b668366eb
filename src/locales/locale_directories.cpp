// SPDX-License-Identifier: MIT
#include "locales/locale_directories.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <string>
#include <sys/stat.h>

#include "locales/category_summaries.h"
#include "support/alloc.h"
#include "support/memory_mapping.h"
#include "support/option_flags.h"
#include "support/scandir_list.h"
#include "support/unique_fd.h"

// scandir gives its filter no context, so the directory being scanned is
// handed over here, set for the duration of one scan only; the filter
// hands back the same way why a link could not be examined for want of
// memory, so that the end of the program is decided after the scan, not
// inside the C library's callback.
static const char* scanned_directory = nullptr;
static int scan_error = 0;

namespace {

// Sets the directory for one scan, and at its end hands the filter's
// error to `error`.
class scanning {
public:
    scanning(const char* directory, int& error) : error_(error)
    {
        scanned_directory = directory;
        scan_error = 0;
    }
    scanning(const scanning&) = delete;
    scanning& operator=(const scanning&) = delete;
    ~scanning()
    {
        error_ = scan_error;
        scanned_directory = nullptr;
    }

private:
    int& error_;
};

std::string entry_path(const char* directory, const char* name, const char* tail = "")
{
    std::string path(directory);
    path += '/';
    path += name;
    path += tail;
    return path;
}

// Opens a category file, read-only; a file that cannot be opened gives
// nothing, unless it was for want of memory.
unique_fd open_category_file(const std::string& path)
{
    unique_fd fd(open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (!fd)
        exit_if_out_of_memory(errno);
    return fd;
}

// Maps the whole of an opened category file and hands it to the printer;
// a file that cannot be examined or mapped (one of size 0, say) prints
// nothing. A block whose lines are missing for want of memory would pass
// for a locale without those fields, so that ends the program instead.
void print_category_file(int fd, void (*print)(byte_view))
{
    struct stat status;
    if (fstat(fd, &status) != 0) {
        exit_if_out_of_memory(errno);
        return;
    }
    if (status.st_size <= 0)
        return;
    std::optional<memory_mapping> mapping = memory_mapping::map_file(fd, status.st_size);
    if (!mapping) {
        exit_if_out_of_memory(errno);
        return;
    }
    print(mapping->view());
}

}  // namespace

int is_locale_directory(const struct dirent* entry)
{
    const char* name = entry->d_name;
    if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0)
        return 0;
    // The entry type is trusted where it is definite, so that only links
    // and untyped entries cost a stat.
    if (entry->d_type == DT_DIR)
        return 1;
    if (entry->d_type != DT_UNKNOWN && entry->d_type != DT_LNK)
        return 0;
    struct stat status;
    if (stat(entry_path(scanned_directory, name).c_str(), &status) != 0) {
        if (errno == ENOMEM)
            scan_error = ENOMEM;
        return 0;
    }
    return S_ISDIR(status.st_mode) ? 1 : 0;
}

void list_directory_locales(const char* locale_dir, name_set& set, const char* separator_line,
                            bool& block_printed)
{
    int filter_error = 0;
    scandir_list list = [&] {
        scanning scan(locale_dir, filter_error);
        return scandir_list(locale_dir, is_locale_directory, alphasort);
    }();
    // A directory that cannot be read contributes nothing; one that could
    // not be listed for want of memory must not pass for an empty one, nor
    // a link that could not be followed for a link to nothing.
    exit_if_out_of_memory(list.error());
    exit_if_out_of_memory(filter_error);

    const std::size_t directory_length = std::strlen(locale_dir) + 1;
    for (const struct dirent* entry : list.entries()) {
        const char* name = entry->d_name;
        std::string path = entry_path(locale_dir, name, "/LC_IDENTIFICATION");
        struct stat status;
        if (stat(path.c_str(), &status) != 0) {
            exit_if_out_of_memory(errno);
            continue;
        }
        if (!S_ISREG(status.st_mode))
            continue;

        const bool listed = set.contains(name);
        if (opt_verbose && !listed) {
            // The header shows the locale's directory: the path up to NAME.
            const std::size_t name_end = directory_length + std::strlen(name);
            if (block_printed)
                putchar('\n');
            printf("locale: %-15.15s directory: %.*s\n%s\n", name, static_cast<int>(name_end),
                   path.c_str(), separator_line);
            block_printed = true;
            if (unique_fd identification = open_category_file(path); identification) {
                print_category_file(identification.get(), print_identification_summary);
                path.replace(name_end, std::string::npos, "/LC_CTYPE");
                if (unique_fd ctype = open_category_file(path); ctype)
                    print_category_file(ctype.get(), print_codeset_summary);
            }
        }
        if (!listed)
            set.add_copy(name);
    }
}
