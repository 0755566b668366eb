// SPDX-License-Identifier: MIT
// The charmaps of a listing, opened a few ahead of the one being read, so
// that the decompressors of the next ones start up and fill their pipes
// while the current header is scanned. Several windows may share one queue
// of charmaps, each in a worker process of its own.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "charmaps/charmap_file.h"
#include "charmaps/charmap_names.h"
#include "charmaps/shared_cell.h"
#include "support/heap_block.h"
#include "support/shortage_wait.h"

using heap_chars = heap_block<char[]>;

// One charmap of the listing and what reading it found.
struct charmap_job {
    heap_chars name;        // the file name, compression suffix removed
    heap_chars first_name;  // the first name the header declares, if any
    bool done = false;      // read, or found unreadable in every form
    // The error number of a refusal of processes or descriptors that lasted
    // through every wait, or of a path too long to be opened, so that the
    // header could not be read; 0 when it was read, or when the charmap
    // simply cannot be read in any form.
    int unread_error = 0;
};

// Hands out each of its charmaps once, by position, to any number of
// windows. It holds nothing but shared cells and a view of the jobs, so
// that it works the same from shared memory, for the processes forked
// after it was placed there.
class charmap_queue {
public:
    static constexpr std::size_t none = SIZE_MAX;

    explicit charmap_queue(std::span<charmap_job* const> jobs) : jobs_(jobs) {}
    charmap_queue(const charmap_queue&) = delete;
    charmap_queue& operator=(const charmap_queue&) = delete;

    // The position of the next charmap, or none when there is none left or
    // the queue has been stopped.
    std::size_t take()
    {
        if (stopped_.load(std::memory_order_relaxed))
            return none;
        std::size_t index = next_.fetch_add(1, std::memory_order_relaxed);
        return index < jobs_.size() ? index : none;
    }
    charmap_job& job(std::size_t index) const { return *jobs_[index]; }
    std::size_t size() const { return jobs_.size(); }

    // Nothing more is handed out; what was handed out is finished.
    void stop() { stopped_.store(true, std::memory_order_relaxed); }
    // Nothing more is handed out, and what was handed out need not be
    // finished: the listing is ending.
    void abandon()
    {
        abandoned_.store(true, std::memory_order_relaxed);
        stop();
    }
    bool abandoned() const { return abandoned_.load(std::memory_order_relaxed); }

private:
    std::span<charmap_job* const> jobs_;
    shared_cell<std::size_t> next_{0};
    shared_cell<bool> stopped_{false};
    shared_cell<bool> abandoned_{false};
};

struct opened_charmap {
    std::size_t index = charmap_queue::none;  // its position in the queue
    charmap_job* job = nullptr;
    charmap_stream stream;  // empty when no form of the charmap could be opened
};

// How a window's run came to an end.
enum class window_end {
    finished,  // every charmap it took was handed out
    // A charmap could not be had for want of processes or descriptors while
    // this window held nothing else; it is left unread, for a window that
    // runs alone once the others have finished.
    stalled,
    // A worker's room for names is full: the charmap just read is left
    // unread, for a window that runs alone; the other workers go on.
    out_of_room,
    out_of_memory,
};

class charmap_window {
public:
    // Opens the charmaps that `queue` hands out, from `directory`, keeping
    // up to `ahead` of them open beyond the one handed out. A window that
    // runs `alone` is the only holder of charmaps in the listing. Its room
    // is taken up front, so that a window run by a worker never allocates.
    charmap_window(const char* directory, charmap_queue& queue, std::size_t ahead, bool alone);
    charmap_window(const charmap_window&) = delete;
    charmap_window& operator=(const charmap_window&) = delete;

    // The next charmap, in the order the queue gives them, or nothing once
    // the window has come to its end(). The caller closes each one before
    // asking for the next, so that at most `ahead` + 1 charmaps, and as many
    // decompressors, are open.
    //
    // When the system refuses a process or a descriptor, what the window
    // holds is let go first: ended decompressors are reaped, and the window
    // reads no further ahead than what it already holds, trying the charmap
    // again once the one in front is closed. Only when it holds nothing
    // does the refusal count. Beside other windows, the window has then
    // stalled: what is missing may be held by another worker. Alone, it
    // waits and tries again, with growing pauses, for up to a second; a
    // refusal that outlasts them hands the charmap out empty, with the
    // error number of the refusal, so that the listing can say why its
    // header is missing. No other form of it is read in its place.
    std::optional<opened_charmap> next();

    // Closes a charmap that next() handed out and ends its decompressor,
    // which is reaped as soon as it has gone; waiting for it here would keep
    // the listing idle while the child is torn down, so up to `ahead` ended
    // children are left for later calls, and the oldest is waited for only
    // beyond that. Every child is reaped by the time the window is
    // destroyed.
    void close(opened_charmap& charmap);

    // Closes everything the window holds and reaps every child, for a
    // worker that is about to end without running destructors.
    void close_all();

    // How the run ended; finished while it is still running.
    window_end end() const { return end_; }
    charmap_queue& queue() const { return queue_; }

private:
    void reap_closing();

    const char* directory_;
    charmap_queue& queue_;
    std::size_t ahead_;
    bool alone_;
    window_end end_ = window_end::finished;
    shortage_wait waiting_;
    // Taken from the queue but not yet opened, for want of room.
    std::size_t pending_ = charmap_queue::none;
    std::vector<child_process> closing_;
    // Declared last, so that its streams are closed, and their children
    // waited for, before the ones already closed are.
    std::vector<opened_charmap> opened_;
};

// Keeps what was found in the jobs themselves, for a reader in the
// listing's own process.
class job_recorder {
public:
    // Keeps first_name (null when the header named nothing) as what the
    // charmap declared, and unread_error as why it could not be read, and
    // counts it as done.
    window_end record(std::size_t index, charmap_job& job, const char* first_name,
                      int unread_error);
};

// Reads the header of every charmap that the window hands out and gives the
// first name each declares to the recorder, until the window ends or
// another worker abandons the queue; a recorder (job_recorder or one of its
// kind) that answers anything but finished ends the reading with that end.
// Never ends the program.
template <typename recorder_type>
window_end read_charmaps(charmap_window& window, recorder_type& recorder)
{
    while (std::optional<opened_charmap> charmap = window.next()) {
        char** names =
            charmap->stream ? read_charmap_names(charmap->stream.get()) : no_charmap_names;
        // Nothing more is wanted from the decompressor: the window ends and
        // reaps it.
        window.close(*charmap);
        if (names == nullptr)
            return window_end::out_of_memory;
        // Only the first header name is listed: the code set when it comes
        // before any alias.
        window_end kept = recorder.record(charmap->index, *charmap->job, names[0],
                                          charmap->stream.unread_error());
        release_charmap_names(names);
        if (kept != window_end::finished)
            return kept;
        if (window.queue().abandoned())
            return window_end::finished;
    }
    return window.end();
}
