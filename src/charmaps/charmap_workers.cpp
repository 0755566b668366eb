// SPDX-License-Identifier: MIT
#include "charmaps/charmap_workers.h"

#include <atomic>
#include <csignal>
#include <cstring>
#include <memory>
#include <new>
#include <optional>
#include <sched.h>
#include <sys/prctl.h>
#include <unistd.h>
#include <vector>

#include "support/alloc.h"
#include "support/memory_mapping.h"

// Beyond this many, more workers only crowd the processors that their
// decompressors need.
static constexpr std::size_t charmap_workers_most = 8;

std::size_t default_charmap_workers()
{
    if (!charmap_workers_share_cells)
        return 0;
    cpu_set_t processors;
    if (sched_getaffinity(0, sizeof processors, &processors) != 0)
        return charmap_workers_most;
    std::size_t count = static_cast<std::size_t>(CPU_COUNT(&processors));
    if (count <= 1)
        return 0;
    return count < charmap_workers_most ? count : charmap_workers_most;
}

namespace {

// What a worker found for one charmap, in the shared area. A worker may be
// killed at any moment, so the listing must never see a finding that is
// only half written: the name and the error number are stored first, and
// the flag that makes them count is stored last with release ordering and
// read with acquire ordering, an order the language guarantees for atomics
// that are lock-free, and so address-free, in memory shared by processes
// (the only ones that shared cells are where workers are started). Plain
// stores would leave the order to the compiler.
struct shared_finding {
    shared_cell<bool> read{false};     // read, or found unreadable in every form
    const char* first_name = nullptr;  // in the writer's room in the shared area
    int unread_error = 0;              // as in charmap_job
};

// Keeps what one worker finds in the shared area: the names in a room of
// its own, so that workers never write the same bytes.
class shared_recorder {
public:
    shared_recorder(shared_finding* findings, char* room, std::size_t room_size)
        : findings_(findings), room_(room), room_size_(room_size)
    {
    }

    window_end record(std::size_t index, charmap_job&, const char* first_name, int unread_error)
    {
        shared_finding& finding = findings_[index];
        if (first_name != nullptr) {
            std::size_t size = std::strlen(first_name) + 1;
            // A name that does not fit ends this worker only; the charmap
            // is left for the listing itself.
            if (size > room_size_ - used_)
                return window_end::out_of_room;
            finding.first_name =
                static_cast<const char*>(std::memcpy(room_ + used_, first_name, size));
            used_ += size;
        }
        finding.unread_error = unread_error;
        finding.read.store(true, std::memory_order_release);
        return window_end::finished;
    }

private:
    shared_finding* findings_;
    char* room_;
    std::size_t room_size_;
    std::size_t used_ = 0;
};

// A worker's whole life after the fork: it reports through the shared area
// and ends without running anything of the program's own exit, which
// belongs to the listing process (its buffered output, its exit checks,
// its message when memory runs out).
[[noreturn]] void run_worker(pid_t listing, charmap_window& window, shared_recorder& recorder)
{
    // A worker never outlives the listing, however the listing ends: the
    // kernel kills it when its parent goes, and its decompressors then meet
    // a broken pipe at their next write. A listing that was gone before the
    // request was made would never send the signal, so the parent is looked
    // at once more after it.
    if (prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || getppid() != listing)
        _exit(0);
    window_end ended = read_charmaps(window, recorder);
    // Out of memory, the others stop at once; stalled, they finish what
    // they have. Either way what is left is read alone, where only what a
    // listing of one charmap at a time would meet can end the program: a
    // worker has less room than the listing alone, the shared area
    // included. A full room is this worker's own affair.
    if (ended == window_end::out_of_memory)
        window.queue().abandon();
    else if (ended == window_end::stalled)
        window.queue().stop();
    // Nothing is destroyed on the way out, so the decompressors still
    // running are reaped here, where no one is left behind.
    window.close_all();
    _exit(0);
}

std::size_t aligned(std::size_t size)
{
    constexpr std::size_t alignment = alignof(std::max_align_t);
    return (size + alignment - 1) / alignment * alignment;
}

// Where the parts of the shared area lie: the queue, one finding per
// charmap, and a room per worker for the names, large enough for one
// worker to keep typical names of every charmap.
struct area_layout {
    area_layout(std::size_t workers, std::size_t charmaps)
        : room_size(4096 + 48 * charmaps),
          findings_at(aligned(sizeof(charmap_queue))),
          rooms_at(findings_at + aligned(charmaps * sizeof(shared_finding))),
          size(rooms_at + workers * room_size)
    {
    }
    std::size_t room_size;
    std::size_t findings_at;
    std::size_t rooms_at;
    std::size_t size;
};

}  // namespace

void read_charmaps_in_workers(const char* directory, std::span<charmap_job* const> jobs,
                              std::size_t workers, std::size_t ahead)
{
    // Cells that are not atomics cannot be shared: everything is left for
    // the listing's own process.
    if (!charmap_workers_share_cells)
        return;
    // The workers are only a faster way to the same listing: an area that
    // cannot be had for this many (an address-space limit that the listing
    // alone fits in, say) means fewer, down to none, when everything is
    // read alone.
    std::optional<memory_mapping> area;
    for (; workers > 0; workers /= 2) {
        area = memory_mapping::map_shared_anonymous(area_layout(workers, jobs.size()).size);
        if (area)
            break;
    }
    if (!area)
        return;
    area_layout layout(workers, jobs.size());
    auto* queue = new (area->data()) charmap_queue(jobs);
    auto* findings = reinterpret_cast<shared_finding*>(area->data() + layout.findings_at);
    std::uninitialized_default_construct_n(findings, jobs.size());
    auto* rooms = reinterpret_cast<char*>(area->data() + layout.rooms_at);

    // Everything the workers use is made here, before the first of them
    // starts, so that only this process ever ends the program.
    std::vector<std::unique_ptr<charmap_window>> windows;
    std::vector<shared_recorder> recorders;
    std::vector<child_process> started;
    windows.reserve(workers);
    recorders.reserve(workers);
    started.reserve(workers);
    for (std::size_t i = 0; i < workers; ++i) {
        windows.push_back(std::make_unique<charmap_window>(directory, *queue, ahead, false));
        recorders.emplace_back(findings, rooms + i * layout.room_size, layout.room_size);
    }

    pid_t listing = getpid();
    for (std::size_t i = 0; i < workers; ++i) {
        pid_t id = fork();
        if (id == 0)
            run_worker(listing, *windows[i], recorders[i]);
        // A worker that cannot be started, for whatever reason, is only a
        // slower listing: fewer workers, down to none.
        if (id < 0)
            break;
        started.emplace_back(id);
    }
    for (child_process& worker : started)
        worker.wait();

    // Every worker is gone: what they found is copied out of the area
    // before it is unmapped. A worker that ran out of memory, or was killed
    // part-way, leaves its charmaps unread, for the listing itself.
    for (std::size_t i = 0; i < jobs.size(); ++i) {
        if (!findings[i].read.load(std::memory_order_acquire))
            continue;
        jobs[i]->done = true;
        jobs[i]->unread_error = findings[i].unread_error;
        if (findings[i].first_name != nullptr)
            jobs[i]->first_name.reset(strdup_or_die(findings[i].first_name));
    }
}
