// SPDX-License-Identifier: MIT
// Refusals of descriptors in the -a listing: each file is tried again while
// a refusal may pass, with one budget of waiting for the whole listing, and
// what a refusal that lasted, or a read that failed, cost is counted, to be
// said once the listing has printed everything it could.
#pragma once

#include <cstddef>
#include <optional>
#include <sys/types.h>
#include <vector>

#include "support/file_reader.h"
#include "support/shortage_wait.h"

// What a lasting refusal or a failed read can cost the listing, in the order the listing
// reads its sources.
enum class listing_loss {
    archive,         // every locale of the archive
    directory,       // every locale installed as a directory
    category_files,  // a -v block's lines from a locale's category files
    alias_file,      // the aliases of one alias file
};

class listing_refusals {
public:
    // Makes attempt(), which answers 0 once it has had its file or the error
    // number that kept it from it, again after each refusal that may pass;
    // a shortage in the answer is one that lasted. See shortage_wait.
    template <typename Attempt> int retry(Attempt attempt) { return wait_.retry(attempt); }

    // Counts one thing of `kind` lost to a refusal that lasted, or to a
    // read that failed, with the error number it failed with.
    void lost(listing_loss kind, int error_number);

    // Says, for each kind of loss and each reason, what was lost; true when
    // anything was.
    bool report() const;

private:
    struct loss {
        listing_loss kind;
        int error_number;
        std::size_t count;
    };
    shortage_wait wait_;
    std::vector<loss> lost_;  // in the order they were first met
};

// A file of the listing's, as open_listing_file found it.
struct listing_file {
    bool opened = false;                // it could be opened
    std::optional<file_reader> reader;  // its data, when it holds any
    int refused = 0;                    // the error number of a refusal that lasted, or 0
};

// Opens the file at path for reading when it is a regular file of at least
// `least` bytes. The listing reads one such file at a time, so that it holds
// at most one descriptor of its own. A refusal of the descriptor is waited
// out through `refusals`. A file that cannot be opened or examined gives
// nothing, unless that was for want of memory: a source missing for that
// reason would pass for an absent one, so that ends the program instead.
listing_file open_listing_file(const char* path, off_t least, listing_refusals& refusals);
