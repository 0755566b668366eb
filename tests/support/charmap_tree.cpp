// SPDX-License-Identifier: MIT
#include "support/charmap_tree.h"

#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <unistd.h>

#include "support/run_program.h"
#include "support/temp_dir.h"

// Builds character-map files for tests and reports what a process prints or holds. Map text is
// assembled in memory, written to disk and, where wanted, compressed in place by an external
// program that the shell finds through this fixed search path. Other helpers read open descriptors
// and child processes from /proc, which ties them to Linux. A failed compressor or an unreadable
// /proc entry ends in std::runtime_error.
static const char* const machine_path = "PATH=/usr/bin:/bin:/usr/sbin:/sbin";

std::string charmap_text(const std::vector<std::string>& header, std::size_t table_lines)
{
    std::string text;
    for (const auto& line : header)
        text += line + "\n";
    text += "CHARMAP\n";
    char line[64];
    for (std::size_t i = 0; i < table_lines; ++i) {
        // The code point wraps at 65536 and the byte at 256, while the final number keeps
        // counting: i = 300 gives "<U012C> /x2c SOME CHARACTER 300". Even a 20-digit count fits
        // the 64-byte buffer.
        std::snprintf(line, sizeof line, "<U%04zX> /x%02zx SOME CHARACTER %zu\n", i % 0x10000,
                      i % 256, i);
        text += line;
    }
    text += "END CHARMAP\n";
    return text;
}

void compress_files(const std::vector<std::string>& paths, const std::string& program)
{
    // Without file operands gzip and bzip2 would filter standard input instead.
    if (paths.empty())
        return;
    // -n leaves the name and time out, -f compresses links and odd names
    // too; "--" protects names that begin with '-'.
    std::vector<std::string> argv{"/bin/sh", "-c", "exec \"$0\" -n -f -q -- \"$@\"", program};
    // bzip2 has no -n option. Element 2 is the shell script; the program after it becomes $0 and
    // the paths "$@", so spaces in names survive.
    if (program == "bzip2")
        argv[2] = "exec \"$0\" -f -q -- \"$@\"";
    argv.insert(argv.end(), paths.begin(), paths.end());
    run_options options;
    options.env = {machine_path};
    run_result result = run_program(argv, options);
    if (result.status != 0)
        throw std::runtime_error(program + " failed:" + result.err);
}

void write_compressed(const std::string& path, const std::string& text, const std::string& program)
{
    write_file(path, text);
    // The compressor replaces the plain file with one bearing its own suffix, such as .gz.
    compress_files({path}, program);
}

std::string fixture_charmap_dir(const std::string& root)
{
    return root + TEST_BUILD_CONFIG_CHARMAP_DIR;
}

std::string unread_headers_message(const std::string& program, std::size_t count, int error_number)
{
    std::string what = count == 1 ? "the header of 1 character map"
                                  : "the headers of " + std::to_string(count) + " character maps";
    return program + ": cannot read " + what + ": " + std::strerror(error_number) + "\n";
}

std::vector<std::string> output_lines(const std::string& out)
{
    std::vector<std::string> lines;
    std::istringstream stream(out);
    std::string line;
    // Blank lines are kept, and a last line without a newline still counts; empty output gives no
    // lines.
    while (std::getline(stream, line))
        lines.push_back(line);
    return lines;
}

std::vector<int> open_descriptors(const std::string& pid)
{
    std::vector<int> fds;
    std::string dir = "/proc/" + pid + "/fd";
    DIR* stream = opendir(dir.c_str());
    if (stream == nullptr)
        throw std::runtime_error("cannot read " + dir);
    int own = dirfd(stream);
    while (const dirent* entry = readdir(stream)) {
        // std::stoi would throw on "." and "..".
        if (entry->d_name[0] == '.')
            continue;
        int fd = std::stoi(entry->d_name);
        // The listing's own descriptor is not one the process holds.
        if (pid != "self" || fd != own)
            fds.push_back(fd);
    }
    closedir(stream);
    return fds;
}

std::vector<pid_t> child_processes(pid_t pid)
{
    // The kernel keeps this list per thread; the main thread's id equals the process id, so
    // children forked by other threads do not appear.
    std::string path =
        "/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) + "/children";
    std::ifstream in(path);
    if (!in)
        throw std::runtime_error("cannot read " + path);
    std::vector<pid_t> children;
    pid_t child;
    while (in >> child)
        children.push_back(child);
    return children;
}

void make_program_dir(const std::string& dir, const std::vector<std::string>& programs)
{
    make_dirs(dir);
    for (const auto& program : programs) {
        for (const char* bin : {"/usr/bin/", "/bin/"}) {
            std::string target = bin + program;
            // The first directory with an executable wins; a program found in neither gets no link
            // and raises no error.
            if (access(target.c_str(), X_OK) == 0) {
                make_symlink(target, dir + "/" + program);
                break;
            }
        }
    }
}
