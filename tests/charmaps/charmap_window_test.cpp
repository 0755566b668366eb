// SPDX-License-Identifier: MIT
#include "charmaps/charmap_window.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <unistd.h>
#include <vector>

#include "charmaps/charmap_names.h"
#include "charmaps/descriptor_room.h"
#include "support/charmap_tree.h"
#include "support/temp_dir.h"

namespace {

// A directory of `count` charmaps, CM-<i> declaring the code set CS-<i>:
// most through gzip, some through bzip2, every eleventh or so plain.
void build_directory(const temp_dir& dir, int count, std::size_t table_lines = 50)
{
    std::vector<std::string> gz, bz2;
    for (int i = 0; i < count; ++i) {
        std::string name = "CM-" + std::to_string(i);
        write_file(dir / name,
                   charmap_text({"<code_set_name> CS-" + std::to_string(i)}, table_lines));
        if (i % 7 == 3)
            bz2.push_back(dir / name);
        else if (i % 11 != 5)
            gz.push_back(dir / name);
    }
    compress_files(gz, "gzip");
    compress_files(bz2, "bzip2");
}

// The jobs of a listing of CM-0 ... CM-<count - 1>, and the queue over them.
struct job_list {
    explicit job_list(int count)
    {
        for (int i = 0; i < count; ++i)
            names.push_back("CM-" + std::to_string(i));
        jobs.resize(names.size());
        for (std::size_t i = 0; i < names.size(); ++i) {
            jobs[i].name.reset(strdup(names[i].c_str()));
            pointers.push_back(&jobs[i]);
        }
    }
    std::vector<std::string> names;
    std::vector<charmap_job> jobs;
    std::vector<charmap_job*> pointers;
};

std::string first_name(const charmap_job& job)
{
    return job.first_name ? job.first_name.get() : "";
}

// Reads the list's charmaps with one window while only `room` descriptors
// are free; the window and its children are gone when it returns.
window_end read_with_descriptor_room(const temp_dir& dir, job_list& list, std::size_t ahead,
                                     bool alone, int room)
{
    charmap_queue queue(list.pointers);
    charmap_window window(dir.path().c_str(), queue, ahead, alone);
    job_recorder recorder;
    scoped_descriptor_room limit(room);
    return read_charmaps(window, recorder);
}

TEST(charmap_window, closing_reaps_ended_decompressors_while_the_window_runs)
{
    temp_dir dir;
    const int count = 200;
    build_directory(dir, count);
    for (std::size_t ahead : {0, 1, 4, 8}) {
        SCOPED_TRACE("ahead " + std::to_string(ahead));
        std::vector<int> fds_before = open_descriptors();
        job_list list(count);
        std::vector<std::string> seen;
        std::size_t most_children = 0;
        {
            charmap_queue queue(list.pointers);
            charmap_window window(dir.path().c_str(), queue, ahead, true);
            while (std::optional<opened_charmap> charmap = window.next()) {
                std::size_t children = child_processes(getpid()).size();
                most_children = std::max(most_children, children);
                // Open ahead, the one handed out, and ended ones not yet
                // waited for.
                ASSERT_LE(children, 2 * ahead + 1);
                // One descriptor per open charmap.
                ASSERT_LE(open_descriptors().size(), fds_before.size() + ahead + 1);
                ASSERT_TRUE(charmap->stream) << charmap->job->name.get();
                char** names = scan_charmap_stream(charmap->stream.get());
                ASSERT_NE(names[0], nullptr) << charmap->job->name.get();
                seen.push_back(std::string(charmap->job->name.get()) + " " + names[0]);
                release_charmap_names(names);
                window.close(*charmap);
                // Closed, the charmap holds no descriptor, and its child is
                // one of the few that may still be ending.
                EXPECT_FALSE(charmap->stream);
                ASSERT_LE(child_processes(getpid()).size(), 2 * ahead);
            }
            // Before the window goes, only the last few closed may be left:
            // the others were reaped while the listing ran.
            EXPECT_LE(child_processes(getpid()).size(), ahead);
            EXPECT_EQ(window.end(), window_end::finished);
        }
        std::vector<std::string> expected;
        for (int i = 0; i < count; ++i)
            expected.push_back("CM-" + std::to_string(i) + " CS-" + std::to_string(i));
        EXPECT_EQ(seen, expected);
        EXPECT_EQ(open_descriptors(), fds_before);
        EXPECT_EQ(child_processes(getpid()), std::vector<pid_t>{});
        // Reading ahead does start decompressors before they are needed.
        if (ahead > 0) {
            EXPECT_GT(most_children, 1u);
        }
    }
}

TEST(charmap_window, windows_sharing_a_queue_take_each_charmap_once)
{
    temp_dir dir;
    build_directory(dir, 60);
    job_list list(60);
    std::vector<std::string> first, second;
    {
        charmap_queue queue(list.pointers);
        charmap_window one(dir.path().c_str(), queue, 3, false);
        charmap_window other(dir.path().c_str(), queue, 1, false);
        // Taken in turns, as two workers might.
        for (bool more = true; more;) {
            more = false;
            for (auto [window, seen] : {std::pair{&one, &first}, std::pair{&other, &second}}) {
                if (std::optional<opened_charmap> charmap = window->next()) {
                    seen->push_back(charmap->job->name.get());
                    EXPECT_EQ(charmap->job, &queue.job(charmap->index));
                    window->close(*charmap);
                    more = true;
                }
            }
        }
    }
    EXPECT_FALSE(first.empty());
    EXPECT_FALSE(second.empty());
    std::vector<std::string> all = first;
    all.insert(all.end(), second.begin(), second.end());
    std::sort(all.begin(), all.end());
    std::vector<std::string> expected = list.names;
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(all, expected);
    // Each window hands out its charmaps in the order of the queue.
    for (const auto* seen : {&first, &second}) {
        std::vector<std::size_t> positions;
        for (const auto& name : *seen)
            positions.push_back(std::find(list.names.begin(), list.names.end(), name)
                                - list.names.begin());
        EXPECT_TRUE(std::is_sorted(positions.begin(), positions.end()));
    }
}

TEST(charmap_window, read_charmaps_records_the_first_name_of_every_charmap)
{
    temp_dir dir;
    write_file(dir / "PLAIN", charmap_text({"<code_set_name> P1", "% alias P2"}));
    write_compressed(dir / "GZ", charmap_text({"% alias G1", "<code_set_name> G2"}), "gzip");
    write_compressed(dir / "BZ", charmap_text({"<code_set_name> B1"}), "bzip2");
    write_file(dir / "NAMELESS", charmap_text({"<mb_cur_max> 1"}));
    write_file(dir / "GARBAGE.gz", "not compressed\n");
    const struct {
        const char* name;
        const char* first;
    } cases[] = {{"PLAIN", "P1"}, {"GZ", "G1"},     {"BZ", "B1"},
                 {"MISSING", ""}, {"NAMELESS", ""}, {"GARBAGE", ""}};
    std::vector<charmap_job> jobs(std::size(cases));
    std::vector<charmap_job*> pointers;
    for (std::size_t i = 0; i < jobs.size(); ++i) {
        jobs[i].name.reset(strdup(cases[i].name));
        pointers.push_back(&jobs[i]);
    }
    for (std::size_t ahead : {0, 4}) {
        for (charmap_job& job : jobs) {
            job.first_name.reset();
            job.done = false;
        }
        charmap_queue queue(pointers);
        charmap_window window(dir.path().c_str(), queue, ahead, true);
        job_recorder recorder;
        EXPECT_EQ(read_charmaps(window, recorder), window_end::finished);
        for (std::size_t i = 0; i < jobs.size(); ++i) {
            EXPECT_TRUE(jobs[i].done) << cases[i].name;
            EXPECT_EQ(first_name(jobs[i]), cases[i].first) << cases[i].name;
        }
    }
    EXPECT_EQ(child_processes(getpid()), std::vector<pid_t>{});
}

TEST(charmap_window, short_of_descriptors_reads_fewer_ahead_and_loses_nothing)
{
    temp_dir dir;
    const int count = 40;
    build_directory(dir, count, 3000);
    job_list list(count);
    // Enough for one compressed charmap at a time (the file and both ends of
    // its pipe while its decompressor starts), not for eight.
    EXPECT_EQ(read_with_descriptor_room(dir, list, 8, true, 3), window_end::finished);
    for (int i = 0; i < count; ++i) {
        EXPECT_TRUE(list.jobs[i].done) << i;
        EXPECT_EQ(first_name(list.jobs[i]), "CS-" + std::to_string(i));
    }
    EXPECT_EQ(child_processes(getpid()), std::vector<pid_t>{});
}

TEST(charmap_window, refused_with_nothing_held_is_waited_for_alone_and_stalls_beside_others)
{
    temp_dir dir;
    write_compressed(dir / "CM-0", charmap_text({"<code_set_name> CS-0"}), "gzip");
    write_file(dir / "CM-1", charmap_text({"<code_set_name> CS-1"}));
    for (bool alone : {true, false}) {
        SCOPED_TRACE(alone ? "alone" : "beside others");
        job_list list(2);
        // The file opens, its pipe cannot be made.
        window_end end = read_with_descriptor_room(dir, list, 4, alone, 1);
        if (alone) {
            // The refusal outlasts every wait: the charmap is listed under
            // its file name only, with the reason, and the listing goes on.
            EXPECT_EQ(end, window_end::finished);
            EXPECT_TRUE(list.jobs[0].done);
            EXPECT_EQ(first_name(list.jobs[0]), "");
            EXPECT_EQ(list.jobs[0].unread_error, EMFILE);
            EXPECT_TRUE(list.jobs[1].done);
            EXPECT_EQ(first_name(list.jobs[1]), "CS-1");
            EXPECT_EQ(list.jobs[1].unread_error, 0);
        } else {
            // Left for a window that runs alone, with nothing taken after it.
            EXPECT_EQ(end, window_end::stalled);
            EXPECT_FALSE(list.jobs[0].done);
            EXPECT_FALSE(list.jobs[1].done);
        }
    }
    EXPECT_EQ(child_processes(getpid()), std::vector<pid_t>{});
}

TEST(charmap_window, close_all_closes_what_is_open_and_reaps_every_child)
{
    temp_dir dir;
    build_directory(dir, 20, 5000);
    std::vector<int> fds_before = open_descriptors();
    job_list list(20);
    charmap_queue queue(list.pointers);
    charmap_window window(dir.path().c_str(), queue, 8, true);
    std::optional<opened_charmap> first = window.next();
    ASSERT_TRUE(first);
    window.close(*first);
    std::optional<opened_charmap> second = window.next();
    ASSERT_TRUE(second);
    window.close(*second);
    EXPECT_GT(child_processes(getpid()).size(), 1u);
    window.close_all();
    EXPECT_EQ(child_processes(getpid()), std::vector<pid_t>{});
    EXPECT_EQ(open_descriptors(), fds_before);
}

}  // namespace
