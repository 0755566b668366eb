// SPDX-License-Identifier: MIT
// Locales of the test suite's own, compiled with the platform's locale
// compiler at test time into a temporary directory.
#pragma once

#include <string>

// localedef's option for compiled files in the byte order of the machine the
// tests are built for, which need not be the one localedef runs on.
const char* localedef_byte_order();

// The committed locale sources and character map.
std::string fixture_path(const std::string& relative);

// Compiles the source file `source` (a path) with `charmap` (a path) into
// output_dir/name. Returns localedef's combined output when it produced no
// locale, so that a failing test says why; an empty string on success.
std::string compile_locale(const std::string& source, const std::string& charmap,
                           const std::string& output_dir, const std::string& name,
                           const std::string& extra_args = "");

// A directory holding the test locales "tst_AA.TEST-8" (every kind of
// value) compiled once per test program; its path, for LOCPATH.
const std::string& test_locale_dir();
