// SPDX-License-Identifier: MIT
#include "locales/locale_aliases.h"

#include <argz.h>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <error.h>
#include <memory>
#include <stdio_ext.h>
#include <string>

#include "support/alloc.h"
#include "support/file_stream.h"
#include "support/heap_block.h"
#include "support/messages.h"
#include "support/option_flags.h"
#include "support/regular_file.h"
#include "support/standard_streams.h"

namespace {

// Only the first two words of a line matter, so one read of a line takes at
// most this many bytes, terminator included; the rest of a longer line is
// discarded, not assembled.
constexpr int line_buffer_size = 8192;

bool is_white(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }

// Reads the next piece of a line into buffer and says whether it held the
// line's newline. The buffer is filled with a non-zero byte first, so that
// the terminator fgets writes is the last zero byte in it and the piece's
// length is known even when the line holds zero bytes of its own.
//
// The end of the file and a read error both end the file's loop, except a
// read that failed for want of memory where aliases are being added: the
// ones after it would be lost with the status of a complete listing.
bool read_piece(char* buffer, FILE* stream, bool& complete)
{
    std::memset(buffer, '\1', line_buffer_size);
    if (fgets_unlocked(buffer, line_buffer_size, stream) == nullptr) {
        // errno means something only when the stream says a read failed.
        if (ferror_unlocked(stream) && !opt_verbose)
            exit_if_out_of_memory(errno);
        return false;
    }
    const void* end = memrchr(buffer, '\0', line_buffer_size);
    std::size_t length = static_cast<const char*>(end) - buffer;
    complete = std::memchr(buffer, '\n', length) != nullptr;
    return true;
}

// Cuts the alias and its value out of one line, in place; returns false when
// the line holds no alias with a value before its newline.
bool parse_alias_line(char* line, const char*& alias, const char*& value)
{
    char* cp = line;
    while (is_white(*cp) && *cp != '\n')
        ++cp;
    // A '#' starts a comment only as the line's first non-blank byte.
    if (*cp == '\0' || *cp == '\n' || *cp == '#')
        return false;
    alias = cp;
    while (*cp != '\0' && !is_white(*cp))
        ++cp;
    char* alias_end = cp;
    // The value must begin before the line's newline: an alias alone on its
    // line never takes the next line's first word as its value.
    while (is_white(*cp) && *cp != '\n')
        ++cp;
    if (*cp == '\0' || *cp == '\n')
        return false;
    value = cp;
    while (*cp != '\0' && !is_white(*cp))
        ++cp;
    *cp = '\0';
    *alias_end = '\0';
    return true;
}

}  // namespace

void add_aliases_from_stream(FILE* stream, name_set& set)
{
    char buffer[line_buffer_size];
    while (!feof_unlocked(stream)) {
        bool complete = false;
        if (!read_piece(buffer, stream, complete))
            break;
        const char* alias;
        const char* value;
        if (parse_alias_line(buffer, alias, value) && !opt_verbose && set.contains(value))
            set.add_copy(alias);
        // A line longer than the buffer is finished by discarding pieces up
        // to its newline; a failed read ends it as a newline would, and the
        // end-of-file test then ends the file.
        while (!complete) {
            if (!read_piece(buffer, stream, complete))
                break;
        }
    }
}

void add_locale_aliases(const char* alias_path_list, name_set& set, listing_refusals& refusals)
{
    char* argz = nullptr;
    std::size_t argz_length = 0;
    if (const int failed = argz_create_sep(alias_path_list, ':', &argz, &argz_length)) {
        flush_standard_output();
        error(1, failed, "%s", translate("while preparing output"));
    }
    heap_block<char> directories(argz);

    for (const char* directory = argz; directory != nullptr;
         directory = argz_next(argz, argz_length, directory)) {
        std::string path(directory);
        path += "/locale.alias";
        // Read through ordinary reads, not a mapping of the file: a file
        // that shrinks while it is read then ends early instead of killing
        // the program with a fault on a page past its new end.
        file_stream stream;
        // Anything but a regular file counts as one that cannot be read,
        // so that a FIFO in its place cannot hang the listing.
        auto open_file = [&] {
            regular_file file = open_regular_file(path.c_str());
            if (!file.fd)
                return open_failure(path.c_str(), file.error_number);
            stream = file_stream(fdopen(file.fd.get(), "r"));
            if (!stream)
                return errno;
            file.fd.release();
            return 0;
        };
        // With -v the file adds nothing, so that a failure to open it loses
        // nothing either and is not worth a wait.
        if (opt_verbose) {
            open_file();
        } else if (const int error_number = refusals.retry(open_file); is_shortage(error_number)) {
            refusals.lost(listing_loss::alias_file, error_number);
        } else {
            exit_if_out_of_memory(error_number);
        }
        if (!stream)
            continue;
        __fsetlocking(stream.get(), FSETLOCKING_BYCALLER);
        add_aliases_from_stream(stream.get(), set);
    }
}
