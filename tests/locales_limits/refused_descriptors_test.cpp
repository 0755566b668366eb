// SPDX-License-Identifier: MIT
// The -a listing refused descriptors, through the preloaded shim and under
// real descriptor limits: a refusal that passes costs nothing; one that
// lasts leaves out what that file gives, is said once what it cost after
// everything else has been printed, and makes the status 1.
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <unistd.h>
#include <vector>

#include "locales_limits/listing_tree.h"
#include "support/error_names.h"
#include "support/noted_pauses.h"
#include "support/shortage_wait.h"
#include "support/virtual_clock.h"

namespace {

const char* const prlimit_program = "/usr/bin/prlimit";

// Many more calls in a row than any wait makes.
constexpr long lasting = 1'000'000;
// Fewer calls in a row than the first pauses make.
constexpr long passing = 3;

struct refusal_case {
    const char* what;
    const char* call;
    const char* path;  // FAIL_PATH
    bool verbose;
    // The output once a refusal of every such call has lasted.
    std::string (*rest)(const listing_tree&);
    // The message that says what was lost, before ": " and the reason; ""
    // when nothing was, so that the listing is complete.
    const char* message;
};

const refusal_case refusal_cases[] = {
    {"archive_open", "open", "/locale-archive", false,
     [](const listing_tree&) -> std::string { return "C\nPOSIX\nalias_dd\ndd_DD\nll_LL\n"; },
     "cannot read the locale archive"},
    {"archive_open_verbose", "open", "/locale-archive", true,
     [](const listing_tree& tree) {
         return tree.directory_block("dd_DD") + "\n" + tree.directory_block("ll_LL");
     },
     "cannot read the locale archive"},
    {"directory_scan", "scandir", "/usr/lib/locale", false,
     [](const listing_tree&) -> std::string { return "C\nPOSIX\nalias_ar\nar_AR\n"; },
     "cannot read the locale directory"},
    {"directory_scan_verbose", "scandir", "/usr/lib/locale", true,
     [](const listing_tree& tree) { return tree.archive_block(); },
     "cannot read the locale directory"},
    {"alias_file", "open", "/locale.alias", false,
     [](const listing_tree&) -> std::string { return "C\nPOSIX\nar_AR\ndd_DD\nll_LL\n"; },
     "cannot read 1 alias file"},
    // With -v the aliases add nothing: there is nothing to lose.
    {"alias_file_verbose", "open", "/locale.alias", true,
     [](const listing_tree& tree) { return tree.every_block(); }, ""},
    {"identification_open", "open", "/dd_DD/LC_IDENTIFICATION", true,
     [](const listing_tree& tree) {
         return tree.archive_block() + "\n" + tree.directory_header("dd_DD") + "\n"
                + tree.directory_block("ll_LL");
     },
     "cannot read the category files of 1 locale"},
    {"ctype_open", "open", "/dd_DD/LC_CTYPE", true,
     [](const listing_tree& tree) {
         return tree.archive_block() + "\n" + tree.directory_header("dd_DD") + title_line + "\n"
                + tree.directory_block("ll_LL");
     },
     "cannot read the category files of 1 locale"},
    // Both files of both directory locales: each locale is counted once.
    {"every_category_file_open", "open", "/LC_", true,
     [](const listing_tree& tree) {
         return tree.archive_block() + "\n" + tree.directory_header("dd_DD") + "\n"
                + tree.directory_header("ll_LL");
     },
     "cannot read the category files of 2 locales"},
};

// Names the case in messages, instead of its bytes.
void PrintTo(const refusal_case& c, std::ostream* out) { *out << c.what; }

run_result run_refused(const listing_tree& tree, const refusal_case& c, int error_number,
                       long count, const std::string& marker)
{
    run_options options;
    options.env = {"LOCALE_FIXTURE_ROOT=" + tree.root.path(),
                   std::string("LD_PRELOAD=") + FAILING_CALLS_LIBRARY,
                   std::string("FAIL_CALL=") + c.call,
                   std::string("FAIL_PATH=") + c.path,
                   "FAIL_AT=1",
                   "FAIL_COUNT=" + std::to_string(count),
                   "FAIL_ERRNO=" + std::to_string(error_number),
                   "FAIL_MARKER=" + marker};
    return run_program(listing_args(c.verbose), options);
}

class refused_descriptors : public ::testing::TestWithParam<refusal_case> {};

TEST_P(refused_descriptors, passing_refusal_costs_nothing_and_lasting_one_is_reported)
{
    const refusal_case& c = GetParam();
    listing_tree tree;
    temp_dir scratch;
    const std::string marker = scratch / "reached";
    const std::string whole = c.verbose ? tree.every_block() : listing_tree::every_name();
    for (int error_number : {EAGAIN, EMFILE, ENFILE}) {
        SCOPED_TRACE(std::string(c.what) + " refused with " + error_name(error_number));
        std::filesystem::remove(marker);
        run_result passed = run_refused(tree, c, error_number, passing, marker);
        EXPECT_TRUE(std::filesystem::exists(marker)) << "the call was never made" << passed;
        EXPECT_EQ(passed.status, 0) << passed;
        EXPECT_EQ(passed.out, whole) << passed;
        EXPECT_EQ(passed.err, "") << passed;

        run_result lasted = run_refused(tree, c, error_number, lasting, marker);
        EXPECT_EQ(lasted.out, c.rest(tree)) << lasted;
        if (*c.message == '\0') {
            EXPECT_EQ(lasted.status, 0) << lasted;
            EXPECT_EQ(lasted.err, "") << lasted;
        } else {
            EXPECT_EQ(lasted.status, 1) << lasted;
            EXPECT_EQ(lasted.err, std::string(fixture_binary()) + ": " + c.message + ": "
                                      + std::strerror(error_number) + "\n")
                << lasted;
        }
    }
}

std::string case_name(const ::testing::TestParamInfo<refusal_case>& info)
{
    return info.param.what;
}

INSTANTIATE_TEST_SUITE_P(locale_listing, refused_descriptors, ::testing::ValuesIn(refusal_cases),
                         case_name);

TEST(refused_descriptors, refused_file_that_is_not_there_is_absent)
{
    // An empty tree: the archive, the locale directory and the alias file
    // are missing, and being refused them loses nothing.
    temp_dir root;
    temp_dir scratch;
    const std::string marker = scratch / "reached";
    struct absent_case {
        const char* call;
        const char* path;
    };
    for (const absent_case& c :
         {absent_case{"open", "/locale-archive"}, absent_case{"open", "/locale.alias"},
          absent_case{"scandir", "/usr/lib/locale"}}) {
        for (bool verbose : {false, true}) {
            SCOPED_TRACE(std::string(c.call) + (verbose ? " with -v" : ""));
            std::filesystem::remove(marker);
            run_options options;
            options.env = {"LOCALE_FIXTURE_ROOT=" + root.path(),
                           std::string("LD_PRELOAD=") + FAILING_CALLS_LIBRARY,
                           std::string("FAIL_CALL=") + c.call,
                           std::string("FAIL_PATH=") + c.path,
                           "FAIL_AT=1",
                           "FAIL_COUNT=" + std::to_string(lasting),
                           "FAIL_ERRNO=" + std::to_string(EMFILE),
                           "FAIL_MARKER=" + marker};
            run_result result = run_program(listing_args(verbose), options);
            EXPECT_TRUE(std::filesystem::exists(marker)) << "the call was never made" << result;
            EXPECT_EQ(result.status, 0) << result;
            EXPECT_EQ(result.out, verbose ? "" : "C\nPOSIX\n") << result;
            EXPECT_EQ(result.err, "") << result;
        }
    }
}

TEST(refused_descriptors, lasting_refusal_costs_a_bounded_wait_however_many_files)
{
    // Every locale's LC_IDENTIFICATION is refused for good: the first few
    // are waited for, the rest given up at once, and every header is still
    // printed. The pauses are counted on the shim's virtual clock rather
    // than timed, so that the bound is checked exactly.
    temp_dir root;
    const std::string locale_dir = root / "usr/lib/locale";
    const int count = 20;
    std::string headers;
    for (int i = 0; i < count; ++i) {
        const std::string name = "l" + std::to_string(100 + i);
        write_file(locale_dir + "/" + name + "/LC_IDENTIFICATION", identification_data({"T"}));
        headers += std::string(i == 0 ? "" : "\n") + "locale: " + padded(name)
                   + " directory: " + locale_dir + "/" + name + "\n" + separator_line;
    }
    const std::string clock = root / "clock";
    run_options options;
    options.env = {"LOCALE_FIXTURE_ROOT=" + root.path(),
                   std::string("LD_PRELOAD=") + FAILING_CALLS_LIBRARY,
                   "FAIL_CALL=open",
                   "FAIL_PATH=/LC_IDENTIFICATION",
                   "FAIL_AT=1",
                   "FAIL_COUNT=" + std::to_string(lasting),
                   "FAIL_ERRNO=" + std::to_string(ENFILE),
                   "FAIL_CLOCK=" + clock};
    run_result result = run_program(listing_args(true), options);
    EXPECT_EQ(result.status, 1) << result;
    EXPECT_EQ(result.out, headers) << result;
    EXPECT_EQ(result.err, std::string(fixture_binary()) + ": cannot read the category files of "
                              + std::to_string(count) + " locales: " + std::strerror(ENFILE) + "\n")
        << result;
    // A wait of its own for each would take a second each; the whole run's
    // is no longer than the budget of one listing, which a few files spend.
    const virtual_sleep slept = slept_on_virtual_clock(clock);
    EXPECT_GT(slept.slept, shortage_wait::most_per_item) << "the refusals were not waited for";
    EXPECT_LE(slept.slept, shortage_wait::listing_budget) << slept.pauses << " pauses";
}

TEST(refused_descriptors, each_file_had_after_a_refusal_leaves_the_next_refusal_the_shortest_pause)
{
    // Three of every four opens of the category files are refused, one
    // after the other: each file is had after three pauses, and every
    // block is printed whole. The pauses are noted rather than timed, so
    // that one kept at its longest after a file was had shows however
    // quickly the machine runs.
    temp_dir root;
    const std::string locale_dir = root / "usr/lib/locale";
    const int count = 8;
    std::string blocks;
    for (int i = 0; i < count; ++i) {
        const std::string name = "l" + std::to_string(100 + i);
        write_file(locale_dir + "/" + name + "/LC_IDENTIFICATION", identification_data({"T"}));
        write_file(locale_dir + "/" + name + "/LC_CTYPE", ctype_data("CS"));
        blocks += std::string(i == 0 ? "" : "\n") + "locale: " + padded(name)
                  + " directory: " + locale_dir + "/" + name + "\n" + separator_line
                  + "    title | T\n  codeset | CS\n";
    }
    const std::string log = root / "pauses";
    run_options options;
    options.env = {"LOCALE_FIXTURE_ROOT=" + root.path(),
                   std::string("LD_PRELOAD=") + FAILING_CALLS_LIBRARY,
                   "FAIL_CALL=open",
                   "FAIL_PATH=/LC_",
                   "FAIL_EVERY=4",
                   "FAIL_ERRNO=" + std::to_string(EMFILE),
                   "FAIL_PAUSES=" + log};
    run_result result = run_program(listing_args(true), options);
    EXPECT_EQ(result.status, 0) << result;
    EXPECT_EQ(result.out, blocks) << result;
    EXPECT_EQ(result.err, "") << result;
    std::size_t runs = 0;
    EXPECT_TRUE(pauses_start_again_from_the_shortest(noted_pauses(log), 3, runs));
    EXPECT_EQ(runs, 2u * count) << "each file is refused before it is had";
}

// The pauses of a run, cut where one starts again from the shortest: one
// piece for each file that was refused at least once, in the order the
// files were read.
std::vector<std::vector<long long>> pauses_by_file(const std::vector<long long>& pauses)
{
    std::vector<std::vector<long long>> files;
    for (long long pause : pauses) {
        if (files.empty() || pause == shortage_wait::first_pause.count())
            files.emplace_back();
        files.back().push_back(pause);
    }
    return files;
}

long long total(const std::vector<long long>& pauses)
{
    long long sum = 0;
    for (long long pause : pauses)
        sum += pause;
    return sum;
}

// A -v listing of directory locales, in the byte order the names sort in,
// with every open of a category file of the locales whose names contain
// "_gone" refused for good, and two of every three of those of the
// locales whose names contain "_had" refused, so that each of their files
// is had after two pauses.
struct refused_locales {
    temp_dir root;
    std::string locale_dir = root / "usr/lib/locale";
    std::string log = root / "pauses";
    run_result result;

