// SPDX-License-Identifier: MIT
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <poll.h>
#include <set>
#include <spawn.h>
#include <stdexcept>
#include <string>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "support/charmap_tree.h"
#include "support/compiled_locales.h"
#include "support/hang_guard.h"
#include "support/run_program.h"
#include "support/temp_dir.h"

namespace {

const std::string machine_path = "PATH=/usr/bin:/bin";

std::string lines(const std::vector<std::string>& names)
{
    std::string text;
    for (const auto& name : names)
        text += name + "\n";
    return text;
}

// std::string compares like memcmp, so a std::set of the expected names is
// in the byte order the listing must follow.
std::string lines(const std::set<std::string>& names)
{
    return lines(std::vector<std::string>(names.begin(), names.end()));
}

run_result list_fixture(const std::string& root, std::vector<std::string> env = {})
{
    env.push_back(machine_path);
    return run_fixture(root, {"-m"}, env);
}

// A charmap directory with every form and every way of naming, and the
// listing it must give.
struct mixed_tree {
    temp_dir root;
    std::string dir = fixture_charmap_dir(root.path());
    std::set<std::string> expected;

    mixed_tree()
    {
        make_dirs(dir);
        // Compressed, declaring its own name and aliases: listed once.
        write_compressed(
            dir + "/KOI8-R",
            charmap_text({"<code_set_name> KOI8-R", "% alias CSKOI8R", "% alias KOI8"}), "gzip");
        // Plain, declaring another name: both are listed.
        write_file(dir + "/X", charmap_text({"<code_set_name> Y"}));
        // The first header name is an alias: it is listed, the code set not.
        write_compressed(dir + "/ALIAS_FIRST",
                         charmap_text({"% alias FIRST_ALIAS", "<code_set_name> LATER_CS"}),
                         "bzip2");
        // The plain form wins over the compressed one of the same name.
        write_compressed(dir + "/BOTH", charmap_text({"<code_set_name> FROM_GZ"}), "gzip");
        write_file(dir + "/BOTH", charmap_text({"<code_set_name> FROM_PLAIN"}));
        // A header name that is another file's name.
        write_compressed(dir + "/SHARES", charmap_text({"<code_set_name> X"}), "gzip");
        // No names in the header.
        write_file(dir + "/EMPTY", "");
        write_compressed(dir + "/NAMELESS", charmap_text({"<mb_cur_max> 1"}), "bzip2");
        // Names after the table are not header names.
        write_file(dir + "/LATE", "CHARMAP\n<code_set_name> TOO_LATE\n");
        // Not charmaps at all.
        make_dirs(dir + "/SUBDIR.gz");
        make_symlink("MISSING", dir + "/DANGLING");
        // A link to a charmap counts under the link's name.
        make_symlink("KOI8-R.gz", dir + "/LINKED.gz");
        expected = {"KOI8-R",     "X",      "Y",     "ALIAS_FIRST", "FIRST_ALIAS", "BOTH",
                    "FROM_PLAIN", "SHARES", "EMPTY", "NAMELESS",    "LATE",        "LINKED"};
    }
};

TEST(list_charmaps, lists_file_names_and_first_header_names_once_in_byte_order)
{
    mixed_tree tree;
    run_result result = list_fixture(tree.root.path());
    EXPECT_EQ(result.status, 0) << result;
    EXPECT_EQ(result.out, lines(tree.expected)) << result;
    EXPECT_EQ(result.err, "") << result;
}

TEST(list_charmaps, header_name_after_a_line_with_a_nul_byte_is_listed)
{
    temp_dir root;
    std::string dir = fixture_charmap_dir(root.path());
    make_dirs(dir);
    const std::string comment("% comment\0 with nul", 19);
    write_file(dir + "/N", comment + "\n<code_set_name> LOSTNAME\nCHARMAP\n");
    write_compressed(dir + "/PACKED", charmap_text({comment, "<code_set_name> PACKED-CS"}), "gzip");
    for (const char* workers : {"0", "2"}) {
        run_result result =
            list_fixture(root.path(), {std::string("LOCALE_TEST_CHARMAP_WORKERS=") + workers});
        EXPECT_EQ(result.status, 0) << "workers " << workers << result;
        EXPECT_EQ(result.out, "LOSTNAME\nN\nPACKED\nPACKED-CS\n")
            << "workers " << workers << result;
        EXPECT_EQ(result.err, "") << "workers " << workers << result;
    }
}

TEST(list_charmaps, charmaps_reached_through_links_have_their_header_names_listed)
{
    // The files lie outside the directory, so that their header names can
    // only come through the links; one is two links away.
    temp_dir root;
    std::string dir = fixture_charmap_dir(root.path());
    make_dirs(dir);
    std::string store = root / "store";
    write_compressed(store + "/GZ", charmap_text({"<code_set_name> GZ-CS"}), "gzip");
    write_compressed(store + "/BZ", charmap_text({"% alias BZ-ALIAS"}), "bzip2");
    write_file(store + "/PLAIN", charmap_text({"<code_set_name> PLAIN-CS"}));
    write_compressed(store + "/DEEP", charmap_text({"<code_set_name> DEEP-CS"}), "gzip");
    make_symlink("DEEP.gz", store + "/HOP.gz");
    make_symlink(store + "/GZ.gz", dir + "/GZ_LINK.gz");
    make_symlink(store + "/BZ.bz2", dir + "/BZ_LINK.bz2");
    make_symlink(store + "/PLAIN", dir + "/PLAIN_LINK");
    make_symlink(store + "/HOP.gz", dir + "/TWO_LINKS.gz");
    const std::set<std::string> expected{"GZ_LINK",    "GZ-CS",    "BZ_LINK",   "BZ-ALIAS",
                                         "PLAIN_LINK", "PLAIN-CS", "TWO_LINKS", "DEEP-CS"};
    for (const char* workers : {"0", "3"}) {
        run_result result =
            list_fixture(root.path(), {std::string("LOCALE_TEST_CHARMAP_WORKERS=") + workers});
        EXPECT_EQ(result.status, 0) << "workers " << workers << result;
        EXPECT_EQ(result.out, lines(expected)) << "workers " << workers << result;
        EXPECT_EQ(result.err, "") << "workers " << workers << result;
    }
}

TEST(list_charmaps, byte_order_whatever_the_locale_says)
{
    temp_dir root;
    std::string dir = fixture_charmap_dir(root.path());
    make_dirs(dir);
    for (const char* name : {"b", "B", "ab", "a-b", "a", "Ab", "a.b", "A", "\xc3\xa9", "0"})
        write_file(dir + "/" + name, "");
    // The test locale gives every character the same weight, so a listing
    // that followed its collation would fold all of these into one line.
    const std::string expected = lines(
        std::vector<std::string>{"0", "A", "Ab", "B", "a", "a-b", "a.b", "ab", "b", "\xc3\xa9"});
    const std::string locpath = "LOCPATH=" + test_locale_dir();
    const std::vector<std::string> envs[] = {
        {locpath, "LC_ALL=tst_AA.TEST-8"},
        {locpath, "LANG=tst_AA.TEST-8"},
        {locpath, "LC_COLLATE=tst_AA.TEST-8"},
    };
    for (const auto& env : envs) {
        run_result result = list_fixture(root.path(), env);
        EXPECT_EQ(result.status, 0) << env[1] << result;
        EXPECT_EQ(result.out, expected) << env[1] << result;
        EXPECT_EQ(result.err, "") << env[1] << result;
    }
}

TEST(list_charmaps, empty_directory_lists_nothing_and_succeeds)
{
    temp_dir root;
    make_dirs(fixture_charmap_dir(root.path()));
    make_dirs(fixture_charmap_dir(root.path()) + "/only_a_directory");
    run_result result = list_fixture(root.path());
    EXPECT_EQ(result.status, 0) << result;
    EXPECT_EQ(result.out, "") << result;
    EXPECT_EQ(result.err, "") << result;
}

TEST(list_charmaps, unreadable_directory_is_an_error_with_nothing_listed)
{
    temp_dir missing;
    temp_dir not_directory;
    write_file(fixture_charmap_dir(not_directory.path()), "a file, not a directory\n");
    struct {
        const temp_dir& root;
        int error_number;
    } cases[] = {{missing, ENOENT}, {not_directory, ENOTDIR}};
    for (const auto& c : cases) {
        run_result result = list_fixture(c.root.path());
        EXPECT_EQ(result.status, 1) << result;
        EXPECT_EQ(result.out, "") << result;
        EXPECT_EQ(result.err, std::string(fixture_binary())
                                  + ": [error] cannot read character map directory `"
                                  + fixture_charmap_dir(c.root.path())
                                  + "': " + std::strerror(c.error_number) + "\n")
            << result;
    }
}

// A charmap directory whose own path is so long that the full paths of
// some of its entries exceed what the system takes. Those entries are made
// and removed through a descriptor of the directory, since no path reaches
// them.
struct deep_tree {
    temp_dir base;
    std::string root = base.path();
    std::string dir;
    int dir_fd = -1;
    std::vector<std::string> entries;

