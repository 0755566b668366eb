// SPDX-License-Identifier: MIT
#include "charmaps/charmap_names.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "charmaps/charmap_file.h"
#include "support/alloc.h"

char* no_charmap_names[1] = {nullptr};

// fscanf answers EOF both at the end of the input and when a %ms conversion
// cannot get memory for its string. Only the first sets the end-of-file
// indicator (and a failed read the error indicator), so EOF without either
// is the allocation; a read that failed for want of memory says so in
// errno. A mere non-match answers 0 and says nothing: errno may then still
// hold what some earlier call left there.
static bool conversion_out_of_memory(FILE* stream, int result)
{
    if (result != EOF || feof(stream))
        return false;
    return !ferror(stream) || errno == ENOMEM;
}

// fgets answers null both at the end of the input and when a read fails;
// a read that failed for want of memory is not the end of the header.
static bool read_out_of_memory(FILE* stream) { return ferror(stream) && errno == ENOMEM; }

// The size of the buffer that lines are read through. A longer line is read
// in chunks, so a header line of any length costs no allocation.
static constexpr std::size_t line_buffer_size = 8192;

// A buffer that lines are read through in chunks. A line ends at its
// newline, not at a NUL byte of its own, so a chunk's length is not taken
// from strlen: the buffer holds only non-zero bytes before each read, which
// makes the terminator that fgets writes the last zero byte in it. Only
// what the previous read wrote is filled again, so that a short line costs
// no more than its own length.
class line_chunks {
public:
    line_chunks() { std::memset(line_, '\1', sizeof line_); }

    // Reads the next chunk; false when fgets read nothing.
    bool read(FILE* stream)
    {
        std::memset(line_, '\1', written_);
        written_ = sizeof line_;
        if (fgets(line_, static_cast<int>(sizeof line_), stream) == nullptr)
            return false;
        length_ = static_cast<std::size_t>(
            static_cast<const char*>(memrchr(line_, '\0', sizeof line_)) - line_);
        written_ = length_ + 1;
        return true;
    }
    const char* data() const { return line_; }
    std::size_t length() const { return length_; }

private:
    char line_[line_buffer_size];
    std::size_t length_ = 0;
    std::size_t written_ = 0;  // how much of line_ the last read may have written
};

static void release_names(char** names, std::size_t count)
{
    for (std::size_t i = 0; i < count; ++i)
        std::free(names[i]);
    std::free(names);
}

char** read_charmap_names(FILE* stream)
{
    char** names = nullptr;
    std::size_t count = 0;
    line_chunks line;
    while (!feof(stream)) {
        char* found = nullptr;
        int result = fscanf(stream, " <code_set_name> %ms", &found);
        if (result != 1) {
            if (conversion_out_of_memory(stream, result)) {
                release_names(names, count);
                return nullptr;
            }
            result = fscanf(stream, "%% alias %ms", &found);
            if (result != 1 && conversion_out_of_memory(stream, result)) {
                release_names(names, count);
                return nullptr;
            }
        }
        if (result == 1) {
            // One spare slot keeps room for the terminating null.
            void* grown = std::realloc(names, (count + 2) * sizeof *names);
            if (grown == nullptr) {
                std::free(found);
                release_names(names, count);
                return nullptr;
            }
            names = static_cast<char**>(grown);
            names[count++] = found;
        }
        // Whatever a format left of the line is read here, so each pass
        // starts at the beginning of a line. A read that fails before the
        // end of the file ends the scan too: retrying it could loop forever.
        if (!line.read(stream)) {
            if (read_out_of_memory(stream)) {
                release_names(names, count);
                return nullptr;
            }
            break;
        }
        // Only the header is read: the table after "CHARMAP" is the bulk of
        // the file, and a decompressor's pipe is closed as soon as it comes.
        // A NUL byte inside the line hides nothing after it.
        static constexpr char table_start[] = "CHARMAP";
        if (memmem(line.data(), line.length(), table_start, sizeof table_start - 1) != nullptr)
            break;
        while (std::memchr(line.data(), '\n', line.length()) == nullptr) {
            if (!line.read(stream)) {
                if (read_out_of_memory(stream)) {
                    release_names(names, count);
                    return nullptr;
                }
                break;
            }
        }
    }
    if (count == 0)
        return no_charmap_names;
    names[count] = nullptr;
    return names;
}

char** scan_charmap_stream(FILE* stream)
{
    char** names = read_charmap_names(stream);
    if (names == nullptr)
        exit_memory_exhausted();
    return names;
}

char** scan_charmap_names(const char* directory, const char* name)
{
    charmap_stream stream = charmap_file_open(directory, name);
    if (!stream) {
        if (stream.failure() == charmap_failure::out_of_memory)
            exit_memory_exhausted();
        return no_charmap_names;
    }
    char** names = read_charmap_names(stream.get());
    // The decompressor is ended and reaped before the program may end, so
    // that it is not left running behind.
    stream.close();
    if (names == nullptr)
        exit_memory_exhausted();
    return names;
}

void release_charmap_names(char** names)
{
    if (names == no_charmap_names)
        return;
    for (char** name = names; *name != nullptr; ++name)
        std::free(*name);
    std::free(names);
}
