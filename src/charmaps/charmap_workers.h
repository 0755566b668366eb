// SPDX-License-Identifier: MIT
// Reads charmaps in several worker processes at once. Starting a
// decompressor holds the caller until the child has replaced itself by the
// program, and the threads of one process would wait for each other there:
// every start maps and unmaps the child's stack in the memory they share.
// Processes of their own start their children side by side.
#pragma once

#include <cstddef>
#include <span>

#include "charmaps/charmap_window.h"

// How many worker processes the listing starts decompressors from: one per
// processor this process may run on, up to a few, and none when it may run
// on one processor only or when the target's atomics cannot be shared
// (charmap_workers_share_cells).
std::size_t default_charmap_workers();

// Reads the charmaps of `jobs` from `directory` in up to `workers` worker
// processes, each with a window `ahead` deep, and returns once every worker
// has ended and been reaped, with what they found kept in the jobs. Those
// that are not done afterwards (no worker could be started, one stalled for
// want of processes or descriptors, filled its room for names or was
// killed, ran out of memory; or workers cannot share cells on this target)
// are left for a window that runs alone. Nothing that goes wrong here ends
// the program or changes the listing: workers are only a faster way to it.
void read_charmaps_in_workers(const char* directory, std::span<charmap_job* const> jobs,
                              std::size_t workers, std::size_t ahead);
