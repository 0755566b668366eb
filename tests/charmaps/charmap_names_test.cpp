// SPDX-License-Identifier: MIT
#include "charmaps/charmap_names.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <unistd.h>
#include <vector>

#include "support/charmap_tree.h"
#include "support/temp_dir.h"

namespace {

using namespace std::string_literals;

// Tests the reading of code set names and aliases from charmap headers. Most cases pass a text
// through scan_text, which writes it to a temporary file, scans the stream and copies the
// resulting null-terminated list into a vector through names_of, so that plain vector comparison
// checks both the names and their order. A scan that finds no name must return the one shared list
// no_charmap_names, which is checked by address. The last test scans by charmap name instead,
// through plain, gzip and bzip2 files, and then checks that no child process remains.
std::vector<std::string> names_of(char** names)
{
    std::vector<std::string> result;
    for (char** name = names; *name != nullptr; ++name)
        result.emplace_back(*name);
    return result;
}

// Scans a file holding exactly the given text and returns copies of the names found. When
// shared_empty is given, it is set to whether the scan returned the shared empty list itself
// rather than some other list without names.
std::vector<std::string> scan_text(const std::string& text, bool* shared_empty = nullptr)
{
    // fmemopen cannot open an empty buffer for reading everywhere, so the
    // text is read from a file like any charmap.
    temp_dir dir;
    write_file(dir / "CM", text);
    FILE* stream = std::fopen((dir / "CM").c_str(), "r");
    // A fatal ASSERT can stand only in a function returning void, so this check is an EXPECT.
    EXPECT_NE(stream, nullptr);
    char** names = scan_charmap_stream(stream);
    std::fclose(stream);
    // Compared by address and before the release below, while the pointer still stands for the
    // list that the scan returned.
    if (shared_empty)
        *shared_empty = names == no_charmap_names;
    std::vector<std::string> result = names_of(names);
    release_charmap_names(names);
    return result;
}

// Built by appending: an optimiser at -O3 warns, wrongly, that prepending the
// percent sign to a temporary string copies overlapping bytes.
std::string long_line(std::size_t length, const std::string& tail = "")
{
    // The line has length characters before its newline, the percent sign and the tail included:
    // long_line(9000, "CHARMAP") is one percent sign, 8992 x and the 7 letters of the tail. The
    // length must be at least 1 + tail.size(), or the unsigned subtraction wraps round.
    std::string line = "%";
    line.append(length - 1 - tail.size(), 'x');
    return line + tail + "\n";
}

struct scan_case {
    const char* what;
    std::string text;
    // The names expected in file order; an empty list means that the header yields none.
    std::vector<std::string> names;
};

TEST(charmap_names, header_names_in_file_order_up_to_charmap_line)
{
    const scan_case cases[] = {
        {"code set then aliases",
         "<code_set_name> KOI8-R\n<comment_char> %\n% alias CSKOI8R\n% alias KOI8\nCHARMAP\n",
         {"KOI8-R", "CSKOI8R", "KOI8"}},
        {"alias before code set",
         "% alias FIRST\n<code_set_name> SECOND\nCHARMAP\n",
         {"FIRST", "SECOND"}},
        {"alias without a blank after the percent sign", "%alias TIGHT\nCHARMAP\n", {"TIGHT"}},
        {"blanks inside the lines",
         "  <code_set_name>\t SPACED  \n%   alias\tALSO  \nCHARMAP\n",
         {"SPACED", "ALSO"}},
        {"another comment character is no alias",
         "# alias HASH\n<code_set_name> CS\nCHARMAP\n",
         {"CS"}},
        {"names after CHARMAP are ignored",
         "<code_set_name> BEFORE\nCHARMAP\n<code_set_name> AFTER\n% alias LATE\n",
         {"BEFORE"}},
        {"a comment mentioning CHARMAP ends the header",
         "% this CHARMAP is old\n<code_set_name> HIDDEN\nCHARMAP\n",
         {}},
        {"blank lines before a header line",
         "\n\n   \n\n<code_set_name> AFTER_BLANKS\nCHARMAP\n",
         {"AFTER_BLANKS"}},
        {"only the first word is the name",
         "<code_set_name> WORD rest of line\nCHARMAP\n",
         {"WORD"}},
        {"other header lines are passed over",
         "<mb_cur_max> 1\n<escape_char> /\n% a remark\n<code_set_name> LATER\nCHARMAP\n",
         {"LATER"}},
        {"no CHARMAP line reads to the end", "<code_set_name> CS\n% alias AL", {"CS", "AL"}},
        {"a line longer than the buffer is consumed whole",
         "%" + std::string(8191, 'x') + " <code_set_name> FAKE\n" + long_line(30000)
             + "<code_set_name> AFTER_LONG\nCHARMAP\n",
         {"AFTER_LONG"}},
        {"CHARMAP past the first chunk of a long line is not noticed",
         long_line(9000, "CHARMAP") + "<code_set_name> STILL_READ\nCHARMAP\n",
         {"STILL_READ"}},
        {"CHARMAP in the first chunk of a long line is noticed",
         "% CHARMAP" + long_line(9000) + "<code_set_name> NOT_READ\n",
         {}},
        {"a name line exactly filling the buffer",
         long_line(8191) + "<code_set_name> EXACT\nCHARMAP\n",
         {"EXACT"}},
        // A line ends at its newline, NUL bytes included: the line after
        // one is a line of its own, not the rest of the one before.
        {"a NUL byte inside a comment line",
         "% comment\0 with nul\n<code_set_name> LOSTNAME\nCHARMAP\n"s,
         {"LOSTNAME"}},
        {"a line of NUL bytes alone",
         "\0\0\0\n<code_set_name> AFTER_ZEROS\nCHARMAP\n"s,
         {"AFTER_ZEROS"}},
        {"a NUL byte in the rest of a long line",
         long_line(9000).replace(8500, 1, 1, '\0') + "<code_set_name> AFTER_NUL\nCHARMAP\n",
         {"AFTER_NUL"}},
        {"CHARMAP after a NUL byte ends the header",
         "% table\0 CHARMAP\n<code_set_name> HIDDEN_BY_NUL\n"s,
         {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(scan_text(c.text), c.names) << c.what;
}

TEST(charmap_names, file_without_names_gives_shared_empty_list)
{
    // Four ways to have no names: no bytes at all, only a blank line, a header that ends before
    // the first name, and a comment that is no alias.
    for (const char* text : {"", "\n", "CHARMAP\n<code_set_name> X\n", "% just a remark\n"}) {
        bool shared = false;
        EXPECT_EQ(scan_text(text, &shared), std::vector<std::string>{}) << text;
        EXPECT_TRUE(shared) << text;
    }
}

TEST(charmap_names, read_error_ends_the_scan)
{
    // A directory opens as a stream whose every read fails, never reaching
    // the end of the file.
    temp_dir dir;
    FILE* stream = std::fopen(dir.path().c_str(), "r");
    ASSERT_NE(stream, nullptr);
    // A scan that loops until end of file would never return here; the default action of SIGALRM
    // then ends the test program instead of letting it hang.
    alarm(30);
    char** names = scan_charmap_stream(stream);
    // Cancelled at once, or the pending alarm could strike a later test.
    alarm(0);
    std::fclose(stream);
    EXPECT_EQ(names, no_charmap_names);
}

// A stream of text whose read fails with error_number once `good` bytes of
// it have been read: that read alone, or every read from there on.
struct failing_text {
    std::string text;
    std::size_t good;
    int error_number;
    bool lasting;
    std::size_t at = 0;
    bool failed = false;
};

ssize_t read_failing_text(void* cookie, char* buffer, std::size_t size)
{
    auto& source = *static_cast<failing_text*>(cookie);
    if (source.at == source.good && (source.lasting || !source.failed)) {
        source.failed = true;
        errno = source.error_number;
        return -1;
    }
    std::size_t end = source.at < source.good ? source.good : source.text.size();
    std::size_t count = std::min(size, end - source.at);
    std::memcpy(buffer, source.text.data() + source.at, count);
    source.at += count;
    return static_cast<ssize_t>(count);
}

TEST(charmap_names, failed_read_inside_a_line_ends_the_scan_or_says_memory_ran_out)
{
    // A name before a line longer than the buffer, whose first chunk and
    // whose rest are read by separate calls, and a name after it. A read
    // that failed for want of memory is not the end of anything, even when
    // the next read would succeed: the names after it would be lost.
    const std::string before = "<code_set_name> BEFORE\n";
    const std::string text = before + long_line(9000) + "% alias AFTER\nCHARMAP\n";
    const struct {
        const char* what;
        std::size_t good;  // bytes read before the failure
        int error_number;
        bool lasting;
        bool out_of_memory;  // else the names before the failure
    } cases[] = {
        {"want of memory in the first chunk", before.size() + 4000, ENOMEM, false, true},
        {"want of memory in the rest of the line", before.size() + 8500, ENOMEM, false, true},
        {"another failure in the rest of the line", before.size() + 8500, EIO, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        failing_text source{text, c.good, c.error_number, c.lasting};
        FILE* stream = fopencookie(&source, "r", {read_failing_text, nullptr, nullptr, nullptr});
        ASSERT_NE(stream, nullptr);
        char** names = read_charmap_names(stream);
        std::fclose(stream);
        EXPECT_TRUE(source.failed) << "the scan never reached the failure";
        const bool ran_out = names == nullptr;
        std::vector<std::string> found;
        if (!ran_out) {
            found = names_of(names);
            release_charmap_names(names);
        }
        EXPECT_EQ(ran_out, c.out_of_memory) << ::testing::PrintToString(found);
        if (!c.out_of_memory) {
            EXPECT_EQ(found, std::vector<std::string>{"BEFORE"});
        }
    }
}

TEST(charmap_names, scan_by_name_reads_plain_and_compressed_charmaps)
{
    temp_dir dir;
    write_file(dir / "PLAIN", charmap_text({"<code_set_name> P1", "% alias P2"}));
    // The compressed file gets its suffix from write_compressed, while the scan below asks for the
    // bare name GZ and has to find the file itself.
    write_compressed(dir / "GZ", charmap_text({"% alias G1", "<code_set_name> G2"}), "gzip");
    write_compressed(dir / "BZ", charmap_text({"<code_set_name> B1"}), "bzip2");
    struct {
        const char* name;
        std::vector<std::string> names;
    } cases[] = {{"PLAIN", {"P1", "P2"}}, {"GZ", {"G1", "G2"}}, {"BZ", {"B1"}}, {"MISSING", {}}};
    for (const auto& c : cases) {
        char** names = scan_charmap_names(dir.path().c_str(), c.name);
        EXPECT_EQ(names_of(names), c.names) << c.name;
        if (c.names.empty()) {
            EXPECT_EQ(names, no_charmap_names);
        }
        // Called for MISSING as well, so releasing the shared empty list has to be allowed.
        release_charmap_names(names);
    }
    // Nothing here waits for the decompressors, so scan_charmap_names must have reaped its own
    // before returning.
    EXPECT_EQ(child_processes(getpid()), std::vector<pid_t>{});
}

}  // namespace
