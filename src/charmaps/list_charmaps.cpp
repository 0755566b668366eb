#include "charmaps/list_charmaps.h"

#include "charmaps/charmap_names.h"
#include "charmaps/charmap_walker.h"
#include "charmaps/charmap_window.h"
#include "support/name_set.h"

// How many charmaps are opened ahead of the one being read. Starting a
// decompressor costs far more than scanning a header, and a few started
// ahead overlap their start-up with the scan; more gain little and cost one
// descriptor and one process each.
static constexpr std::size_t charmap_lookahead_default = 8;

void list_charmaps(const data_paths& paths)
{
    // Static, like everything else that lives until the process exits.
    static name_set charmaps;
    std::unique_ptr<charmap_walker> walker = charmap_walk_open(paths.charmap_dir);
    if (!walker)
        return;
    {
        charmap_window window(*walker, paths.charmap_dir,
                              charmap_lookahead_window(charmap_lookahead_default));
        while (std::optional<opened_charmap> charmap = window.next()) {
            charmaps.add_copy(charmap->name.c_str());
            char** names = charmap->stream ? scan_charmap_stream(charmap->stream.get())
                                           : no_charmap_names;
            // Closing leaves the decompressor without a reader, so that it
            // ends at its next write; the window reaps it.
            window.close(*charmap);
            // The first header name is the code set when it comes before
            // any alias; further aliases are not listed.
            if (names[0] != nullptr)
                charmaps.add_copy(names[0]);
            release_charmap_names(names);
        }
    }
    charmap_walk_close(std::move(walker));
    charmaps.print();
}
