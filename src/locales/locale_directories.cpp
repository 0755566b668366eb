// SPDX-License-Identifier: MIT
#include "locales/locale_directories.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <sys/stat.h>

#include "locales/category_summaries.h"
#include "support/alloc.h"
#include "support/option_flags.h"
#include "support/scandir_list.h"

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

// The summary of one category file, read in full before it is printed,
// so that a file cut short meanwhile prints what a file cut at that point
// would. Answers the error number of a refusal that lasted or of a read
// that failed, or 0.
template <typename Summary> int print_category_file(listing_file& file, Summary summary)
{
    if (!file.reader)
        return file.refused;
    file_reader& reader = *file.reader;
    fputs(summary(file_region(reader, 0, reader.size())).c_str(), stdout);
    exit_if_out_of_memory(reader.error());
    return reader.error();
}

// Prints the summaries of the locale directory whose LC_IDENTIFICATION is
// at path; path ends in the locale's name at name_end. Answers the error
// number of a refusal that lasted or a read that failed and left lines out,
// or 0. One file is open at a time.
int print_directory_summaries(std::string& path, std::size_t name_end, listing_refusals& refusals)
{
    int failed = 0;
    {
        listing_file identification = open_listing_file(path.c_str(), 1, refusals);
        failed = print_category_file(identification, identification_summary);
        // Without an identification file to open, the block ends here.
        if (!identification.opened)
            return failed;
    }
    path.replace(name_end, std::string::npos, "/LC_CTYPE");
    listing_file ctype = open_listing_file(path.c_str(), 1, refusals);
    const int ctype_failed = print_category_file(ctype, codeset_summary);
    return failed != 0 ? failed : ctype_failed;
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
                            bool& block_printed, listing_refusals& refusals)
{
    std::optional<scandir_list> list;
    const int error_number = refusals.retry([&] {
        int filter_error = 0;
        {
            scanning scan(locale_dir, filter_error);
            list.emplace(locale_dir, is_locale_directory, alphasort);
        }
        // A link that could not be followed for want of memory must not
        // pass for a link to nothing.
        exit_if_out_of_memory(filter_error);
        return open_failure(locale_dir, list->error());
    });
    // A directory that cannot be read contributes nothing; one that could
    // not be listed for want of descriptors or memory must not pass for an
    // empty one.
    if (is_shortage(error_number)) {
        refusals.lost(listing_loss::directory, error_number);
        return;
    }
    exit_if_out_of_memory(error_number);

    const std::size_t directory_length = std::strlen(locale_dir) + 1;
    for (const struct dirent* entry : list->entries()) {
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
            if (int refused = print_directory_summaries(path, name_end, refusals); refused != 0)
                refusals.lost(listing_loss::category_files, refused);
        }
        if (!listed)
            set.add_copy(name);
    }
}
