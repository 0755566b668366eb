// SPDX-License-Identifier: MIT
#include "support/file_reader.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <unistd.h>

file_reader::file_reader(unique_fd fd, std::uint64_t size)
    : fd_(std::move(fd)), size_(size), end_(size)
{
}

file_reader::file_reader(byte_view memory)
    : memory_(memory), size_(memory.size()), end_(memory.size())
{
}

std::uint64_t file_reader::read_file(std::uint64_t offset, unsigned char* into,
                                     std::uint64_t length)
{
    if (offset >= end_)
        return 0;
    if (length > end_ - offset)
        length = end_ - offset;
    if (!fd_) {
        std::memcpy(into, memory_.data() + offset, length);
        bytes_read_ += length;
        return length;
    }
    std::uint64_t had = 0;
    while (had < length) {
        const ssize_t got =
            pread(fd_.get(), into + had, length - had, static_cast<off_t>(offset + had));
        if (got > 0) {
            had += static_cast<std::uint64_t>(got);
            continue;
        }
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0 && error_ == 0)
            error_ = errno;
        break;
    }
    bytes_read_ += had;
    // A read that came back short found the file cut (or unreadable) from
    // there on: nothing past that point is asked of it again.
    if (had < length)
        end_ = offset + had;
    return had;
}

std::uint64_t file_reader::read(std::uint64_t offset, void* into, std::uint64_t length)
{
    return read_file(offset, static_cast<unsigned char*>(into), length);
}

void file_reader::make_cache(std::size_t slots)
{
    // No more slots than the file has pages: a small file costs a page or
    // two, however many files are read.
    const std::uint64_t file_pages = (size_ + page_size - 1) / page_size;
    slots_ = file_pages < slots ? static_cast<std::size_t>(file_pages) : slots;
    pages_ = std::make_unique<page[]>(slots_);
    cache_ = std::make_unique_for_overwrite<unsigned char[]>(slots_ * page_size);
    put_out_ = std::make_unique_for_overwrite<std::uint64_t[]>(slots_ * remembered_per_slot);
    std::fill_n(put_out_.get(), slots_ * remembered_per_slot, UINT64_MAX);
    misses_ = read_again_ = 0;
}

const file_reader::page* file_reader::page_at(std::uint64_t offset)
{
    if (offset >= end_)
        return nullptr;
    if (!pages_)
        make_cache(first_slots);
    const std::uint64_t number = offset / page_size;
    page* cached = &pages_[number % slots_];
    if (cached->number != number) {
        ++misses_;
        const std::size_t remembered = slots_ * remembered_per_slot;
        if (put_out_[number % remembered] == number)
            ++read_again_;
        // A quarter of the misses or more are of pages put out to make
        // room: the cache is too small for what is being read, and
        // doubles, starting empty.
        if (slots_ < most_slots && misses_ >= slots_ && 4 * read_again_ >= misses_) {
            make_cache(2 * slots_ < most_slots ? 2 * slots_ : most_slots);
            cached = &pages_[number % slots_];
        }
        if (cached->number != UINT64_MAX)
            put_out_[cached->number % (slots_ * remembered_per_slot)] = cached->number;
        cached->number = number;
        cached->length =
            read_file(number * page_size, cache_.get() + (number % slots_) * page_size, page_size);
    }
    if (offset - number * page_size >= cached->length)
        return nullptr;
    return cached;
}

std::optional<byte_view> file_reader::bytes(std::uint64_t offset, std::uint64_t length)
{
    auto inside = [&] { return offset <= end_ && length <= end_ - offset; };
    if (!inside())
        return std::nullopt;
    if (length == 0)
        return byte_view(scratch_.data(), 0);
    const std::uint64_t within = offset % page_size;
    if (within + length <= page_size) {
        const page* found = page_at(offset);
        if (found == nullptr || within + length > found->length)
            return std::nullopt;
        return byte_view(page_data(*found) + within, length);
    }
    // Across pages: gathered from them, so that what straddles a page
    // boundary costs no read of its own once its pages are cached; a long
    // stretch is read straight into scratch instead, past the cache.
    scratch_.resize(length);
    if (length > 2 * page_size) {
        if (read_file(offset, scratch_.data(), length) != length || !inside())
            return std::nullopt;
        return byte_view(scratch_.data(), length);
    }
    for (std::uint64_t done = 0; done < length;) {
        const std::uint64_t at = offset + done;
        const page* found = page_at(at);
        const std::uint64_t from = at % page_size;
        if (found == nullptr)
            return std::nullopt;
        std::uint64_t piece = found->length - from;
        if (piece > length - done)
            piece = length - done;
        std::memcpy(scratch_.data() + done, page_data(*found) + from, piece);
        done += piece;
        if (done < length && found->length < page_size)
            return std::nullopt;  // the file ends inside this page now
    }
    if (!inside())
        return std::nullopt;
    return byte_view(scratch_.data(), length);
}

std::optional<std::string_view> file_reader::text_at(std::uint64_t offset)
{
    bool copying = false;
    for (std::uint64_t at = offset;;) {
        if (at >= unterminated_from_) {
            // From here on no zero byte comes before the end, so none
            // does from where this text started either.
            if (offset < unterminated_from_)
                unterminated_from_ = offset;
            return std::nullopt;
        }
        const page* found = page_at(at);
        if (found == nullptr) {
            unterminated_from_ = offset;
            return std::nullopt;
        }
        const std::uint64_t base = found->number * page_size;
        std::uint64_t available = found->length;
        if (available > end_ - base)
            available = end_ - base;
        if (available > unterminated_from_ - base)
            available = unterminated_from_ - base;
        const unsigned char* start = page_data(*found) + (at - base);
        const std::uint64_t length = available - (at - base);
        const auto* zero = static_cast<const unsigned char*>(std::memchr(start, 0, length));
        if (zero != nullptr && !copying)
            return std::string_view(reinterpret_cast<const char*>(start),
                                    static_cast<std::size_t>(zero - start));
        // The text goes on past this page: it is gathered in scratch.
        if (!copying) {
            scratch_.clear();
            copying = true;
        }
        if (zero != nullptr) {
            scratch_.insert(scratch_.end(), start, zero + 1);
            return std::string_view(reinterpret_cast<const char*>(scratch_.data()),
                                    scratch_.size() - 1);
        }
        scratch_.insert(scratch_.end(), start, start + length);
        at += length;
    }
}
