// SPDX-License-Identifier: MIT
#include "charmaps/charmap_workers.h"

#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <unistd.h>
#include <vector>

#include "support/charmap_tree.h"
#include "support/temp_dir.h"

namespace {

// Writes count gzip-compressed charmaps CM-0, CM-1, ... into dir, CM-i
// declaring code_set(i), and the listing's jobs for them, in that order.
template <typename code_set_of>
std::vector<charmap_job> compressed_charmap_jobs(const temp_dir& dir, int count,
                                                 code_set_of code_set)
{
    std::vector<std::string> compressed;
    for (int i = 0; i < count; ++i) {
        std::string name = "CM-" + std::to_string(i);
        write_file(dir / name, charmap_text({"<code_set_name> " + code_set(i)}));
        compressed.push_back(dir / name);
    }
    compress_files(compressed, "gzip");
    std::vector<charmap_job> jobs(count);
    for (int i = 0; i < count; ++i)
        jobs[i].name.reset(strdup(("CM-" + std::to_string(i)).c_str()));
    return jobs;
}

std::vector<charmap_job*> job_pointers(std::vector<charmap_job>& jobs)
{
    std::vector<charmap_job*> pointers;
    for (charmap_job& job : jobs)
        pointers.push_back(&job);
    return pointers;
}

TEST(charmap_workers, a_worker_whose_room_is_full_stops_alone)
{
    if (!charmap_workers_share_cells)
        GTEST_SKIP() << "the target's atomics are not lock-free: no workers are started";
    // CM-0 declares a name longer than a worker's whole room for names;
    // the others are ordinary. The worker that reads CM-0 must end there,
    // leaving it (and what it had opened ahead) for the listing, while the
    // other goes on through the queue.
    temp_dir dir;
    const int count = 40;
    std::vector<charmap_job> jobs = compressed_charmap_jobs(dir, count, [](int i) {
        return i == 0 ? std::string(64 * 1024, 'L') : "CS-" + std::to_string(i);
    });
    std::vector<charmap_job*> pointers = job_pointers(jobs);
    const std::size_t ahead = 2;
    read_charmaps_in_workers(dir.path().c_str(), pointers, 2, ahead);

    EXPECT_FALSE(jobs[0].done) << "a name that did not fit was kept";
    int left = 0;
    for (int i = 1; i < count; ++i) {
        if (!jobs[i].done) {
            ++left;
            continue;
        }
        ASSERT_TRUE(jobs[i].first_name) << i;
        EXPECT_STREQ(jobs[i].first_name.get(), ("CS-" + std::to_string(i)).c_str());
    }
    // At most what the full worker had taken ahead of CM-0 is left.
    EXPECT_LE(left, static_cast<int>(ahead)) << "the other worker stopped too";
    EXPECT_EQ(child_processes(getpid()), std::vector<pid_t>{});
}

TEST(charmap_workers, names_that_together_overflow_a_room_are_kept_whole_or_left)
{
    if (!charmap_workers_share_cells)
        GTEST_SKIP() << "the target's atomics are not lock-free: no workers are started";
    // Each name fits a worker's room, but together they fill it many times
    // over: a worker stops at the first that no longer fits, and whatever
    // it kept before is kept whole.
    temp_dir dir;
    const int count = 60;
    auto code_set = [](int i) { return "CS-" + std::to_string(i) + "-" + std::string(1000, 'x'); };
    std::vector<charmap_job> jobs = compressed_charmap_jobs(dir, count, code_set);
    std::vector<charmap_job*> pointers = job_pointers(jobs);
    read_charmaps_in_workers(dir.path().c_str(), pointers, 2, 2);

    int done = 0;
    for (int i = 0; i < count; ++i) {
        if (!jobs[i].done)
            continue;
        ++done;
        ASSERT_TRUE(jobs[i].first_name) << i;
        EXPECT_EQ(jobs[i].first_name.get(), code_set(i)) << i;
    }
    EXPECT_GT(done, 0) << "no worker kept anything";
    EXPECT_LT(done, count) << "the rooms held every name: nothing overflowed";
    EXPECT_EQ(child_processes(getpid()), std::vector<pid_t>{});
}

}  // namespace
