// SPDX-License-Identifier: MIT
// Refusals of descriptors in the -a listing: each file is tried again while
// a refusal may pass, with one budget of waiting for the whole listing, and
// what a refusal that lasted cost is counted, to be said once the listing
// has printed everything it could.
#pragma once

#include <array>
#include <cstddef>
#include <iterator>
#include <optional>
#include <sys/types.h>

#include "support/memory_mapping.h"
#include "support/shortage_wait.h"

// What a lasting refusal can cost the listing, in the order the listing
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

    // Counts one thing of `kind` lost to a refusal that lasted, with the
    // error number it lasted with.
    void lost(listing_loss kind, int error_number);

    // Says, for each kind of loss and each reason, what was lost; true when
    // anything was.
    bool report() const;

private:
    static constexpr std::size_t kinds = 4;
    shortage_wait wait_;
    std::array<std::array<std::size_t, std::size(shortage_reasons)>, kinds> lost_{};
};

// A file of the listing's, as map_listing_file found it.
struct listing_file {
    bool opened = false;                    // it could be opened
    std::optional<memory_mapping> mapping;  // its whole data, when it could be mapped
    int refused = 0;                        // the error number of a refusal that lasted, or 0
};

// Opens the file at path and maps the whole of it when it holds at least
// `least` bytes, closing the descriptor once it is mapped, so that the
// listing holds at most one descriptor of its own at a time. A refusal of
// the descriptor is waited out through `refusals`. A file that cannot be
// opened, examined or mapped gives nothing, unless that was for want of
// memory: a source missing for that reason would pass for an absent one,
// so that ends the program instead.
listing_file map_listing_file(const char* path, off_t least, listing_refusals& refusals);
