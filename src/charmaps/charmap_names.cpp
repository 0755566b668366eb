#include "charmaps/charmap_names.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "charmaps/charmap_file.h"
#include "support/alloc.h"

char* no_charmap_names[1] = {nullptr};

char** scan_charmap_stream(FILE* stream)
{
    char** names = nullptr;
    std::size_t count = 0;
    // Lines longer than the buffer are read in chunks, so a header line of
    // any length costs no allocation.
    char line[8192];
    while (!feof(stream)) {
        char* found = nullptr;
        errno = 0;
        bool matched = fscanf(stream, " <code_set_name> %ms", &found) == 1;
        if (!matched) {
            exit_if_out_of_memory(errno);
            matched = fscanf(stream, "%% alias %ms", &found) == 1;
            if (!matched)
                exit_if_out_of_memory(errno);
        }
        if (matched) {
            // One spare slot keeps room for the terminating null.
            names = static_cast<char**>(realloc_or_die(names, (count + 2) * sizeof *names));
            names[count++] = found;
        }
        // Whatever a format left of the line is read here, so each pass
        // starts at the beginning of a line. A read that fails before the
        // end of the file ends the scan too: retrying it could loop forever.
        if (fgets(line, sizeof line, stream) == nullptr)
            break;
        // Only the header is read: the table after "CHARMAP" is the bulk of
        // the file, and a decompressor's pipe is closed as soon as it comes.
        if (std::strstr(line, "CHARMAP") != nullptr)
            break;
        while (std::strchr(line, '\n') == nullptr) {
            if (fgets(line, sizeof line, stream) == nullptr)
                break;
        }
    }
    if (count == 0)
        return no_charmap_names;
    names[count] = nullptr;
    return names;
}

char** scan_charmap_names(const char* directory, const char* name)
{
    charmap_stream stream = charmap_file_open(directory, name);
    if (!stream)
        return no_charmap_names;
    return scan_charmap_stream(stream.get());
}

void release_charmap_names(char** names)
{
    if (names == no_charmap_names)
        return;
    for (char** name = names; *name != nullptr; ++name)
        std::free(*name);
    std::free(names);
}