    explicit refused_locales(const std::vector<std::string>& names)
    {
        for (const std::string& name : names) {
            write_file(locale_dir + "/" + name + "/LC_IDENTIFICATION", identification_data({"T"}));
            write_file(locale_dir + "/" + name + "/LC_CTYPE", ctype_data("CS"));
        }
        run_options options;
        options.env = {"LOCALE_FIXTURE_ROOT=" + root.path(),
                       std::string("LD_PRELOAD=") + FAILING_CALLS_LIBRARY,
                       "FAIL_CALL=open",
                       "FAIL_PATH=_had/",
                       "FAIL_EVERY=3",
                       "FAIL_ERRNO=" + std::to_string(EMFILE),
                       "FAIL_ALSO_CALL=open",
                       "FAIL_ALSO_PATH=_gone/",
                       "FAIL_ALSO_ERRNO=" + std::to_string(ENFILE),
                       "FAIL_PAUSES=" + log};
        result = run_program(listing_args(true), options);
    }

    std::string header(const std::string& name) const
    {
        return "locale: " + padded(name) + " directory: " + locale_dir + "/" + name + "\n"
               + separator_line;
    }
    std::string lost(std::size_t count) const
    {
        return std::string(fixture_binary()) + ": cannot read the category files of "
               + std::to_string(count) + " locales: " + std::strerror(ENFILE) + "\n";
    }
};

TEST(refused_descriptors, file_given_up_leaves_the_next_refusal_the_shortest_pause)
{
    // The first file waits its whole share and is given up; the second is
    // refused for good as well, and its wait starts again from the
    // shortest pause, not from where the first one's had grown to.
    refused_locales run({"a_gone", "b_gone"});
    EXPECT_EQ(run.result.status, 1) << run.result;
    EXPECT_EQ(run.result.out, run.header("a_gone") + "\n" + run.header("b_gone")) << run.result;
    EXPECT_EQ(run.result.err, run.lost(2)) << run.result;
    std::size_t runs = 0;
    EXPECT_TRUE(pauses_start_again_from_the_shortest(noted_pauses(run.log),
                                                     shortage_wait::pauses_per_item(), runs));
    EXPECT_EQ(runs, 2u) << "each file given up waits from the shortest pause";
}

TEST(refused_descriptors, files_had_between_files_given_up_give_back_only_their_own_pauses)
{
    // Two files given up spend nearly all of the listing's budget; the two
    // files of the locale after them are had after a few pauses, which they
    // give back; the last file given up then has only what the budget has
    // left, not the budget that the first two spent.
    refused_locales run({"a_gone", "b_gone", "c_had", "d_gone"});
    EXPECT_EQ(run.result.status, 1) << run.result;
    EXPECT_EQ(run.result.out, run.header("a_gone") + "\n" + run.header("b_gone") + "\n"
                                  + run.header("c_had") + "    title | T\n  codeset | CS\n\n"
                                  + run.header("d_gone"))
        << run.result;
    EXPECT_EQ(run.result.err, run.lost(3)) << run.result;
    const std::vector<std::vector<long long>> files = pauses_by_file(noted_pauses(run.log));
    ASSERT_EQ(files.size(), 5u) << "a_gone, b_gone, both files of c_had and d_gone each wait";
    const long long in_vain = total(files[0]) + total(files[1]) + total(files[4]);
    EXPECT_LE(in_vain, shortage_wait::listing_budget.count())
        << "the files given up waited " << in_vain << " us in all";
    EXPECT_EQ(files[2].size(), 2u);
    EXPECT_EQ(files[3].size(), 2u);
}

// Runs the listing with standard error sent where its standard output
// goes, so that the order of the two shows. The shell sets nothing of the
// listing's own environment, `env` does, so that a preloaded shim is
// loaded by the listing and not spent on the shell.
run_result run_merged(const listing_tree& tree, const std::vector<std::string>& listing_env,
                      bool verbose)
{
    std::vector<std::string> argv{"/bin/sh", "-c", "exec \"$@\" 2>&1", "sh", "/usr/bin/env"};
    argv.insert(argv.end(), listing_env.begin(), listing_env.end());
    for (const std::string& word : listing_args(verbose))
        argv.push_back(word);
    run_options options;
    options.env = {"LOCALE_FIXTURE_ROOT=" + tree.root.path()};
    return run_program(argv, options);
}

TEST(refused_descriptors, lasting_refusal_is_said_after_everything_printed)
{
    listing_tree tree;
    // The archive comes first, and what the directories give is printed
    // after it was given up; the list without -v is printed at the end.
    const std::vector<std::string> refused{std::string("LD_PRELOAD=") + FAILING_CALLS_LIBRARY,
                                           "FAIL_CALL=open",
                                           "FAIL_PATH=/locale-archive",
                                           "FAIL_AT=1",
                                           "FAIL_COUNT=" + std::to_string(lasting),
                                           "FAIL_ERRNO=" + std::to_string(EMFILE)};
    const std::string message = std::string(fixture_binary()) + ": cannot read the locale archive: "
                                + std::strerror(EMFILE) + "\n";
    run_result verbose = run_merged(tree, refused, true);
    EXPECT_EQ(verbose.status, 1) << verbose;
    EXPECT_EQ(verbose.out,
              tree.directory_block("dd_DD") + "\n" + tree.directory_block("ll_LL") + message)
        << verbose;
    run_result listed = run_merged(tree, refused, false);
    EXPECT_EQ(listed.status, 1) << listed;
    EXPECT_EQ(listed.out, "C\nPOSIX\nalias_dd\ndd_DD\nll_LL\n" + message) << listed;
}

// Runs the listing under prlimit's descriptor limit with nothing open but
// the standard descriptors: whatever the test runner leaves open would take
// the room the limit leaves. Standard input is closed as well when asked.
// `preload` is set in the listing's own environment alone (by env, after
// prlimit), so that a preloaded shim is loaded by the listing and not spent
// on prlimit.
run_result run_limited(const listing_tree& tree, const std::string& nofile, bool verbose,
                       bool stdin_closed, const std::vector<std::string>& preload = {})
{
    hand_down_standard_descriptors_only();
    std::vector<std::string> argv{prlimit_program, "--nofile=" + nofile, "--"};
    if (!preload.empty()) {
        argv.push_back("/usr/bin/env");
        argv.insert(argv.end(), preload.begin(), preload.end());
    }
    for (const std::string& word : listing_args(verbose))
        argv.push_back(word);
    run_options options;
    options.env = {"LOCALE_FIXTURE_ROOT=" + tree.root.path()};
    options.close_stdin = stdin_closed;
    return run_program(argv, options);
}

TEST(refused_descriptors, one_descriptor_beside_the_standard_three_lists_everything)
{
    if (access(prlimit_program, X_OK) != 0)
        GTEST_SKIP() << "prlimit is needed";
    listing_tree tree;
    for (bool verbose : {false, true}) {
        SCOPED_TRACE(verbose ? "-a -v" : "-a");
        run_result result = run_limited(tree, "4", verbose, false);
        EXPECT_EQ(result.status, 0) << result;
        EXPECT_EQ(result.out, verbose ? tree.every_block() : listing_tree::every_name()) << result;
        EXPECT_EQ(result.err, "") << result;
    }
}

TEST(refused_descriptors, no_descriptor_to_spare_is_reported_after_a_bounded_wait)
{
    if (access(prlimit_program, X_OK) != 0)
        GTEST_SKIP() << "prlimit is needed";
    // Standard input is closed, and the program keeps its place taken, so
    // that no file of its own fits under the limit of three: every source
    // is lost, each is said, and the waiting is bounded for the whole run.
    // The shim only keeps the virtual clock on which the pauses are
    // counted; the descriptor it takes for that at start-up is given back
    // before the program runs.
    listing_tree tree;
    const std::string program = std::string(fixture_binary()) + ": ";
    const std::string reason = std::string(": ") + std::strerror(EMFILE) + "\n";
    const std::string archive_and_directory = program + "cannot read the locale archive" + reason
                                              + program + "cannot read the locale directory"
                                              + reason;
    struct limited_case {
        bool verbose;
        std::string out;
        std::string err;
    };
    const limited_case cases[] = {
        {false, "C\nPOSIX\n",
         archive_and_directory + program + "cannot read 1 alias file" + reason},
        {true, "", archive_and_directory},
    };
    temp_dir scratch;
    for (const limited_case& c : cases) {
        SCOPED_TRACE(c.verbose ? "-a -v" : "-a");
        const std::string clock = scratch / (c.verbose ? "clock-verbose" : "clock");
        run_result result = run_limited(
            tree, "3", c.verbose, true,
            {std::string("LD_PRELOAD=") + FAILING_CALLS_LIBRARY, "FAIL_CLOCK=" + clock});
        EXPECT_EQ(result.status, 1) << result;
        EXPECT_EQ(result.out, c.out) << result;
        EXPECT_EQ(result.err, c.err) << result;
        // Two sources or three, each waited for: as long as one listing
        // may wait in all, never a wait of its own for each.
        const virtual_sleep slept = slept_on_virtual_clock(clock);
        EXPECT_GT(slept.slept, shortage_wait::most_per_item) << "the refusals were not waited for";
        EXPECT_LE(slept.slept, shortage_wait::listing_budget) << slept.pauses << " pauses";
    }
}

}  // namespace
