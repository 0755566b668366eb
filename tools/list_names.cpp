// SPDX-License-Identifier: MIT
// Prints every name that locale accepts as an operand, one per line: each
// category's name on a line of its own, followed by its keywords, in table
// order, each keyword with a tab and the name of its category after it. The
// build turns this list into the shell completions, so that completion offers
// exactly the names the program knows, and can say where each belongs.
#include <cstdint>
#include <cstdio>

#include "keywords/category_table.h"

int main()
{
    for (int slot = 0; slot < category_slot_count; ++slot) {
        if (slot == empty_category_slot)
            continue;
        const category_desc& category = category_table[slot];
        std::puts(category.name);
        for (std::uint32_t i = 0; i < category.keyword_count; ++i)
            std::printf("%s\t%s\n", category.keywords[i].name, category.name);
    }
    // A truncated list would silently drop names from the completion.
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
        std::perror("list_names: write error");
        return 1;
    }
    return 0;
}
