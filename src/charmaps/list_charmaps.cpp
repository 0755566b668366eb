// SPDX-License-Identifier: MIT
#include "charmaps/list_charmaps.h"

#include <cerrno>
#include <cstddef>
#include <error.h>
#include <libintl.h>
#include <vector>

#include "charmaps/charmap_walker.h"
#include "charmaps/charmap_window.h"
#include "charmaps/charmap_workers.h"
#include "support/alloc.h"
#include "support/messages.h"
#include "support/name_set.h"
#include "support/standard_streams.h"

// How many charmaps a window opens ahead of the one being read. Starting a
// decompressor costs far more than scanning a header, and a few started
// ahead overlap their start-up with the scan; more gain little and cost one
// descriptor and one process each. Beside other workers, each window needs
// fewer.
static constexpr std::size_t charmap_lookahead_alone = 8;
static constexpr std::size_t charmap_lookahead_per_worker = 2;

// Every name of the directory, in the order it yields them. Walking first
// lets the workers share the charmaps without sharing the walker, and leaves
// the directory closed while they read.
static std::vector<charmap_job> walk_charmaps(const char* directory)
{
    std::vector<charmap_job> jobs;
    std::unique_ptr<charmap_walker> walker = charmap_walk_open(directory);
    if (!walker)
        return jobs;
    while (const char* name = charmap_walk_next(*walker))
        jobs.push_back(charmap_job{heap_chars(strdup_or_die(name)), heap_chars(), false});
    charmap_walk_close(std::move(walker));
    return jobs;
}

// The charmaps that are not done yet.
static std::vector<charmap_job*> undone(std::vector<charmap_job>& jobs)
{
    std::vector<charmap_job*> left;
    for (charmap_job& job : jobs) {
        if (!job.done)
            left.push_back(&job);
    }
    return left;
}

// Reads what is left with one window in this process, as the only holder
// of charmaps.
static window_end read_charmaps_alone(const char* directory, std::span<charmap_job* const> jobs,
                                      std::size_t ahead)
{
    charmap_queue queue(jobs);
    charmap_window window(directory, queue, ahead, true);
    job_recorder recorder;
    return read_charmaps(window, recorder);
}

// What leaves the header of a charmap that is there unread: a refusal of
// processes or descriptors that lasted, or a path too long to be opened;
// in the order their losses are reported.
static constexpr int unread_reasons[] = {EAGAIN, EMFILE, ENFILE, ENAMETOOLONG};

// Says why some headers could not be read, once for each reason, with how
// many charmaps it cost; true when there was anything to say.
static bool report_unread_headers(const std::vector<charmap_job>& jobs)
{
    flush_standard_output();
    bool reported = false;
    for (int reason : unread_reasons) {
        std::size_t count = 0;
        for (const charmap_job& job : jobs)
            count += job.unread_error == reason ? 1 : 0;
        if (count == 0)
            continue;
        error(0, reason,
              dcngettext(nullptr, "cannot read the header of %zu character map",
                         "cannot read the headers of %zu character maps", count, LC_MESSAGES),
              count);
        reported = true;
    }
    return reported;
}

int list_charmaps(const data_paths& paths)
{
    std::vector<charmap_job> jobs = walk_charmaps(paths.charmap_dir);

    std::size_t workers = charmap_worker_count(default_charmap_workers());
    if (workers > jobs.size())
        workers = jobs.size();
    if (workers > 0) {
        std::vector<charmap_job*> all = undone(jobs);
        read_charmaps_in_workers(paths.charmap_dir, all, workers,
                                 charmap_lookahead_window(charmap_lookahead_per_worker));
    }
    std::vector<charmap_job*> left = undone(jobs);
    if (!left.empty()
        && read_charmaps_alone(paths.charmap_dir, left,
                               charmap_lookahead_window(charmap_lookahead_alone))
               == window_end::out_of_memory) {
        // Every decompressor and every worker has been reaped by now, so
        // that ending here leaves nothing behind.
        exit_memory_exhausted();
    }

    // The set is filled here alone, in the order of the walk, and gives its
    // names back when the listing returns.
    name_set charmaps;
    for (const charmap_job& job : jobs) {
        charmaps.add_copy(job.name.get());
        if (job.first_name)
            charmaps.add_copy(job.first_name.get());
    }
    charmaps.print();
    // What could not be read is said after everything that could, and the
    // status says so.
    return report_unread_headers(jobs) ? 1 : 0;
}
