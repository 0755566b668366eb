// SPDX-License-Identifier: MIT
// How the charmap listing waits out refusals of processes and descriptors,
// and what it says of those that last, with the preloaded shim refusing
// the calls: a refusal that keeps passing costs no name, one charmap never
// spends more than its own share of the wait, a lasting refusal is said
// with its reason whichever call met it, and workers whose shared area
// cannot be had at full size still run, fewer of them.
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <gtest/gtest.h>
#include <set>
#include <string>
#include <unistd.h>
#include <vector>

#include "charmaps_limits/limits_fixture.h"
#include "support/error_names.h"
#include "support/noted_pauses.h"
#include "support/shortage_wait.h"

namespace {

// The listing's line for `count` charmaps whose headers could not be read
// for the reason `error_number`.
std::string unread_message(std::size_t count, int error_number)
{
    std::string what = count == 1 ? "the header of 1 character map"
                                  : "the headers of " + std::to_string(count) + " character maps";
    return std::string(fixture_binary()) + ": cannot read " + what + ": "
           + std::strerror(error_number) + "\n";
}

std::string lines(const std::set<std::string>& names)
{
    std::string text;
    for (const std::string& name : names)
        text += name + "\n";
    return text;
}

TEST(waiting, refusal_that_keeps_passing_costs_no_name_however_long_the_listing_runs)
{
    adopt_orphans();
    // Four of every five decompressors are refused, one after the other,
    // so that each charmap is had after a few short pauses: every refusal
    // passes within a few milliseconds, but all of them together take
    // longer than the whole listing may ever wait in vain. Only a wait that
    // ends in the charmap being had may cost nothing. (Counted in calls
    // rather than in time, so that the pauses do not depend on how many
    // decompressors the machine starts in a moment.)
    limits_tree tree(300, 1000);
    for (const char* workers : {"0", "2"}) {
        SCOPED_TRACE(std::string("workers ") + workers);
        run_result result = run_shimmed(
            tree.root.path(), workers,
            {"FAIL_CALL=posix_spawnp", "FAIL_EVERY=5", "FAIL_ERRNO=" + std::to_string(EAGAIN)});
        EXPECT_EQ(result.status, 0) << result;
        EXPECT_TRUE(result.out == tree.listing()) << "names lost" << result;
        EXPECT_EQ(result.err, "") << result;
        EXPECT_EQ(orphans_left(), 0) << "processes left behind";
    }
}

TEST(waiting, each_charmap_had_after_a_refusal_leaves_the_next_refusal_the_shortest_pause)
{
    adopt_orphans();
    // Four of every five decompressors are refused, one after the other:
    // no charmap waits through more than four pauses, and each is had in
    // the end. The pauses the listing asks for are noted rather than timed,
    // so that a pause kept at its longest after a charmap was had shows
    // however quickly the machine runs.
    limits_tree tree(40);
    for (const char* workers : {"0", "2"}) {
        SCOPED_TRACE(std::string("workers ") + workers);
        std::string log = tree.root / (std::string("pauses-") + workers);
        run_result result =
            run_shimmed(tree.root.path(), workers,
                        {"FAIL_CALL=posix_spawnp", "FAIL_EVERY=5",
                         "FAIL_ERRNO=" + std::to_string(EAGAIN), "FAIL_PAUSES=" + log});
        EXPECT_EQ(result.status, 0) << result;
        EXPECT_TRUE(result.out == tree.listing()) << "names lost" << result;
        EXPECT_EQ(result.err, "") << result;
        EXPECT_EQ(orphans_left(), 0) << "processes left behind";
        std::vector<long long> pauses = noted_pauses(log);
        std::size_t runs = 0;
        EXPECT_TRUE(pauses_start_again_from_the_shortest(pauses, 4, runs));
        // The listing alone waits for each charmap it is refused while it
        // holds nothing else; beside workers, only what they leave is read
        // alone.
        if (std::string(workers) == "0") {
            EXPECT_GT(runs, 10u) << "too few refusals were waited out to show anything";
        }
    }
}

TEST(waiting, one_charmap_refused_for_good_spends_its_own_share_and_is_reported_alone)
{
    temp_dir root;
    std::string dir = fixture_charmap_dir(root.path());
    make_dirs(dir);
    write_file(dir + "/REFUSED", charmap_text({"<code_set_name> REFUSED-CS"}));
    write_file(dir + "/PLAIN", charmap_text({"<code_set_name> PLAIN-CS"}));
    write_compressed(dir + "/PACKED", charmap_text({"<code_set_name> PACKED-CS"}), "gzip");
    std::string tally = root / "refusals";
    // Every open of the one charmap is refused; nothing else is. The
    // listing reads no charmap ahead: while it holds others, a refusal is
    // first met by letting them go and trying again at once, without a
    // pause, and how many it holds then depends on where the directory
    // happens to list the refused one. Holding none, every try but the
    // first and the last follows a pause, in any order.
    run_result result = run_shimmed(
        root.path(), "0",
        {"LOCALE_TEST_CHARMAP_LOOKAHEAD=0", "FAIL_CALL=open", "FAIL_AT=1", "FAIL_COUNT=1000000",
         "FAIL_PATH=/REFUSED", "FAIL_ERRNO=" + std::to_string(ENFILE), "FAIL_TALLY=" + tally});
    EXPECT_EQ(result.status, 1) << result;
    EXPECT_EQ(result.out, "PACKED\nPACKED-CS\nPLAIN\nPLAIN-CS\nREFUSED\n") << result;
    EXPECT_EQ(result.err, unread_message(1, ENFILE)) << result;
    // The first try and one more after each pause of its own share: the
    // rest of the listing's budget is left for other charmaps, and no other
    // form is tried in its place.
    std::error_code ignored;
    EXPECT_EQ(std::filesystem::file_size(tally, ignored), 1 + shortage_wait::pauses_per_item());
}

// One call refused for good, and what the listing says of it.
struct lasting_case {
    const char* what;  // the call, in words
    const char* call;
    const char* path;  // the file it aims at, or "" for every call
    int error_number;
    const char* unread;  // the charmap whose header is lost
};

void PrintTo(const lasting_case& c, std::ostream* out)
{
    *out << c.what << " refused with " << error_name(c.error_number);
}

class lasting_refusal : public ::testing::TestWithParam<lasting_case> {
protected:
    static void SetUpTestSuite() { adopt_orphans(); }
};

TEST_P(lasting_refusal, is_reported_with_its_reason_and_the_rest_is_listed)
{
    const lasting_case& c = GetParam();
    temp_dir root;
    std::string dir = fixture_charmap_dir(root.path());
    make_dirs(dir);
    write_file(dir + "/PLAIN", charmap_text({"<code_set_name> PLAIN-CS"}));
    write_compressed(dir + "/PACKED", charmap_text({"<code_set_name> PACKED-CS"}), "gzip");
    write_file(dir + "/OTHER", charmap_text({"<code_set_name> OTHER-CS"}));
    std::set<std::string> expected{"PLAIN", "PLAIN-CS", "PACKED", "PACKED-CS", "OTHER", "OTHER-CS"};
    expected.erase(std::string(c.unread) + "-CS");
    std::vector<std::string> settings{std::string("FAIL_CALL=") + c.call, "FAIL_AT=1",
                                      "FAIL_COUNT=1000000",
                                      "FAIL_ERRNO=" + std::to_string(c.error_number)};
    if (*c.path != '\0')
        settings.push_back(std::string("FAIL_PATH=") + c.path);
    for (const char* workers : {"0", "2"}) {
        SCOPED_TRACE(std::string("workers ") + workers);
        run_result result = run_shimmed(root.path(), workers, settings);
        EXPECT_EQ(result.status, 1) << result;
        EXPECT_EQ(result.out, lines(expected)) << result;
        EXPECT_EQ(result.err, unread_message(1, c.error_number)) << result;
        EXPECT_EQ(orphans_left(), 0) << "processes left behind";
    }
}

std::vector<lasting_case> lasting_cases()
{
    const lasting_case calls[] = {
        {"the plain charmap's open", "open", "/PLAIN", 0, "PLAIN"},
        {"the compressed form's open", "open", "/PACKED.gz", 0, "PACKED"},
        {"the pipe", "pipe2", "", 0, "PACKED"},
        {"the decompressor", "posix_spawnp", "", 0, "PACKED"},
    };
    std::vector<lasting_case> cases;
    for (const lasting_case& call : calls)
        for (int error_number : {EAGAIN, EMFILE, ENFILE}) {
            lasting_case c = call;
            c.error_number = error_number;
            cases.push_back(c);
        }
    return cases;
}

std::string lasting_name(const ::testing::TestParamInfo<lasting_case>& info)
{
    std::string name = std::string(info.param.call) + "_" + info.param.unread + "_"
                       + error_name(info.param.error_number);
    for (char& ch : name)
        if (ch == '/' || ch == '.')
            ch = '_';
    return name;
}

INSTANTIATE_TEST_SUITE_P(charmap_limits, lasting_refusal, ::testing::ValuesIn(lasting_cases()),
                         lasting_name);

// A charmap whose plain form is refused for one reason and whose
// compressed form for another.
struct two_reasons_case {
    int plain_error;  // the plain form's open
    int pipe_error;   // the compressed form's pipe
};

void PrintTo(const two_reasons_case& c, std::ostream* out)
{
    *out << "plain form refused with " << error_name(c.plain_error) << ", pipe with "
         << error_name(c.pipe_error);
}

class two_reasons : public ::testing::TestWithParam<two_reasons_case> {};

TEST_P(two_reasons, the_first_refusal_met_is_reported)
{
    temp_dir root;
    std::string dir = fixture_charmap_dir(root.path());
    make_dirs(dir);
    write_compressed(dir + "/BOTH", charmap_text({"<code_set_name> PACKED-CS"}), "gzip");
    write_file(dir + "/BOTH", charmap_text({"<code_set_name> PLAIN-CS"}));
    write_file(dir + "/OTHER", charmap_text({"<code_set_name> OTHER-CS"}));
    const two_reasons_case& c = GetParam();
    run_result result =
        run_shimmed(root.path(), "0",
                    {"FAIL_CALL=pipe2", "FAIL_AT=1", "FAIL_COUNT=1000000",
                     "FAIL_ERRNO=" + std::to_string(c.pipe_error), "FAIL_ALSO_CALL=open",
                     "FAIL_ALSO_PATH=/BOTH", "FAIL_ALSO_ERRNO=" + std::to_string(c.plain_error)});
    EXPECT_EQ(result.status, 1) << result;
    EXPECT_EQ(result.out, "BOTH\nOTHER\nOTHER-CS\n") << result;
    // BOTH is a name twice, once for each of its files.
    EXPECT_EQ(result.err, unread_message(2, c.plain_error)) << result;
}

std::string two_reasons_name(const ::testing::TestParamInfo<two_reasons_case>& info)
{
    return std::string("plain_") + error_name(info.param.plain_error) + "_pipe_"
           + error_name(info.param.pipe_error);
}

INSTANTIATE_TEST_SUITE_P(charmap_limits, two_reasons,
                         ::testing::Values(two_reasons_case{EAGAIN, EMFILE},
                                           two_reasons_case{EMFILE, EAGAIN}),
                         two_reasons_name);

// The processes that started the decompressors of a listing, as seen from
// the decompressors: a gzip of its own in PATH notes the parent of its
// parent, which is the listing when a worker started it and this test
// process when the listing did.
struct starters {
    std::set<pid_t> grandparents;
    run_result result;
};

starters list_noting_starters(const limits_tree& tree, const char* workers,
                              const std::vector<std::string>& settings)
{
    std::string programs = tree.root / "bin";
    std::string log = tree.root / "grandparents";
    std::filesystem::remove(log);
    make_dirs(programs);
    // Reads the archive's one line, the code set, and sends it as a header.
    write_file(programs + "/gzip", "#!/bin/sh\nread -r name\n"
                                   "read -r _ _ _ grandparent _ < /proc/$PPID/stat\n"
                                   "echo \"$grandparent\" >> '"
                                       + log
                                       + "'\n"
                                         "printf '<code_set_name> %s\\nCHARMAP\\n' \"$name\"\n");
    std::filesystem::permissions(programs + "/gzip", std::filesystem::perms::owner_all);
    starters seen;
    seen.result =
        run_shimmed(tree.root.path(), workers, settings, "PATH=" + programs + ":/usr/bin:/bin");
    for (const std::string& line : output_lines(read_file(log)))
        seen.grandparents.insert(static_cast<pid_t>(std::stol(line)));
    return seen;
}

TEST(waiting, workers_whose_area_fits_only_fewer_of_them_still_run)
{
    adopt_orphans();
    limits_tree tree(0);
    std::set<std::string> expected;
    for (int i = 0; i < 40; ++i) {
        std::string name = "CM-" + std::to_string(i);
        write_file(tree.dir + "/" + name + ".gz", "CS-" + name + "\n");
        expected.insert({name, "CS-" + name});
    }
    const struct {
        const char* what;
        const char* count;  // shared areas refused
        bool workers_run;
    } cases[] = {
        {"the area for four refused", "1", true},
        {"every area refused", "1000000", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        starters seen = list_noting_starters(tree, "4",
                                             {"FAIL_CALL=shared_mmap", "FAIL_AT=1",
                                              std::string("FAIL_COUNT=") + c.count,
                                              "FAIL_ERRNO=" + std::to_string(ENOMEM)});
        EXPECT_EQ(seen.result.status, 0) << seen.result;
        EXPECT_EQ(seen.result.out, lines(expected)) << seen.result;
        EXPECT_EQ(seen.result.err, "") << seen.result;
        ASSERT_FALSE(seen.grandparents.empty()) << "no decompressor ran";
        bool started_by_workers = seen.grandparents != std::set<pid_t>{getpid()};
        EXPECT_EQ(started_by_workers, c.workers_run && starts_workers("4"));
        EXPECT_EQ(orphans_left(), 0) << "processes left behind";
    }
}

}  // namespace
