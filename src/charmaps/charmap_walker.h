// SPDX-License-Identifier: MIT
// Walks one directory of charmap sources and hands out the name of every
// regular file in it, with a trailing ".gz" or ".bz2" removed, in the order
// the directory yields them.
#pragma once

#include <cstddef>
#include <memory>

#include "support/dir_stream.h"
#include "support/heap_block.h"

using heap_chars = heap_block<char[]>;

struct charmap_walker {
    dir_stream stream;
    heap_chars directory;        // as given to the open, for reports
    heap_chars dir_prefix;       // the directory, always ending in '/'
    std::size_t prefix_len = 0;  // strlen(dir_prefix)
    // dir_prefix followed by the current entry's name; made by the first
    // entry that is looked at and only ever replaced by a larger one.
    heap_chars path_buf;
    std::size_t path_buf_size = 0;
};

// Opens a walk of directory. A refusal of its descriptor is waited out
// (see shortage_wait); when the directory cannot be opened all the same,
// the failure is reported and the program ends with status 1.
std::unique_ptr<charmap_walker> charmap_walk_open(const char* directory);

// The next charmap name, or null when there is none left. The name lives in
// the walker until the next call or the close; copy it to keep it. A
// directory that cannot be read to its end is reported like one that cannot
// be opened, and the program ends with status 1.
const char* charmap_walk_next(charmap_walker& walker);

// Ends the walk; the result is closedir's.
int charmap_walk_close(std::unique_ptr<charmap_walker> walker);
