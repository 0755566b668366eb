// SPDX-License-Identifier: MIT
// The listing's own choice of workers, seen from outside: on one processor
// it reads every charmap itself, since workers there only take turns with
// the decompressors they would overlap.
#include <cerrno>
#include <filesystem>
#include <gtest/gtest.h>
#include <sched.h>
#include <string>

#include "charmaps/shared_cell.h"
#include "charmaps_limits/limits_fixture.h"

namespace {

// The first `count` processors that this process may run on, or an empty
// set when it may run on fewer.
cpu_set_t allowed_processors(int count)
{
    cpu_set_t allowed;
    cpu_set_t chosen;
    CPU_ZERO(&chosen);
    if (sched_getaffinity(0, sizeof allowed, &allowed) != 0)
        return chosen;
    int taken = 0;
    for (int cpu = 0; cpu < CPU_SETSIZE && taken < count; ++cpu) {
        if (CPU_ISSET(cpu, &allowed)) {
            CPU_SET(cpu, &chosen);
            ++taken;
        }
    }
    if (taken < count)
        CPU_ZERO(&chosen);
    return chosen;
}

// Runs the listing pinned to `processors`, which the child inherits from
// the thread that starts it, with the shim marking the first fork (a worker
// being started) and refusing it.
run_result list_pinned(const limits_tree& tree, const cpu_set_t& processors,
                       const std::string& marker, const char* binary = fixture_binary())
{
    cpu_set_t own;
    if (sched_getaffinity(0, sizeof own, &own) != 0)
        throw std::runtime_error("cannot read this thread's processors");
    if (sched_setaffinity(0, sizeof processors, &processors) != 0)
        throw std::runtime_error("cannot pin this thread");
    run_options options;
    // The build's own worker count: no LOCALE_TEST_CHARMAP_WORKERS.
    options.env = {machine_path,
                   "LOCALE_FIXTURE_ROOT=" + tree.root.path(),
                   std::string("LD_PRELOAD=") + FAILING_CALLS_LIBRARY,
                   "FAIL_CALL=fork",
                   "FAIL_AT=1",
                   "FAIL_ERRNO=" + std::to_string(EAGAIN),
                   "FAIL_MARKER=" + marker};
    run_result result = run_program({binary, "-m"}, options);
    sched_setaffinity(0, sizeof own, &own);
    return result;
}

// The whole listing, read by the listing's own process: no worker was
// forked (the shim leaves its marker at the first fork) and none is left.
void expect_listing_without_workers(const run_result& result, const limits_tree& tree,
                                    const std::string& marker)
{
    EXPECT_FALSE(std::filesystem::exists(marker)) << "a worker was started";
    EXPECT_EQ(result.status, 0) << result;
    EXPECT_EQ(result.out, tree.listing()) << result;
    EXPECT_EQ(result.err, "") << result;
    EXPECT_EQ(orphans_left(), 0) << "processes left behind";
}

TEST(single_processor, listing_starts_no_worker)
{
    adopt_orphans();
    limits_tree tree(40, 10);
    temp_dir scratch;
    const std::string marker = scratch / "forked";
    run_result result = list_pinned(tree, allowed_processors(1), marker);
    expect_listing_without_workers(result, tree, marker);
}

// Shows that the marker does tell a listing with workers.
TEST(single_processor, two_processors_start_workers)
{
    if (!charmap_workers_share_cells)
        GTEST_SKIP() << "the target's atomics are not lock-free: the listing starts no workers";
    cpu_set_t two = allowed_processors(2);
    if (CPU_COUNT(&two) < 2)
        GTEST_SKIP() << "this process may run on one processor only";
    adopt_orphans();
    limits_tree tree(40, 10);
    temp_dir scratch;
    const std::string marker = scratch / "forked";
    list_pinned(tree, two, marker);
    EXPECT_TRUE(std::filesystem::exists(marker)) << "no worker was started";
    EXPECT_EQ(orphans_left(), 0) << "processes left behind";
}

// As built for a target whose atomics are not lock-free, the listing reads
// every charmap in its own process, to the same output, however many
// processors it may run on.
TEST(single_processor, unshared_cells_start_no_worker_on_two_processors)
{
    cpu_set_t two = allowed_processors(2);
    if (CPU_COUNT(&two) < 2)
        GTEST_SKIP() << "this process may run on one processor only";
    adopt_orphans();
    limits_tree tree(40, 10);
    temp_dir scratch;
    const std::string marker = scratch / "forked";
    run_result result = list_pinned(tree, two, marker, unshared_fixture_binary());
    expect_listing_without_workers(result, tree, marker);
}

}  // namespace
