// SPDX-License-Identifier: MIT
// The escaped LOCPATH must be printable ASCII without an unescaped quote or
// backslash, and must decode back to exactly the original bytes.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "front/locpath_warning.h"

// Pairs an independent inverse of the escaping with the fuzz entry point: the input is escaped,
// decoded here and compared, and any mismatch or unaccepted escape aborts so that the fuzzer
// records a crash.
static std::string decode(const char* text)
{
    std::string bytes;
    for (const char* p = text; *p != '\0'; ++p) {
        unsigned char c = static_cast<unsigned char>(*p);
        if (c < 0x20 || c > 0x7e || c == '"' || c == '\'')
            abort();  // must have been escaped
        if (c != '\\') {
            bytes += static_cast<char>(c);
            continue;
        }
        char next = *++p;
        switch (next) {
        case 'a': bytes += '\a'; break;
        case 'b': bytes += '\b'; break;
        case 't': bytes += '\t'; break;
        case 'n': bytes += '\n'; break;
        case 'v': bytes += '\v'; break;
        case 'f': bytes += '\f'; break;
        case 'r': bytes += '\r'; break;
        case '"':
        case '\'':
        case '\\': bytes += next; break;
        default: {
            // Exactly three octal digits, the first at most 3 so that the value fits a byte: \303
            // gives 3*64 + 0*8 + 3 = 195. The tests short-circuit, so a cut-off escape stops at
            // the terminator and nothing past it is read.
            if (next < '0' || next > '3' || p[1] < '0' || p[1] > '7' || p[2] < '0' || p[2] > '7')
                abort();
            bytes += static_cast<char>((next - '0') * 64 + (p[1] - '0') * 8 + (p[2] - '0'));
            // Leaves p on the last digit; the loop's own increment steps past it.
            p += 2;
        }
        }
    }
    return bytes;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The input has no terminator, so strnlen bounds the search for a zero byte, where the value
    // must end to pass as a C string.
    std::string value(reinterpret_cast<const char*>(data),
                      strnlen(reinterpret_cast<const char*>(data), size));
    char* escaped = escape_locpath(value.c_str());
    if (escaped == nullptr)
        abort();
    if (decode(escaped) != value)
        abort();
    free(escaped);
    return 0;
}
