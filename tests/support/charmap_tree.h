// SPDX-License-Identifier: MIT
// Charmap directories for the tests: charmap sources written by the test,
// compressed at test time with the machine's gzip and bzip2, and views of
// what a process holds (descriptors, children) to show that nothing leaks.
#pragma once

#include <string>
#include <sys/types.h>
#include <vector>

// A charmap source: the header lines, a "CHARMAP" line, table_lines lines of
// table and "END CHARMAP".
std::string charmap_text(const std::vector<std::string>& header, std::size_t table_lines = 2);

// Compresses each file in place with program ("gzip" or "bzip2"), which
// replaces FILE by FILE.gz or FILE.bz2. One run of the program for all of
// them, so that thousands of files cost one process.
void compress_files(const std::vector<std::string>& paths, const std::string& program);

// Writes text to path + ".gz" (program "gzip") or path + ".bz2" ("bzip2").
void write_compressed(const std::string& path, const std::string& text, const std::string& program);

// The charmap directory of the fixture binary rooted at root.
std::string fixture_charmap_dir(const std::string& root);

// What the listing run as `program` says of `count` charmaps whose headers
// could not be read for the reason `error_number`, its newline included.
std::string unread_headers_message(const std::string& program, std::size_t count, int error_number);

// The lines of a program's output, without their newlines.
std::vector<std::string> output_lines(const std::string& out);

// The descriptors that process pid holds open ("self" for this one), as
// their numbers.
std::vector<int> open_descriptors(const std::string& pid = "self");

// The live or unreaped children of process pid.
std::vector<pid_t> child_processes(pid_t pid);

// A directory of PATH programs holding only the named ones, linked to the
// machine's own; for runs in which a decompressor is missing.
void make_program_dir(const std::string& dir, const std::vector<std::string>& programs);
