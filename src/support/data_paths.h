// SPDX-License-Identifier: MIT
// Where the listings find their data. The production binary uses the
// compiled-in paths; the listing code takes the record as a parameter so that
// tests can point it at a fixture tree.
#pragma once

#include <cstddef>

struct data_paths {
    const char* locale_dir;       // compiled locale directories
    const char* archive_path;     // the locale archive
    const char* alias_path_list;  // ':'-separated directories of locale.alias
    const char* charmap_dir;      // character map sources
};

// The paths this binary was built to read.
const data_paths& default_data_paths();

// How many charmaps the -m listing opens ahead of the one it reads. The
// production binary always uses fixed_default; the test build lets
// LOCALE_TEST_CHARMAP_LOOKAHEAD override it, so that tests can compare the
// listing with and without reading ahead.
std::size_t charmap_lookahead_window(std::size_t fixed_default);

// How many worker processes the -m listing starts decompressors from. The
// production binary always uses fixed_default; the test build lets
// LOCALE_TEST_CHARMAP_WORKERS override it, so that tests can compare the
// listing in workers with the listing in its own process alone (0).
std::size_t charmap_worker_count(std::size_t fixed_default);
