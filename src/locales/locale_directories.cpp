#include "locales/locale_directories.h"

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
// handed over here, set for the duration of one scan only.
static const char* scanned_directory = nullptr;

namespace {

class scanning {
public:
    explicit scanning(const char* directory) { scanned_directory = directory; }
    scanning(const scanning&) = delete;
    scanning& operator=(const scanning&) = delete;
    ~scanning() { scanned_directory = nullptr; }
};

std::string entry_path(const char* directory, const char* name, const char* tail = "")
{
    std::string path(directory);
    path += '/';
    path += name;
    path += tail;
    return path;
}

// Maps the whole of an opened category file and hands it to the printer;
// a file that cannot be examined or mapped (one of size 0, say) prints
// nothing.
void print_category_file(int fd, void (*print)(byte_view))
{
    struct stat status;
    if (fstat(fd, &status) != 0 || status.st_size <= 0)
        return;
    std::optional<memory_mapping> mapping = memory_mapping::map_file(fd, status.st_size);
    if (mapping)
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
    return stat(entry_path(scanned_directory, name).c_str(), &status) == 0
           && S_ISDIR(status.st_mode);
}

void list_directory_locales(const char* locale_dir, name_set& set, const char* separator_line,
                            bool& block_printed)
{
    scandir_list list = [&] {
        scanning scan(locale_dir);
        return scandir_list(locale_dir, is_locale_directory, alphasort);
    }();
    // A directory that cannot be read contributes nothing; one that could
    // not be listed for want of memory must not pass for an empty one.
    exit_if_out_of_memory(list.error());

    const std::size_t directory_length = std::strlen(locale_dir) + 1;
    for (const struct dirent* entry : list.entries()) {
        const char* name = entry->d_name;
        std::string path = entry_path(locale_dir, name, "/LC_IDENTIFICATION");
        struct stat status;
        if (stat(path.c_str(), &status) != 0 || !S_ISREG(status.st_mode))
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
            if (unique_fd identification(open(path.c_str(), O_RDONLY | O_CLOEXEC));
                identification) {
                print_category_file(identification.get(), print_identification_summary);
                path.replace(name_end, std::string::npos, "/LC_CTYPE");
                if (unique_fd ctype(open(path.c_str(), O_RDONLY | O_CLOEXEC)); ctype)
                    print_category_file(ctype.get(), print_codeset_summary);
            }
        }
        if (!listed)
            set.add_copy(name);
    }
}
