// SPDX-License-Identifier: MIT
// The charmap listing with the k-th call that opens a charmap, makes its
// pipe, starts a worker or starts a decompressor failing, for every k that
// a small listing reaches: for want of processes or descriptors the output
// is the same; for want of memory the listing alone ends with its one
// message, having printed nothing and left no process behind, while a
// worker's failure is only read again by the listing. Want of memory in
// the other calls of a charmap's reading (the look at a compressed form,
// the stream over a decompressor's pipe, the header's reads) ends the
// listing the same way; and a compressed charmap swapped for a FIFO just
// before its decompressor opens it holds nothing up.
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "charmaps_limits/limits_fixture.h"
#include "support/error_names.h"
#include "support/hang_guard.h"
#include "support/noted_pauses.h"
#include "support/shortage_wait.h"
#include "support/virtual_clock.h"

namespace {

struct call_case {
    const char* call;
    int error_number;
};

// Names the case in test names and messages, instead of its bytes.
void PrintTo(const call_case& c, std::ostream* out)
{
    *out << c.call << " failing with " << error_name(c.error_number);
}

// How many of the calls were reached and made to fail before a run went
// past the last of them.
int sweep_call(const limits_tree& tree, const call_case& c, const char* workers)
{
    temp_dir scratch;
    std::string marker = scratch / "reached";
    const std::string expected = tree.listing();
    int reached = 0;
    for (int k = 1; k <= 400; ++k) {
        SCOPED_TRACE(std::string(c.call) + " failing with " + error_name(c.error_number)
                     + " at call " + std::to_string(k) + ", workers " + workers);
        std::filesystem::remove(marker);
        run_options options;
        options.env = {machine_path,
                       "LOCALE_FIXTURE_ROOT=" + tree.root.path(),
                       std::string("LOCALE_TEST_CHARMAP_WORKERS=") + workers,
                       std::string("LD_PRELOAD=") + FAILING_CALLS_LIBRARY,
                       std::string("FAIL_CALL=") + c.call,
                       "FAIL_AT=" + std::to_string(k),
                       "FAIL_ERRNO=" + std::to_string(c.error_number),
                       "FAIL_MARKER=" + marker};
        run_result result = run_program({fixture_binary(), "-m"}, options);
        EXPECT_EQ(orphans_left(), 0) << "processes left behind";
        if (!std::filesystem::exists(marker)) {
            // Fewer calls than k: the run is the normal one.
            EXPECT_EQ(result.status, 0) << result;
            EXPECT_EQ(result.out, expected) << result;
            break;
        }
        ++reached;
        // Workers are only a faster way to the listing: what they meet,
        // memory included, is met again by the listing alone, and only
        // there does it count.
        if (c.error_number == ENOMEM && !starts_workers(workers)) {
            EXPECT_EQ(result.status, 1) << result;
            EXPECT_EQ(result.out, "") << result;
            EXPECT_EQ(result.err, std::string(fixture_binary()) + ": memory exhausted\n") << result;
        } else {
            EXPECT_EQ(result.status, 0) << result;
            EXPECT_EQ(result.out, expected) << result;
            EXPECT_EQ(result.err, "") << result;
        }
        if (::testing::Test::HasFailure())
            break;
    }
    return reached;
}

class failing_calls : public ::testing::TestWithParam<call_case> {
protected:
    static void SetUpTestSuite() { adopt_orphans(); }
};

TEST_P(failing_calls, every_failure_point_lists_every_name_or_ends_cleanly)
{
    // Plain, gzip and bzip2 charmaps, two of them larger than a pipe holds.
    limits_tree tree(12, 5);
    for (const char* workers : {"0", "3"}) {
        int reached = sweep_call(tree, GetParam(), workers);
        // Only the worker processes are forked; everything else is called
        // whichever way the listing runs.
        bool calls_made = std::string(GetParam().call) != "fork" || starts_workers(workers);
        if (calls_made) {
            EXPECT_GT(reached, 0) << "no call was reached with workers " << workers;
        }
    }
}

// A refusal that lasts several attempts in a row, then passes, as another
// process ending its children or closing its descriptors would make it.
struct passing_refusal {
    const char* what;
    const char* call;
    int error_number;
    long at;     // the first call refused
    long count;  // how many in a row
};

// Runs the listing with the calls from `refusal.at` on refused for
// `refusal.count` calls.
run_result run_refused(const std::string& root, const passing_refusal& refusal, const char* workers)
{
    run_options options;
    options.env = {machine_path,
                   "LOCALE_FIXTURE_ROOT=" + root,
                   std::string("LOCALE_TEST_CHARMAP_WORKERS=") + workers,
                   std::string("LD_PRELOAD=") + FAILING_CALLS_LIBRARY,
                   std::string("FAIL_CALL=") + refusal.call,
                   "FAIL_AT=" + std::to_string(refusal.at),
                   "FAIL_COUNT=" + std::to_string(refusal.count),
                   "FAIL_ERRNO=" + std::to_string(refusal.error_number)};
    return run_program({fixture_binary(), "-m"}, options);
}

TEST(failing_calls, refusal_lasting_several_attempts_costs_no_name)
{
    adopt_orphans();
    limits_tree tree(12, 5);
    const passing_refusal refusals[] = {
        {"decompressor refused four times", "posix_spawnp", EAGAIN, 1, 4},
        {"pipe refused three times", "pipe2", EMFILE, 2, 3},
        {"charmap refused five times", "open", ENFILE, 3, 5},
    };
    for (const passing_refusal& refusal : refusals) {
        for (const char* workers : {"0", "3"}) {
            SCOPED_TRACE(std::string(refusal.what) + ", workers " + workers);
            run_result result = run_refused(tree.root.path(), refusal, workers);
            EXPECT_EQ(result.status, 0) << result;
            EXPECT_EQ(result.out, tree.listing()) << result;
            EXPECT_EQ(result.err, "") << result;
            EXPECT_EQ(orphans_left(), 0) << "processes left behind";
        }
    }
}

TEST(failing_calls, compressed_charmap_whose_plain_form_is_refused_is_read_compressed)
{
    temp_dir root;
    std::string dir = fixture_charmap_dir(root.path());
    make_dirs(dir);
    write_compressed(dir + "/CM", charmap_text({"<code_set_name> CS"}), "gzip");
    // Its first open is of the plain form, which does not exist: refused,
    // it is found absent all the same, and the compressed form is tried,
    // whose open the child's spawn makes and the shim refuses as well
    // until its count runs out. Each attempt spends two of the refusals,
    // so the charmap is read in the end.
    const long every_attempt = 1 + shortage_wait::pauses_per_item() + 1;
    for (long count : {2L, every_attempt}) {
        SCOPED_TRACE("plain open refused " + std::to_string(count) + " times");
        run_result result =
            run_refused(root.path(), {"plain form refused", "open", EMFILE, 1, count}, "0");
        EXPECT_EQ(result.status, 0) << result;
        EXPECT_EQ(result.out, "CM\nCS\n") << result;
        EXPECT_EQ(result.err, "") << result;
    }
}

TEST(failing_calls, plain_form_refused_for_good_is_reported_not_replaced_by_its_compressed_twin)
{
    adopt_orphans();
    // Every open of the plain form alone is refused. A refusal says
    // nothing of what the plain form holds: its compressed twin may be
    // another text altogether, and must not be listed in its place. A
    // plain form that is not there is another matter: no wait changes
    // that, and the twin is read at once.
    temp_dir root;
    std::string dir = fixture_charmap_dir(root.path());
    make_dirs(dir);
    const std::string plain = dir + "/mixed";
    write_compressed(plain, charmap_text({"<code_set_name> MIXED-GZ"}), "gzip");
    write_file(dir + "/OTHER", charmap_text({"<code_set_name> OTHER-CS"}));
    const struct {
        const char* what;
        bool plain_present;
        const char* out;
        std::size_t unread;  // charmaps whose headers are reported unread
    } cases[] = {
        // mixed is a name twice, once for each of its files.
        {"plain form present", true, "OTHER\nOTHER-CS\nmixed\n", 2},
        {"plain form absent", false, "MIXED-GZ\nOTHER\nOTHER-CS\nmixed\n", 0},
    };
    for (const auto& c : cases) {
        std::filesystem::remove(plain);
        if (c.plain_present)
            write_file(plain, charmap_text({"<code_set_name> MIXED-PLAIN"}));
        for (int error_number : shortage_reasons) {
            for (const char* workers : {"0", "2"}) {
                SCOPED_TRACE(std::string(c.what) + ", refused with " + error_name(error_number)
                             + ", workers " + workers);
                const std::string tally = root / "refused";
                const std::string pauses = root / "pauses";
                std::filesystem::remove(tally);
                std::filesystem::remove(pauses);
                run_result result = run_shimmed(
                    root.path(), workers,
                    {"FAIL_CALL=open", "FAIL_PATH=" + plain, "FAIL_PATH_WHOLE=1", "FAIL_AT=1",
                     "FAIL_COUNT=1000000", "FAIL_ERRNO=" + std::to_string(error_number),
                     "FAIL_TALLY=" + tally, "FAIL_PAUSES=" + pauses});
                ASSERT_TRUE(std::filesystem::exists(tally)) << "the plain form was never refused";
                EXPECT_EQ(result.status, c.unread > 0 ? 1 : 0) << result;
                EXPECT_EQ(result.out, c.out) << result;
                EXPECT_EQ(result.err, c.unread > 0 ? unread_headers_message(fixture_binary(),
                                                                            c.unread, error_number)
                                                   : "")
                    << result;
                if (!c.plain_present) {
                    EXPECT_EQ(noted_pauses(pauses), std::vector<long long>{})
                        << "an absent plain form was waited for";
                }
                EXPECT_EQ(orphans_left(), 0) << "processes left behind";
            }
        }
    }
}

std::string memory_exhausted() { return std::string(fixture_binary()) + ": memory exhausted\n"; }

// A call of a charmap's reading that fails for want of memory from its
// first call on.
struct memory_case {
    const char* what;
    const char* call;
    const char* path;  // FAIL_PATH, or "" for every call
};

void PrintTo(const memory_case& c, std::ostream* out) { *out << c.what; }

class memory_failure : public ::testing::TestWithParam<memory_case> {
protected:
    static void SetUpTestSuite() { adopt_orphans(); }
};

TEST_P(memory_failure, ends_the_listing_with_its_message)
{
    // A plain charmap, a compressed one and one reached through a link to
    // a compressed file outside the directory: a failure taken for the end
    // of the header, or for a form that is not there, would still list
    // them.
    temp_dir root;
    std::string dir = fixture_charmap_dir(root.path());
    make_dirs(dir);
    const std::vector<std::string> header{"<code_set_name> CS", "% alias ALIAS"};
    write_file(dir + "/PLAIN", charmap_text(header));
    write_compressed(dir + "/PACKED", charmap_text(header), "gzip");
    write_compressed(root / "elsewhere/TARGET", charmap_text(header), "gzip");
    make_symlink(root / "elsewhere/TARGET.gz", dir + "/LINKED.gz");
    const memory_case& c = GetParam();
    std::vector<std::string> settings{std::string("FAIL_CALL=") + c.call, "FAIL_AT=1",
                                      "FAIL_COUNT=1000000", "FAIL_ERRNO=" + std::to_string(ENOMEM)};
    if (*c.path != '\0')
        settings.push_back(std::string("FAIL_PATH=") + c.path);
    for (const char* workers : {"0", "2"}) {
        SCOPED_TRACE(std::string("workers ") + workers);
        run_result result = run_shimmed(root.path(), workers, settings);
        EXPECT_EQ(result.status, 1) << result;
        EXPECT_EQ(result.out, "") << result;
        EXPECT_EQ(result.err, memory_exhausted()) << result;
        EXPECT_EQ(orphans_left(), 0) << "processes left behind";
    }
}

const memory_case memory_cases[] = {
    {"look_at_a_compressed_form", "stat", "/PACKED.gz"},
    {"look_at_a_compressed_form_through_a_link", "stat", "/LINKED.gz"},
    {"stream_over_a_file_or_a_pipe", "fdopen", ""},
    {"header_read_by_fscanf", "fscanf", ""},
    {"header_read_by_fgets", "fgets", ""},
};

INSTANTIATE_TEST_SUITE_P(charmap_limits, memory_failure, ::testing::ValuesIn(memory_cases),
                         [](const ::testing::TestParamInfo<memory_case>& info) {
                             return std::string(info.param.what);
                         });

TEST(failing_calls, want_of_memory_in_the_rest_of_a_long_header_line_ends_the_listing)
{
    adopt_orphans();
    // The first line is longer than the scan's buffer: its first chunk is
    // read, and the read of its rest fails once, for want of memory. Taken
    // for the end of the line, it would let the scan go on to list AFTER.
    temp_dir root;
    std::string dir = fixture_charmap_dir(root.path());
    make_dirs(dir);
    write_file(dir + "/LONG", "%" + std::string(9000, 'x') + "\n<code_set_name> AFTER\nCHARMAP\n");
    write_file(dir + "/OTHER", charmap_text({"<code_set_name> OTHER-CS"}));
    temp_dir scratch;
    const std::string marker = scratch / "reached";
    run_result result =
        run_shimmed(root.path(), "0",
                    {"FAIL_CALL=fgets", "FAIL_PATH=/LONG", "FAIL_AT=2",
                     "FAIL_ERRNO=" + std::to_string(ENOMEM), "FAIL_MARKER=" + marker});
    ASSERT_TRUE(std::filesystem::exists(marker)) << "the rest of the line was never read";
    EXPECT_EQ(result.status, 1) << result;
    EXPECT_EQ(result.out, "") << result;
    EXPECT_EQ(result.err, memory_exhausted()) << result;
    EXPECT_EQ(orphans_left(), 0) << "processes left behind";
}

// The pids that a gzip of the test's own noted in `file`, one a line.
std::vector<pid_t> noted_pids(const std::string& file)
{
    std::vector<pid_t> pids;
    std::error_code ignored;
    if (std::filesystem::exists(file, ignored))
        for (const std::string& line : output_lines(read_file(file)))
            pids.push_back(static_cast<pid_t>(std::stol(line)));
    return pids;
}

TEST(failing_calls, decompressor_whose_stream_cannot_be_made_is_ended_not_waited_for)
{
    adopt_orphans();
    // A gzip that notes its pid and then sleeps without end, writing
    // nothing: only a signal ends it. Should the listing wait for it, the
    // test ends it after the hang guard, and says so.
    temp_dir root;
    std::string dir = fixture_charmap_dir(root.path());
    make_dirs(dir);
    for (int i = 0; i < 3; ++i)
        write_file(dir + "/CM-" + std::to_string(i) + ".gz", "not read by this gzip\n");
    std::string programs = root / "bin";
    std::string started = root / "started";
    make_dirs(programs);
    write_file(programs + "/gzip",
               "#!/bin/sh\necho $$ >> '" + started + "'\nexec /bin/sleep 3600\n");
    std::filesystem::permissions(programs + "/gzip", std::filesystem::perms::owner_all);
    for (const char* workers : {"0", "2"}) {
        SCOPED_TRACE(std::string("workers ") + workers);
        std::string tally = root / (std::string("refused-") + workers);
        bool rescued = false;
        run_result result = run_with_rescue(
            [&] {
                return run_shimmed(root.path(), workers,
                                   {"FAIL_CALL=fdopen", "FAIL_AT=1", "FAIL_COUNT=1000000",
                                    "FAIL_ERRNO=" + std::to_string(ENOMEM), "FAIL_TALLY=" + tally},
                                   "PATH=" + programs + ":/usr/bin:/bin");
            },
            hang_guard,
            [&] {
                for (pid_t pid : noted_pids(started))
                    kill(pid, SIGKILL);
            },
            rescued);
        EXPECT_FALSE(rescued) << "the listing waited for a decompressor it had no stream for";
        EXPECT_TRUE(std::filesystem::exists(tally)) << "no stream was refused";
        EXPECT_EQ(result.status, 1) << result;
        EXPECT_EQ(result.out, "") << result;
        EXPECT_EQ(result.err, memory_exhausted()) << result;
        EXPECT_EQ(orphans_left(), 0) << "processes left behind";
    }
}

TEST(failing_calls, compressed_charmap_that_becomes_a_fifo_before_its_decompressor_opens_it)
{
    adopt_orphans();
    // The look at SWAPPED.gz finds a regular file; the shim then puts a
    // FIFO in its place just before the spawn whose child opens it, with
    // no writer ever. A child that waited in that open for a writer would
    // hold the listing with it; should it, the test plays the writer after
    // the hang guard, and says so.
    temp_dir root;
    std::string dir = fixture_charmap_dir(root.path());
    make_dirs(dir);
    std::string swapped = dir + "/SWAPPED.gz";
    write_compressed(dir + "/OTHER", charmap_text({"<code_set_name> OTHER-CS"}), "gzip");
    for (const char* workers : {"0", "2"}) {
        SCOPED_TRACE(std::string("workers ") + workers);
        std::filesystem::remove(swapped);
        write_compressed(dir + "/SWAPPED", charmap_text({"<code_set_name> NEVER-READ"}), "gzip");
        bool rescued = false;
        run_result result = run_with_rescue(
            [&] { return run_shimmed(root.path(), workers, {"FAIL_TO_FIFO=/SWAPPED.gz"}); },
            hang_guard,
            [&] {
                int writer = open(swapped.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
                if (writer >= 0)
                    close(writer);
            },
            rescued);
        EXPECT_FALSE(rescued) << "the listing waited for a writer of the FIFO";
        struct stat status;
        ASSERT_EQ(lstat(swapped.c_str(), &status), 0);
        EXPECT_TRUE(S_ISFIFO(status.st_mode)) << "the charmap was never swapped";
        // Its decompressor found nothing to read and said so; the file
        // name is listed all the same.
        EXPECT_EQ(result.status, 0) << result;
        EXPECT_EQ(result.out, "OTHER\nOTHER-CS\nSWAPPED\n") << result;
        EXPECT_EQ(orphans_left(), 0) << "processes left behind";
    }
}

std::string case_name(const ::testing::TestParamInfo<call_case>& info)
{
    return std::string(info.param.call) + "_" + error_name(info.param.error_number);
}

std::vector<call_case> all_cases()
{
    std::vector<call_case> cases;
    for (const char* call : {"open", "pipe2", "fork", "posix_spawnp",
                             "posix_spawn_file_actions_init", "posix_spawnattr_init"})
        for (int error_number : {EAGAIN, EMFILE, ENFILE, ENOMEM})
            cases.push_back({call, error_number});
    return cases;
}

INSTANTIATE_TEST_SUITE_P(charmap_limits, failing_calls, ::testing::ValuesIn(all_cases()),
                         case_name);

TEST(failing_calls, virtual_clock_moves_by_pauses_that_are_never_slept)
{
    // The tests of the listing's waits count its pauses on the shim's
    // virtual clock. Here a program asks for pauses of eleven days and more,
    // relative and until a moment, and reads its monotonic clock around
    // them: it can only end because nothing is slept, and the clock it
    // reads has moved on all the same, by what it asked for and by the
    // moments it really ran, which the hang guard bounds.
    temp_dir scratch;
    const std::string clock = scratch / "clock";
    const char* const script =
        "use Time::HiRes qw(clock_gettime nanosleep clock_nanosleep CLOCK_MONOTONIC TIMER_ABSTIME);"
        "my $start = clock_gettime(CLOCK_MONOTONIC);"
        "nanosleep(1e15);"
        "my $middle = clock_gettime(CLOCK_MONOTONIC);"
        "clock_nanosleep(CLOCK_MONOTONIC, ($middle + 2e6) * 1e9, TIMER_ABSTIME);"
        "printf \"%.6f\\n%.6f\\n\", $middle - $start, clock_gettime(CLOCK_MONOTONIC) - $middle;";
    run_options options;
    options.env = {std::string("LD_PRELOAD=") + FAILING_CALLS_LIBRARY, "FAIL_CLOCK=" + clock};
    options.timeout_seconds = static_cast<int>(hang_guard.count());
    // A shim built for another word size than the machine's perl (the
    // 32-bit x86 build on a 64-bit machine) is not loaded into it.
    run_result loads = run_program({"/usr/bin/perl", "-e", "1"}, options);
    if (loads.err.find("cannot be preloaded") != std::string::npos)
        GTEST_SKIP() << "the shim cannot be loaded into the machine's perl: " << loads.err;
    run_result result = run_program({"/usr/bin/perl", "-e", script}, options);
    ASSERT_FALSE(result.timed_out) << "the pauses were slept" << result;
    ASSERT_EQ(result.status, 0) << result;
    const std::vector<std::string> moved = output_lines(result.out);
    ASSERT_EQ(moved.size(), 2u) << result;
    const double guard = static_cast<double>(hang_guard.count());
    EXPECT_GE(std::stod(moved[0]), 1e6) << "the relative pause did not move the clock";
    EXPECT_LE(std::stod(moved[0]), 1e6 + guard);
    EXPECT_GE(std::stod(moved[1]), 2e6) << "the pause until a moment did not reach it";
    EXPECT_LE(std::stod(moved[1]), 2e6 + guard);
    // The pause until a moment lasts from the clock's reading to it.
    const virtual_sleep slept = slept_on_virtual_clock(clock);
    EXPECT_EQ(slept.pauses, 2u);
    EXPECT_GE(slept.slept, std::chrono::seconds(3'000'000) - hang_guard);
    EXPECT_LE(slept.slept, std::chrono::seconds(3'000'000));
}

}  // namespace
