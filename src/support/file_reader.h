// SPDX-License-Identifier: MIT
// A data file read in the pieces that are needed, through a small cache of
// pages, by readers that trust nothing the file says. Files that another
// process may rewrite while they are read (a locale archive restored from a
// backup, a category file compiled again in place) can be cut short at any
// moment. A mapping of such a file kills its reader with SIGBUS at the
// first page past the new end, and reads past the end of a page that the
// cut left partly filled as zeros, which pass for data; a read call only
// comes back short, at exactly the new end. So these files are read, not
// mapped: what the file no longer holds is absent, as it would be from a
// file cut at that point, and the program goes on. What is had costs memory
// in proportion to what was asked for, never to what the file declares.
#pragma once

#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <string_view>
#include <sys/types.h>
#include <vector>

#include "support/byte_view.h"
#include "support/unique_fd.h"

// Files are examined with 64-bit sizes on every target (the build defines
// _FILE_OFFSET_BITS), so that a file of more than 2 GiB is not refused.
static_assert(sizeof(off_t) == 8, "built without large-file support");

class file_reader {
public:
    // Reads the file open on fd, of `size` bytes when it was examined: no
    // byte past that size is read, whatever the file grows to meanwhile.
    file_reader(unique_fd fd, std::uint64_t size);
    // Reads the bytes of `memory` as a file's, for callers that have the
    // data in hand already; they are read through the same cache, so that
    // what is tried on them holds for files too.
    explicit file_reader(byte_view memory);

    // The size the file had when it was examined; its checks are made
    // against this.
    std::uint64_t size() const { return size_; }
    // How far the file is known to hold data: its size, or less once a
    // read has come back short because the file was cut meanwhile.
    std::uint64_t end() const { return end_; }
    // The error number of a read that failed other than at the file's end
    // (an I/O error), or 0.
    int error() const { return error_; }
    // How many bytes have been read from the file so far: what reading it
    // has cost, which stays near what was asked for whatever the file says.
    std::uint64_t bytes_read() const { return bytes_read_; }

    // Copies up to length bytes at offset into `into`; answers how many it
    // had, fewer when the file ends sooner. The cache is left alone, so that
    // a long sequential read does not push out what is read in pieces.
    std::uint64_t read(std::uint64_t offset, void* into, std::uint64_t length);

    // The word at offset, only when the file holds it.
    std::optional<std::uint32_t> u32_at(std::uint64_t offset)
    {
        std::optional<byte_view> word = bytes(offset, 4);
        if (!word)
            return std::nullopt;
        std::uint32_t value;
        std::memcpy(&value, word->data(), 4);
        return value;
    }

    // The bytes or the text asked for, or nothing when they do not lie
    // wholly inside the file. What these give stays valid until the next
    // call of any of them.
    std::optional<byte_view> bytes(std::uint64_t offset, std::uint64_t length);
    // The zero-terminated text at offset, without its zero byte, only when
    // that zero byte lies inside the file; the byte after the view is it.
    std::optional<std::string_view> text_at(std::uint64_t offset);

private:
    static constexpr std::uint64_t page_size = 4096;
    // The cache starts small, which suits what is read once (the data of
    // each locale, scattered over the archive), and doubles, up to 4 MiB,
    // while pages put out of it are soon wanted again (the records of a
    // large archive, which a walk in slot order reads in no order at all).
    // Only the pages that are used take memory.
    static constexpr std::size_t first_slots = 64;
    static constexpr std::size_t most_slots = 1024;

    struct page {
        std::uint64_t number = UINT64_MAX;  // which page of the file, if any
        std::uint64_t length = 0;           // how much of it the file held
    };
    // How many pages put out of the cache it remembers, for each slot.
    static constexpr std::size_t remembered_per_slot = 4;

    // Makes the cache empty, with room for `slots` pages.
    void make_cache(std::size_t slots);
    // The page holding offset, read when not cached; nothing when the file
    // holds no byte there.
    const page* page_at(std::uint64_t offset);
    const unsigned char* page_data(const page& cached) const
    {
        return cache_.get() + static_cast<std::size_t>(&cached - pages_.get()) * page_size;
    }
    // pread into `into` until length bytes are had, the file ends or a read
    // fails; answers how many were had.
    std::uint64_t read_file(std::uint64_t offset, unsigned char* into, std::uint64_t length);

    unique_fd fd_;
    byte_view memory_;  // the data in hand, when there is no file
    std::uint64_t size_ = 0;
    std::uint64_t end_ = 0;
    int error_ = 0;
    std::uint64_t bytes_read_ = 0;
    // Every offset at or past this one starts a text that has no zero byte
    // before the file's end, so that many texts that start inside one long
    // unterminated run do not each scan it.
    std::uint64_t unterminated_from_ = UINT64_MAX;
    // The cached pages and their bytes: page k of the file in slot k
    // modulo slots_.
    std::unique_ptr<page[]> pages_;
    std::unique_ptr<unsigned char[]> cache_;
    std::size_t slots_ = first_slots;
    // Pages put out of the cache lately, page k at k modulo their number.
    std::unique_ptr<std::uint64_t[]> put_out_;
    std::uint64_t misses_ = 0;            // since the cache last grew
    std::uint64_t read_again_ = 0;        // of them, of pages put out lately
    std::vector<unsigned char> scratch_;  // what spans pages
};

// A part of a file read through a file_reader: offsets count from the
// part's start, and every text and word read lies wholly inside it.
class file_region {
public:
    file_region(file_reader& reader, std::uint64_t offset, std::uint64_t length)
        : reader_(&reader), offset_(offset), length_(length)
    {
    }

    std::uint64_t size() const { return length_; }
    bool contains(std::uint64_t offset, std::uint64_t length) const
    {
        return offset <= length_ && length <= length_ - offset;
    }
    // How much of the part the file is known to hold: all of it, or less
    // once the file has been found cut short.
    std::uint64_t held() const
    {
        const std::uint64_t end = reader_->end();
        if (end <= offset_)
            return 0;
        return end - offset_ < length_ ? end - offset_ : length_;
    }

    std::optional<std::uint32_t> u32_at(std::uint64_t offset) const
    {
        if (!contains(offset, 4))
            return std::nullopt;
        return reader_->u32_at(offset_ + offset);
    }
    // As file_reader::text_at, within the part.
    std::optional<std::string_view> text_at(std::uint64_t offset) const
    {
        if (offset >= length_)
            return std::nullopt;
        std::optional<std::string_view> text = reader_->text_at(offset_ + offset);
        if (!text || text->size() >= length_ - offset)
            return std::nullopt;
        return text;
    }

private:
    file_reader* reader_;
    std::uint64_t offset_;
    std::uint64_t length_;
};
