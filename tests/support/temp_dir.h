// SPDX-License-Identifier: MIT
// A temporary directory of the test's own, removed with everything in it
// when the test ends.
#pragma once

#include <string>

class temp_dir {
public:
    temp_dir();
    temp_dir(const temp_dir&) = delete;
    temp_dir& operator=(const temp_dir&) = delete;
    ~temp_dir();

    const std::string& path() const { return path_; }
    // path() + "/" + relative
    std::string operator/(const std::string& relative) const { return path_ + "/" + relative; }

private:
    std::string path_;
};

// Small file-system helpers for building fixture trees.
void make_dirs(const std::string& path);
void write_file(const std::string& path, const std::string& contents);
std::string read_file(const std::string& path);
void make_symlink(const std::string& target, const std::string& link);
