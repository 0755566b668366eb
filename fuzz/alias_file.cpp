// SPDX-License-Identifier: MIT
// The alias file parser on arbitrary bytes, with a set that already holds a
// few locale names so that aliases are really added.
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "front/options.h"
#include "locales/locale_aliases.h"
#include "support/name_set.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FILE* stream = fmemopen(const_cast<uint8_t*>(data), size, "r");
    if (stream == nullptr)
        return 0;
    opt_verbose = 0;
    name_set names;
    names.add_copy("C");
    names.add_copy("POSIX");
    names.add_copy("de_DE.utf8");
    names.add_copy("en_US.utf8");
    add_aliases_from_stream(stream, names);
    fclose(stream);
    return 0;
}
