// Prints every name that locale accepts as an operand, one per line: each
// category's name followed by its keywords, in table order. The build turns
// this list into the shell completion, so that completion offers exactly the
// names the program knows.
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
            std::puts(category.keywords[i].name);
    }
    // A truncated list would silently drop names from the completion.
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
        std::perror("list_names: write error");
        return 1;
    }
    return 0;
}
