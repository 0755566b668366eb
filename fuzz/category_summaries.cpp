// SPDX-License-Identifier: MIT
// The two compiled-category printers on arbitrary bytes; the first byte
// selects which one.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "discard_stdout.h"
#include "locales/category_summaries.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    std::vector<uint8_t> category(data + 1, data + size);
    byte_view view(category.data(), category.size());
    if (data[0] & 1)
        print_codeset_summary(view);
    else
        print_identification_summary(view);
    return 0;
}
