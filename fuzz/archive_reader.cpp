// SPDX-License-Identifier: MIT
// The locale archive reader on arbitrary bytes, with and without -v. The
// first byte selects verbose mode; the rest is the archive.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "discard_stdout.h"
#include "front/options.h"
#include "locales/archive.h"
#include "support/name_set.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    opt_verbose = data[0] & 1;
    // A copy of exactly the input's size, so that the sanitizer sees any
    // read past the end of the "file".
    std::vector<uint8_t> archive(data + 1, data + size);
    char separator[80];
    memset(separator, '-', 79);
    separator[79] = '\0';
    name_set names;
    collect_archive_locales(byte_view(archive.data(), archive.size()), "/fuzz/locale-archive",
                            names, separator);
    return 0;
}
