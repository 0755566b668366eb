// The charmaps of a walk, opened a few ahead of the one being read, so that
// the decompressors of the next ones start up and fill their pipes while the
// current header is scanned.
#pragma once

#include <cstddef>
#include <deque>
#include <optional>
#include <string>

#include "charmaps/charmap_file.h"
#include "charmaps/charmap_walker.h"

struct opened_charmap {
    std::string name;
    charmap_stream stream;  // empty when no form of the charmap could be opened
};

class charmap_window {
public:
    // Opens the charmaps that walker yields, from directory, keeping up to
    // `ahead` of them open beyond the one handed out.
    charmap_window(charmap_walker& walker, const char* directory, std::size_t ahead)
        : walker_(walker), directory_(directory), ahead_(ahead)
    {
    }
    charmap_window(const charmap_window&) = delete;
    charmap_window& operator=(const charmap_window&) = delete;

    // The next charmap in directory order, or nothing at the end of the
    // walk. The caller closes each one before asking for the next, so that
    // at most `ahead` + 1 charmaps, and as many decompressors, are open.
    std::optional<opened_charmap> next();

    // Closes a charmap that next() handed out. Its decompressor, which now
    // ends at its next write, is reaped as soon as it has ended; waiting for
    // it here would keep the listing idle while the child is torn down, so
    // up to `ahead` ended children are left for later calls, and the oldest
    // is waited for only beyond that. Every child is reaped by the time the
    // window is destroyed.
    void close(opened_charmap& charmap);

private:
    charmap_walker& walker_;
    const char* directory_;
    std::size_t ahead_;
    std::deque<opened_charmap> opened_;
    std::deque<child_process> closing_;
};
