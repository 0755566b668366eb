// SPDX-License-Identifier: MIT
// Helpers shared by the locale-inventory tests.
#pragma once

#include <cstdio>
#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <string>

#include "front/options.h"
#include "support/byte_view.h"
#include "support/name_set.h"

// A heap block of exactly the file image's size, so that the sanitizer
// build reports a read one byte past the end (a std::string's spare
// capacity would hide it).
class exact_buffer {
public:
    explicit exact_buffer(const std::string& bytes)
        : size_(bytes.size()), data_(new unsigned char[bytes.size() ? bytes.size() : 1])
    {
        std::memcpy(data_.get(), bytes.data(), bytes.size());
    }
    byte_view view() const { return byte_view(data_.get(), size_); }

private:
    std::size_t size_;
    std::unique_ptr<unsigned char[]> data_;
};

// What the code under test wrote to standard output.
inline std::string captured_stdout(const std::function<void()>& run)
{
    fflush(stdout);
    testing::internal::CaptureStdout();
    run();
    fflush(stdout);
    return testing::internal::GetCapturedStdout();
}

// Sets -v for one scope.
class verbose_scope {
public:
    explicit verbose_scope(bool on = true) : saved_(opt_verbose) { opt_verbose = on ? 1 : 0; }
    ~verbose_scope() { opt_verbose = saved_; }
    verbose_scope(const verbose_scope&) = delete;
    verbose_scope& operator=(const verbose_scope&) = delete;

private:
    int saved_;
};

inline const std::string separator_79 = std::string(79, '-');