    explicit deep_tree(std::size_t dir_length)
    {
        const std::size_t tail = fixture_charmap_dir("").size();
        while (root.size() + tail < dir_length) {
            // Components of at most 100 bytes (some file systems take no
            // names much longer) and their slashes, never leaving a single
            // byte, which no component could fill.
            std::size_t left = dir_length - tail - root.size();
            std::size_t length = std::min<std::size_t>(100, left - 1);
            if (left - length - 1 == 1)
                --length;
            root += "/" + std::string(length, 'd');
        }
        dir = fixture_charmap_dir(root);
        make_dirs(dir);
        dir_fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (dir_fd < 0)
            throw std::runtime_error("cannot open " + dir);
    }
    deep_tree(const deep_tree&) = delete;
    deep_tree& operator=(const deep_tree&) = delete;
    ~deep_tree()
    {
        for (const std::string& entry : entries)
            unlinkat(dir_fd, entry.c_str(), 0);
        close(dir_fd);
    }

    void write(const std::string& name, const std::string& contents)
    {
        int fd = openat(dir_fd, name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (fd < 0)
            throw std::runtime_error("cannot make " + name);
        entries.push_back(name);
        bool written =
            ::write(fd, contents.data(), contents.size()) == static_cast<ssize_t>(contents.size());
        close(fd);
        if (!written)
            throw std::runtime_error("cannot write " + name);
    }

    void link(const std::string& target, const std::string& name)
    {
        if (symlinkat(target.c_str(), dir_fd, name.c_str()) != 0)
            throw std::runtime_error("cannot link " + name);
        entries.push_back(name);
    }
};

TEST(list_charmaps, charmap_whose_path_is_too_long_is_listed_and_its_lost_header_reported)
{
    // The directory's path leaves room for short names only: 4000 bytes,
    // where the system takes paths of up to PATH_MAX - 1 = 4095.
    static_assert(PATH_MAX == 4096);
    deep_tree tree(4000);
    ASSERT_EQ(tree.dir.size(), 4000u);
    write_file(tree.dir + "/SHORT", charmap_text({"<code_set_name> SHORT-CS"}));
    // Too long in every form.
    const std::string long_name = "LONG-" + std::string(110, 'L');
    tree.write(long_name, charmap_text({"<code_set_name> LONG-CS"}));
    // Found through a link, which is looked at to see what it is.
    const std::string link_name = "LINK-" + std::string(110, 'K');
    tree.link("SHORT", link_name);
    // Looked at the same way, a dangling link is still no charmap.
    tree.link("nowhere", "DANGLING-" + std::string(106, 'D'));
    // Its plain form's path would fit, with 4094 bytes, but it has none;
    // its compressed form's has 4097.
    const std::string edge_name = "EDGE-" + std::string(88, 'E');
    ASSERT_EQ(tree.dir.size() + 1 + edge_name.size(), 4094u);
    write_compressed(tree.base / "EDGE", charmap_text({"<code_set_name> EDGE-CS"}), "gzip");
    tree.write(edge_name + ".gz", read_file(tree.base / "EDGE.gz"));

    const std::string expected =
        lines(std::set<std::string>{edge_name, link_name, long_name, "SHORT", "SHORT-CS"});
    for (const char* workers : {"0", "2"}) {
        SCOPED_TRACE(std::string("workers ") + workers);
        run_result result =
            list_fixture(tree.root, {std::string("LOCALE_TEST_CHARMAP_WORKERS=") + workers});
        EXPECT_EQ(result.status, 1) << result;
        EXPECT_EQ(result.out, expected) << result;
        EXPECT_EQ(result.err, unread_headers_message(fixture_binary(), 3, ENAMETOOLONG)) << result;
    }
}

TEST(list_charmaps, decompressors_missing_from_path_leave_the_file_names)
{
    temp_dir root;
    std::string dir = fixture_charmap_dir(root.path());
    write_compressed(dir + "/GZ_ONLY", charmap_text({"<code_set_name> GZ_NAME"}), "gzip");
    write_compressed(dir + "/BZ2_ONLY", charmap_text({"<code_set_name> BZ2_NAME"}), "bzip2");
    make_program_dir(root / "bzip2_only", {"bzip2"});
    make_program_dir(root / "none", {});
    struct {
        std::string path;
        std::string out;
    } cases[] = {
        {"PATH=" + root / "bzip2_only", "BZ2_NAME\nBZ2_ONLY\nGZ_ONLY\n"},
        {"PATH=" + root / "none", "BZ2_ONLY\nGZ_ONLY\n"},
    };
    for (const auto& c : cases) {
        run_result result = run_fixture(root.path(), {"-m"}, {c.path});
        EXPECT_EQ(result.status, 0) << c.path << result;
        EXPECT_EQ(result.out, c.out) << c.path << result;
        EXPECT_EQ(result.err, "") << c.path << result;
    }
}

TEST(list_charmaps, damaged_archive_is_listed_and_its_decompressor_complains)
{
    temp_dir root;
    std::string dir = fixture_charmap_dir(root.path());
    make_dirs(dir);
    write_file(dir + "/GARBAGE.gz", "not compressed at all\n");
    // Cut short inside the header: the name before the cut still counts.
    std::string text = "<code_set_name> SEEN\n" + std::string(200000, '%') + "\n";
    write_compressed(root / "work/CUT", text + charmap_text({}, 0), "gzip");
    std::string archive = read_file(root / "work/CUT.gz");
    write_file(dir + "/CUT.gz", archive.substr(0, archive.size() - 20));

    run_result result = list_fixture(root.path());
    EXPECT_EQ(result.status, 0) << result;
    EXPECT_EQ(result.out, "CUT\nGARBAGE\nSEEN\n") << result;
    // One complaint from each damaged archive, in gzip's own words. Two
    // decompressors may run at once and each writes its message in pieces
    // to the same standard error, so the pieces are counted rather than
    // the lines.
    auto occurrences = [&](const std::string& piece) {
        std::size_t count = 0;
        for (std::size_t at = result.err.find(piece); at != std::string::npos;
             at = result.err.find(piece, at + piece.size()))
            ++count;
        return count;
    };
    EXPECT_EQ(occurrences("gzip: "), 2u) << result;
    EXPECT_EQ(occurrences("stdin: "), 2u) << result;
    EXPECT_EQ(result.err.find("locale"), std::string::npos) << result;
}

TEST(list_charmaps, decompressors_closed_early_stay_quiet_when_sigpipe_is_ignored)
{
    temp_dir root;
    std::string dir = fixture_charmap_dir(root.path());
    std::set<std::string> expected;
    std::vector<std::string> gz, bz2;
    for (int i = 0; i < 12; ++i) {
        std::string name = "BIG" + std::to_string(i);
        // Far more text than a pipe holds, so that each decompressor is
        // still writing when the header has been read.
        write_file(dir + "/" + name, charmap_text({"<code_set_name> CS" + name}, 100000));
        (i % 2 ? bz2 : gz).push_back(dir + "/" + name);
        expected.insert(name);
        expected.insert("CS" + name);
    }
    compress_files(gz, "gzip");
    compress_files(bz2, "bzip2");
    run_options options;
    options.env = {machine_path, "LOCALE_FIXTURE_ROOT=" + root.path()};
    options.ignore_sigpipe = true;
    run_result result = run_program({fixture_binary(), "-m"}, options);
    EXPECT_EQ(result.status, 0) << result;
    EXPECT_EQ(result.out, lines(expected)) << result;
    EXPECT_EQ(result.err, "") << result;
}

// The switches of the test build: worker processes (none: the listing's
// own process alone) and the look-ahead of each window; "" leaves the
// build's own choice.
struct listing_switches {
    const char* workers;
    const char* window;
};

std::vector<std::string> switch_settings(const listing_switches& switches)
{
    std::vector<std::string> env;
    if (*switches.workers != '\0')
        env.push_back(std::string("LOCALE_TEST_CHARMAP_WORKERS=") + switches.workers);
    if (*switches.window != '\0')
        env.push_back(std::string("LOCALE_TEST_CHARMAP_LOOKAHEAD=") + switches.window);
    return env;
}

std::string describe(const listing_switches& switches)
{
    return std::string("workers '") + switches.workers + "', window '" + switches.window + "'";
}

TEST(list_charmaps, same_output_in_workers_or_alone_with_and_without_reading_ahead)
{
    mixed_tree tree;
    // Add the damaged and the undecompressible to the mix.
    write_file(tree.dir + "/GARBAGE.gz", "not compressed\n");
    write_file(tree.dir + "/GARBAGE2.bz2", "not compressed either\n");
    tree.expected.insert({"GARBAGE", "GARBAGE2"});
    for (int i = 0; i < 30; ++i) {
        std::string name = "MANY" + std::to_string(i);
        write_compressed(tree.dir + "/" + name,
                         charmap_text({"% alias A" + name, "<code_set_name> C" + name}, 3000),
                         i % 3 ? "gzip" : "bzip2");
        tree.expected.insert({name, "A" + name});
    }
    make_program_dir(tree.root / "no_gzip", {"bzip2"});

    std::vector<listing_switches> runs;
    for (const char* workers : {"0", "1", "3", ""})
        for (const char* window : {"0", "1", "3", "8", "64", ""})
            runs.push_back({workers, window});
    for (const std::string& path : {machine_path, "PATH=" + tree.root / "no_gzip"}) {
        SCOPED_TRACE(path);
        std::string first_out;
        std::vector<std::string> first_err;
        for (const listing_switches& run : runs) {
            std::vector<std::string> env = switch_settings(run);
            env.push_back(path);
            run_result result = run_fixture(tree.root.path(), {"-m"}, env);
            EXPECT_EQ(result.status, 0) << describe(run) << result;
            std::vector<std::string> err = output_lines(result.err);
            std::sort(err.begin(), err.end());
            if (first_out.empty()) {
                first_out = result.out;
                first_err = err;
                if (path == machine_path) {
                    EXPECT_EQ(result.out, lines(tree.expected)) << result;
                }
                // Each damaged archive is reported by its decompressor.
                EXPECT_FALSE(result.err.empty()) << result;
            } else {
                EXPECT_EQ(result.out, first_out) << describe(run);
                EXPECT_EQ(err, first_err) << describe(run);
            }
        }
        // As built for a target whose atomics are not lock-free, whatever
        // number of workers is asked for.
        for (const char* workers : {"3", ""}) {
            std::vector<std::string> env = switch_settings({workers, ""});
            env.push_back(path);
            env.push_back("LOCALE_FIXTURE_ROOT=" + tree.root.path());
            run_options options;
            options.env = env;
            run_result result = run_program({unshared_fixture_binary(), "-m"}, options);
            EXPECT_EQ(result.status, 0) << "unshared, workers '" << workers << "'" << result;
            std::vector<std::string> err = output_lines(result.err);
            std::sort(err.begin(), err.end());
            EXPECT_EQ(result.out, first_out) << "unshared, workers '" << workers << "'";
            EXPECT_EQ(err, first_err) << "unshared, workers '" << workers << "'";
        }
    }
}

TEST(list_charmaps, header_names_that_overflow_the_workers_rooms_are_each_listed_whole_once)
{
    // Each first name fits a worker's room for names, but together they
    // fill every room many times over: what the workers could not keep is
    // read again by the listing alone.
    temp_dir root;
    std::string dir = fixture_charmap_dir(root.path());
    make_dirs(dir);
    std::set<std::string> expected;
    std::vector<std::string> gz;
    for (int i = 0; i < 60; ++i) {
        std::string name = "CM-" + std::to_string(i);
        std::string code_set = "CS-" + std::to_string(i) + "-" + std::string(1000, 'x');
        write_file(dir + "/" + name, charmap_text({"<code_set_name> " + code_set}));
        gz.push_back(dir + "/" + name);
        expected.insert({name, code_set});
    }
    compress_files(gz, "gzip");
    for (const char* workers : {"1", "2", "3"}) {
        SCOPED_TRACE(std::string("workers ") + workers);
        run_result result = list_fixture(root.path(), switch_settings({workers, ""}));
        EXPECT_EQ(result.status, 0) << result;
        EXPECT_TRUE(result.out == lines(expected)) << "names cut, lost or repeated" << result;
        EXPECT_EQ(result.err, "") << result;
    }
}

// Whether every process of these ids ends, reaping those that have come to
// this process, which is their subreaper: a process that was ended only has
// to be torn down, which the wait allows for however slowly the machine
// runs, and one that nothing ended runs on past the hang guard and is ended
// here, so that nothing of the test is left.
bool all_end(const std::vector<pid_t>& ids)
{
    const auto until = std::chrono::steady_clock::now() + hang_guard;
    for (;;) {
        bool gone = true;
        for (pid_t id : ids) {
            // Ours once its parent has gone, else its parent's to reap.
            if (waitpid(id, nullptr, WNOHANG) == id || (kill(id, 0) != 0 && errno == ESRCH))
                continue;
            gone = false;
        }
        if (gone)
            return true;
        if (std::chrono::steady_clock::now() > until)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    for (pid_t id : ids)
        if (kill(id, SIGKILL) == 0)
            waitpid(id, nullptr, 0);
    return false;
}

TEST(list_charmaps, decompressor_that_stalls_after_the_header_costs_no_wait)
{
    // A gzip that sends the header and then blocks, as one reading a hung
    // network file would; one of them blocks for a moment before the
    // header, which is still waited for, since it is what the listing
    // needs. Each notes its pid. The archive's one line is its code set.
    // They block for far longer than the test may run, so that a listing
    // that waited for them would never end: it is given up after the hang
    // guard, and says so, rather than timed. They let go of the listing's
    // standard error, which the run's capture waits on, before they block.
    prctl(PR_SET_CHILD_SUBREAPER, 1);
    temp_dir root;
    std::string dir = fixture_charmap_dir(root.path());
    make_dirs(dir);
    std::string started = root / "started";
    make_dirs(started);
    make_dirs(root / "bin");
    write_file(root / "bin/gzip", "#!/bin/sh\n: > '" + started
                                      + "/'$$\nread -r name\n"
                                        "case $name in SLOW*) sleep 1;; esac\n"
                                        "printf '<code_set_name> %s\\nCHARMAP\\n' \"$name\"\n"
                                        "exec sleep 3600 2>/dev/null\n");
    std::filesystem::permissions(root / "bin/gzip", std::filesystem::perms::owner_all);
    std::set<std::string> expected;
    for (int i = 0; i < 24; ++i) {
        std::string name = (i == 5 ? "SLOW-" : "CM-") + std::to_string(i);
        write_file(dir + "/" + name + ".gz", name + "-CS\n");
        expected.insert({name, name + "-CS"});
    }
    for (const char* workers : {"0", "3", ""}) {
        SCOPED_TRACE(std::string("workers '") + workers + "'");
        std::filesystem::remove_all(started);
        make_dirs(started);
        run_options options;
        options.env = switch_settings({workers, ""});
        options.env.push_back("PATH=" + root / "bin" + ":/usr/bin:/bin");
        options.env.push_back("LOCALE_FIXTURE_ROOT=" + root.path());
        options.timeout_seconds = static_cast<int>(hang_guard.count());
        run_result result = run_program({fixture_binary(), "-m"}, options);
        EXPECT_FALSE(result.timed_out) << "the listing waited for its decompressors" << result;
        EXPECT_EQ(result.status, 0) << result;
        EXPECT_EQ(result.out, lines(expected)) << result;
        EXPECT_EQ(result.err, "") << result;
        std::vector<pid_t> decompressors;
        for (const auto& entry : std::filesystem::directory_iterator(started))
            decompressors.push_back(static_cast<pid_t>(std::stol(entry.path().filename())));
        EXPECT_EQ(decompressors.size(), expected.size() / 2);
        EXPECT_TRUE(all_end(decompressors)) << "a decompressor outlived the listing";
    }
}

TEST(list_charmaps, header_name_too_long_for_a_worker_is_still_listed)
{
    temp_dir root;
    std::string dir = fixture_charmap_dir(root.path());
    std::set<std::string> expected;
    // Far longer than the room a worker has for the names it finds.
    std::string long_name(300000, 'N');
    write_compressed(dir + "/LONG", charmap_text({"<code_set_name> " + long_name}), "gzip");
    expected.insert({"LONG", long_name});
    for (int i = 0; i < 20; ++i) {
        std::string name = "SHORT" + std::to_string(i);
        write_compressed(dir + "/" + name, charmap_text({"<code_set_name> CS" + name}), "gzip");
        expected.insert({name, "CS" + name});
    }
    for (const char* workers : {"0", "2", ""}) {
        std::vector<std::string> env = switch_settings({workers, ""});
        env.push_back(machine_path);
        run_result result = run_fixture(root.path(), {"-m"}, env);
        EXPECT_EQ(result.status, 0) << workers << result;
        EXPECT_TRUE(result.out == lines(expected)) << "workers '" << workers << "'";
        EXPECT_EQ(result.err, "") << workers << result;
    }
}

// Runs the listing with its standard output in a pipe that is not read
// until the listing has started to print: with more output than a pipe
// holds, the process then waits in the printing, its scans all done, and
// what it still holds can be looked at.
struct held_listing {
    std::vector<int> descriptors;
    std::vector<pid_t> children;
    run_result result;
};

held_listing hold_listing_at_print(const std::string& root, const listing_switches& switches)
{
    held_listing held;
    int out[2];
    if (pipe2(out, O_CLOEXEC) != 0)
        throw std::runtime_error("pipe");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addopen(&actions, 2, (root + "/stderr").c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // Only the standard descriptors are handed down, so that whatever the
    // listing holds at the end is its own.
    posix_spawn_file_actions_addclosefrom_np(&actions, 3);
    std::vector<std::string> settings = switch_settings(switches);
    settings.push_back(machine_path);
    settings.push_back("LOCALE_FIXTURE_ROOT=" + root);
    std::vector<char*> env;
    for (std::string& setting : settings)
        env.push_back(setting.data());
    env.push_back(nullptr);
    char* argv[] = {const_cast<char*>(fixture_binary()), const_cast<char*>("-m"), nullptr};
    pid_t pid;
    int rc = posix_spawn(&pid, fixture_binary(), &actions, nullptr, argv, env.data());
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    if (rc != 0)
        throw std::runtime_error("spawn");

    // However long the scans take: a listing that never prints is one
    // that hangs, which the suite's timeout ends.
    pollfd ready{out[0], POLLIN, 0};
    int polled;
    while ((polled = poll(&ready, 1, -1)) < 0 && errno == EINTR) {}
    if (polled == 1) {
        held.descriptors = open_descriptors(std::to_string(pid));
        held.children = child_processes(pid);
    }
    char buffer[65536];
    ssize_t got;
    while ((got = read(out[0], buffer, sizeof buffer)) > 0 || (got < 0 && errno == EINTR))
        if (got > 0)
            held.result.out.append(buffer, static_cast<std::size_t>(got));
    close(out[0]);
    int status;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {}
    held.result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    held.result.err = read_file(root + "/stderr");
    return held;
}

TEST(list_charmaps, thousands_of_compressed_charmaps_leave_no_child_or_descriptor)
{
    temp_dir root;
    std::string dir = fixture_charmap_dir(root.path());
    make_dirs(dir);
    const int count = 3000;
    std::vector<std::string> gz, bz2;
    std::set<std::string> expected;
    for (int i = 0; i < count; ++i) {
        // Long names, so that the listing is larger than a pipe holds.
        std::string number = std::to_string(i);
        std::string name = "COMPRESSED-CHARMAP-FILE-NAME-" + number;
        std::string code_set = "CODE-SET-DECLARED-IN-THE-HEADER-" + number;
        write_file(dir + "/" + name, charmap_text({"<code_set_name> " + code_set}, 20));
        (i % 10 == 0 ? bz2 : gz).push_back(dir + "/" + name);
        expected.insert({name, code_set});
    }
    compress_files(gz, "gzip");
    compress_files(bz2, "bzip2");

    for (listing_switches run :
         {listing_switches{"0", ""}, listing_switches{"3", "0"}, listing_switches{"", ""}}) {
        SCOPED_TRACE(describe(run));
        held_listing held = hold_listing_at_print(root.path(), run);
        EXPECT_EQ(held.result.status, 0) << held.result;
        EXPECT_EQ(held.result.out, lines(expected));
        EXPECT_EQ(held.result.err, "");
        EXPECT_EQ(held.children, std::vector<pid_t>{});
        EXPECT_EQ(held.descriptors, (std::vector<int>{0, 1, 2}));
    }
}

TEST(list_charmaps, real_charmap_directory_lists_every_file)
{
    const std::string dir = TEST_BUILD_CONFIG_CHARMAP_DIR;
    std::error_code error;
    if (!std::filesystem::is_directory(dir, error))
        GTEST_SKIP() << dir << " is absent";
    std::set<std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        if (!entry.is_regular_file(error))
            continue;
        std::string name = entry.path().filename().string();
        for (const std::string suffix : {".gz", ".bz2"}) {
            if (name.size() > suffix.size()
                && name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0) {
                name.erase(name.size() - suffix.size());
                break;
            }
        }
        files.insert(name);
    }
    run_result result = run_locale({"-m"}, {machine_path});
    EXPECT_EQ(result.status, 0) << result;
    EXPECT_EQ(result.err, "") << result;
    std::vector<std::string> listed = output_lines(result.out);
    EXPECT_TRUE(std::is_sorted(listed.begin(), listed.end()));
    EXPECT_EQ(std::adjacent_find(listed.begin(), listed.end()), listed.end()) << "duplicates";
    std::set<std::string> listed_set(listed.begin(), listed.end());
    for (const auto& file : files)
        EXPECT_EQ(listed_set.count(file), 1u) << file;
    // Header names come on top of the file names, never in place of them.
    EXPECT_GE(listed.size(), files.size());
}

}  // namespace
