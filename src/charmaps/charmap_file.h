// Opens a charmap source as a text stream, whether it is stored plain, as
// NAME.gz or as NAME.bz2. Compressed ones are read through a gzip or bzip2
// child found on PATH, which writes the text into a pipe.
#pragma once

#include <cstdio>

#include "support/child_process.h"
#include "support/file_stream.h"

// An open charmap: the stream of its text and, for a compressed one, the
// decompressor writing it. Closing closes the stream first and then waits
// for the decompressor: with its pipe closed it ends at its next write, so
// the wait is short and leaves no zombie behind.
class charmap_stream {
public:
    charmap_stream() = default;
    charmap_stream(file_stream stream, child_process decompressor)
        : decompressor_(std::move(decompressor)), stream_(std::move(stream))
    {
    }
    charmap_stream(charmap_stream&& other) noexcept = default;
    charmap_stream& operator=(charmap_stream&& other) noexcept
    {
        if (this != &other) {
            close();
            decompressor_ = std::move(other.decompressor_);
            stream_ = std::move(other.stream_);
        }
        return *this;
    }
    ~charmap_stream() { close(); }

    FILE* get() const { return stream_.get(); }
    explicit operator bool() const { return bool(stream_); }
    // The decompressor's process id, or 0 for a plain file.
    pid_t decompressor_id() const { return decompressor_.id(); }

    // Returns the decompressor's wait status, or -1 when there was none.
    int close()
    {
        stream_.close();
        return decompressor_.wait();
    }

    // Closes the stream and hands over the decompressor, for a caller that
    // reaps it later.
    child_process close_stream()
    {
        stream_.close();
        return std::move(decompressor_);
    }

private:
    // Declared before the stream, so that destruction closes the stream
    // before waiting.
    child_process decompressor_;
    file_stream stream_;
};

// The charmap `name` of `directory`: the plain file if it can be opened,
// else NAME.gz through gzip, else NAME.bz2 through bzip2; an empty stream
// when none of them can be read. Nothing is reported.
charmap_stream charmap_file_open(const char* directory, const char* name);

// Starts `program` with "-d" and "-c" on the file at path and returns the
// stream of its output; an empty stream when the file is not a regular
// file or the program cannot be started.
charmap_stream spawn_decompressor(const char* path, const char* program);
