#include "charmaps/charmap_workers.h"

#include <cerrno>
#include <cstring>
#include <memory>
#include <new>
#include <optional>
#include <sched.h>
#include <unistd.h>
#include <vector>

#include "support/alloc.h"
#include "support/memory_mapping.h"

// Beyond this many, more workers only crowd the processors that their
// decompressors need.
static constexpr std::size_t charmap_workers_most = 8;

std::size_t default_charmap_workers()
{
    cpu_set_t processors;
    if (sched_getaffinity(0, sizeof processors, &processors) != 0)
        return charmap_workers_most;
    std::size_t count = static_cast<std::size_t>(CPU_COUNT(&processors));
    if (count <= 1)
        return 0;
    return count < charmap_workers_most ? count : charmap_workers_most;
}

namespace {

// What a worker found for one charmap, in the shared area.
struct shared_finding {
    bool read = false;                 // read, or found unreadable in every form
    const char* first_name = nullptr;  // in the writer's room in the shared area
};

// Keeps what one worker finds in the shared area: the names in a room of
// its own, so that workers never write the same bytes.
class shared_recorder {
public:
    shared_recorder(shared_finding* findings, char* room, std::size_t room_size)
        : findings_(findings), room_(room), room_size_(room_size)
    {
    }

    window_end record(std::size_t index, charmap_job&, const char* first_name)
    {
        shared_finding& finding = findings_[index];
        if (first_name != nullptr) {
            std::size_t size = std::strlen(first_name) + 1;
            // A name that does not fit is left for the listing itself.
            if (size > room_size_ - used_)
                return window_end::stalled;
            finding.first_name =
                static_cast<const char*>(std::memcpy(room_ + used_, first_name, size));
            used_ += size;
        }
        finding.read = true;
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
[[noreturn]] void run_worker(charmap_window& window, shared_recorder& recorder, window_end& end)
{
    end = read_charmaps(window, recorder);
    // Out of memory, the others stop at once and the listing ends; stalled,
    // they finish what they have, and what is left is read alone.
    if (end == window_end::out_of_memory)
        window.queue().abandon();
    else if (end == window_end::stalled)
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

}  // namespace

window_end read_charmaps_in_workers(const char* directory, std::span<charmap_job* const> jobs,
                                    std::size_t workers, std::size_t ahead)
{
    // The shared area: the queue, each worker's end, one finding per
    // charmap, and a room per worker for the names, large enough for one
    // worker to keep typical names of every charmap.
    std::size_t room_size = 4096 + 48 * jobs.size();
    std::size_t ends_at = aligned(sizeof(charmap_queue));
    std::size_t findings_at = ends_at + aligned(workers * sizeof(window_end));
    std::size_t rooms_at = findings_at + aligned(jobs.size() * sizeof(shared_finding));
    std::optional<memory_mapping> area =
        memory_mapping::map_shared_anonymous(rooms_at + workers * room_size);
    if (!area)
        return errno == ENOMEM ? window_end::out_of_memory : window_end::finished;
    auto* queue = new (area->data()) charmap_queue(jobs);
    auto* ends = reinterpret_cast<window_end*>(area->data() + ends_at);
    std::uninitialized_fill_n(ends, workers, window_end::finished);
    auto* findings = reinterpret_cast<shared_finding*>(area->data() + findings_at);
    std::uninitialized_value_construct_n(findings, jobs.size());
    auto* rooms = reinterpret_cast<char*>(area->data() + rooms_at);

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
        recorders.emplace_back(findings, rooms + i * room_size, room_size);
    }

    bool out_of_memory = false;
    for (std::size_t i = 0; i < workers; ++i) {
        pid_t id = fork();
        if (id == 0)
            run_worker(*windows[i], recorders[i], ends[i]);
        if (id > 0) {
            started.emplace_back(id);
            continue;
        }
        // Fewer workers than hoped for is only a slower listing, down to
        // none, when everything is read alone.
        if (errno == ENOMEM) {
            out_of_memory = true;
            queue->abandon();
        }
        break;
    }
    for (child_process& worker : started)
        worker.wait();
    for (std::size_t i = 0; i < started.size(); ++i)
        out_of_memory |= ends[i] == window_end::out_of_memory;
    if (out_of_memory)
        return window_end::out_of_memory;

    // Every worker is gone: what they found is copied out of the area
    // before it is unmapped.
    for (std::size_t i = 0; i < jobs.size(); ++i) {
        if (!findings[i].read)
            continue;
        jobs[i]->done = true;
        if (findings[i].first_name != nullptr)
            jobs[i]->first_name.reset(strdup_or_die(findings[i].first_name));
    }
    return window_end::finished;
}
