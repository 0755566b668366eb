// SPDX-License-Identifier: MIT
#include "charmaps/charmap_window.h"

#include <cstring>
#include <utility>

charmap_window::charmap_window(const char* directory, charmap_queue& queue, std::size_t ahead,
                               bool alone)
    : directory_(directory), queue_(queue), ahead_(ahead), alone_(alone)
{
    // One more of each than the window holds at rest: the charmap handed
    // out, and the child just closed before the oldest is waited for.
    opened_.reserve(ahead + 1);
    closing_.reserve(ahead + 1);
}

void charmap_window::reap_closing()
{
    for (child_process& child : closing_)
        child.wait();
    closing_.clear();
}

void charmap_window::close_all()
{
    opened_.clear();
    reap_closing();
}

std::optional<opened_charmap> charmap_window::next()
{
    // Each charmap is opened in the order the queue gives them, exactly as
    // it would be alone; only the moment at which its decompressor starts
    // moves earlier.
    while (end_ == window_end::finished && opened_.size() <= ahead_) {
        if (pending_ == charmap_queue::none) {
            pending_ = queue_.take();
            if (pending_ == charmap_queue::none)
                break;
        }
        charmap_job& job = queue_.job(pending_);
        charmap_stream stream = charmap_file_open(directory_, job.name.get());
        if (!stream && stream.failure() == charmap_failure::short_of_resources) {
            if (!closing_.empty()) {
                // Children being torn down, and unreaped ones, still count
                // as processes; reaped, they make room.
                reap_closing();
                continue;
            }
            if (!opened_.empty()) {
                // What is open is all that fits: read no further ahead from
                // now on, and try this one again once the one in front has
                // been closed.
                ahead_ = opened_.size() - 1;
                break;
            }
            if (!alone_) {
                // What is missing may be held by another worker.
                end_ = window_end::stalled;
                break;
            }
            // Nothing else is held, and a refusal may pass: another
            // process may end a child or close a descriptor any moment.
            if (waiting_.pause())
                continue;
            // It lasted: the charmap goes out empty, with the refusal's
            // error number, and no other form is read in its place.
        }
        if (!stream && stream.failure() == charmap_failure::out_of_memory) {
            end_ = window_end::out_of_memory;
            break;
        }
        waiting_.item_done(stream.failure() != charmap_failure::short_of_resources);
        opened_.push_back(
            opened_charmap{std::exchange(pending_, charmap_queue::none), &job, std::move(stream)});
    }
    if (end_ == window_end::out_of_memory || opened_.empty())
        return std::nullopt;
    std::optional<opened_charmap> front(std::move(opened_.front()));
    opened_.erase(opened_.begin());
    return front;
}

void charmap_window::close(opened_charmap& charmap)
{
    // The header has been read: nothing more is wanted from the
    // decompressor, which is ended rather than left to reach its next
    // write, since one that has stopped writing might never reach it.
    child_process decompressor = charmap.stream.close_stream();
    end_decompressor(decompressor);
    if (decompressor)
        closing_.push_back(std::move(decompressor));
    // Only reaped children leave the list, so that moving the others up
    // never waits for one.
    std::size_t reaped = 0;
    while (reaped < closing_.size() && closing_[reaped].try_wait())
        ++reaped;
    // Children rarely end out of order; the bound holds all the same.
    while (closing_.size() - reaped > ahead_)
        closing_[reaped++].wait();  // waits for the oldest
    closing_.erase(closing_.begin(), closing_.begin() + static_cast<std::ptrdiff_t>(reaped));
}

window_end job_recorder::record(std::size_t, charmap_job& job, const char* first_name,
                                int unread_error)
{
    if (first_name != nullptr) {
        // The C library's copy, not the program's own allocator, so that
        // running out is reported instead of ending the program.
        char* copy = strdup(first_name);
        if (copy == nullptr)
            return window_end::out_of_memory;
        job.first_name.reset(copy);
    }
    job.unread_error = unread_error;
    job.done = true;
    return window_end::finished;
}
