// SPDX-License-Identifier: MIT
// The charmap header scan on arbitrary bytes taken as a charmap's text.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "charmaps/charmap_names.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FILE* stream = fmemopen(const_cast<uint8_t*>(data), size, "r");
    if (stream == nullptr)
        return 0;
    char** names = scan_charmap_stream(stream);
    fclose(stream);
    if (names == nullptr)
        abort();
    for (char** name = names; *name != nullptr; ++name) {
        // Every name is a run of non-blank bytes of the input (a zero byte
        // is not blank, so a name may also end early or be empty).
        if (memmem(data, size, *name, strlen(*name)) == nullptr)
            abort();
    }
    release_charmap_names(names);
    return 0;
}
