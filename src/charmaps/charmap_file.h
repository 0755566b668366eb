// SPDX-License-Identifier: MIT
// Opens a charmap source as a text stream, whether it is stored plain, as
// NAME.gz or as NAME.bz2. Compressed ones are read through a gzip or bzip2
// child found on PATH, which writes the text into a pipe.
#pragma once

#include <cstdio>

#include "support/child_process.h"
#include "support/file_stream.h"

// Why a charmap gave no stream.
enum class charmap_failure {
    none,                // it did give one
    absent,              // no form of it can be read
    short_of_resources,  // the system refused a process or a descriptor
    // Its path is longer than any the system takes (PATH_MAX), and so is
    // every later form's: it cannot be opened by its name at all.
    unreachable,
    out_of_memory,
};

// Ends a decompressor that nothing more is wanted from. SIGKILL, not
// SIGTERM: the child may catch or ignore SIGTERM (an ignored disposition
// survives exec), and one blocked in a killable wait (a hung network file)
// wakes only for a signal that kills it; it writes nothing but our pipe,
// so there is nothing for it to clean up. The child is ours and not yet
// reaped, so its pid cannot have passed to another process.
void end_decompressor(const child_process& decompressor);

// An open charmap: the stream of its text and, for a compressed one, the
// decompressor writing it. Closing closes the stream first and then ends
// and reaps the decompressor: whatever it still has to write is not
// wanted, and one that has stopped writing (blocked on its input, say)
// would otherwise keep the listing waiting for as long as it blocks. An
// empty one says why it is empty.
class charmap_stream {
public:
    charmap_stream() = default;
    explicit charmap_stream(charmap_failure failure, int error_number = 0)
        : failure_(failure), error_number_(error_number)
    {
    }
    charmap_stream(file_stream stream, child_process decompressor)
        : decompressor_(std::move(decompressor)),
          stream_(std::move(stream)),
          failure_(charmap_failure::none)
    {
    }
    charmap_stream(charmap_stream&& other) noexcept = default;
    charmap_stream& operator=(charmap_stream&& other) noexcept
    {
        if (this != &other) {
            close();
            decompressor_ = std::move(other.decompressor_);
            stream_ = std::move(other.stream_);
            failure_ = other.failure_;
            error_number_ = other.error_number_;
        }
        return *this;
    }
    ~charmap_stream() { close(); }

    FILE* get() const { return stream_.get(); }
    explicit operator bool() const { return bool(stream_); }
    // Why there is no stream; none while there is one.
    charmap_failure failure() const { return failure_; }
    // The error number of the call that failed, for an empty one.
    int error_number() const { return error_number_; }
    // Why the header of a charmap that is there could not be read, for the
    // listing to report: the error number of a refusal that lasted, or of a
    // path too long to be opened; 0 when there is a stream, or when no form
    // of the charmap can be read (which is no loss to report).
    int unread_error() const
    {
        return failure_ == charmap_failure::short_of_resources
                       || failure_ == charmap_failure::unreachable
                   ? error_number_
                   : 0;
    }
    // The decompressor's process id, or 0 for a plain file.
    pid_t decompressor_id() const { return decompressor_.id(); }

    // Returns the decompressor's wait status, or -1 when there was none.
    int close()
    {
        stream_.close();
        end_decompressor(decompressor_);
        return decompressor_.wait();
    }

    // Closes the stream and hands over the decompressor, still running, for
    // a caller that ends and reaps it itself; left alone, it ends at its
    // next write or when it is done.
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
    charmap_failure failure_ = charmap_failure::absent;
    int error_number_ = 0;
};

// The charmap `name` of `directory`: the plain file if it can be opened,
// else NAME.gz through gzip, else NAME.bz2 through bzip2; an empty stream,
// with the reason, when none of them can be read. Nothing is reported, and
// nothing ends the program: the caller decides what each failure means.
//
// A form that cannot be had for want of processes or descriptors stops the
// search with short_of_resources and the refused call's error number: a
// later form is never read in its place, for it may hold another text
// altogether, and the refusal may pass or be what the caller is to report.
// A plain form that is not there, or is no regular file, is absent
// whatever its open met, and the compressed forms are tried at once. A
// path too long to be opened stops the search as unreachable, with
// ENAMETOOLONG: every later form's path is longer still.
charmap_stream charmap_file_open(const char* directory, const char* name);

// Starts `program` with "-d" and "-c" on the file at path and returns the
// stream of its output; an empty stream, with the reason, when the file is
// not a regular file or the program cannot be started.
charmap_stream spawn_decompressor(const char* path, const char* program);
