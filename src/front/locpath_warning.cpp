// SPDX-License-Identifier: MIT
#include "front/locpath_warning.h"

#include <cstdio>
#include <cstdlib>

#include "support/file_stream.h"
#include "support/heap_block.h"
#include "support/messages.h"

// Null means the byte has no letter escape, which leaves the choice between a backslash, the byte
// itself and octal to the caller.
static const char* control_escape(unsigned char byte)
{
    switch (byte) {
    case '\a': return "\\a";
    case '\b': return "\\b";
    case '\t': return "\\t";
    case '\n': return "\\n";
    case '\v': return "\\v";
    case '\f': return "\\f";
    case '\r': return "\\r";
    default: return nullptr;
    }
}

char* escape_locpath(const char* value)
{
    char* buffer = nullptr;
    size_t size = 0;
    file_stream stream(open_memstream(&buffer, &size));
    if (!stream)
        return nullptr;
    FILE* out = stream.get();
    // Read as unsigned so that a byte above 0x7f stays positive: 0xe9 fails the printable range
    // test and is written as \351, not as a sign-extended number.
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(value); *p != 0; ++p) {
        unsigned char byte = *p;
        if (const char* escape = control_escape(byte)) {
            fputc_unlocked(escape[0], out);
            fputc_unlocked(escape[1], out);
        } else if (byte == '"' || byte == '\'' || byte == '\\') {
            fputc_unlocked('\\', out);
            fputc_unlocked(byte, out);
        } else if (byte >= 0x20 && byte <= 0x7e) {
            fputc_unlocked(byte, out);
        } else {
            // Padded to three digits, so a digit that follows in the value cannot be read as part
            // of the escape: byte 1 before a 7 gives \0017.
            fprintf(out, "\\%03o", static_cast<unsigned>(byte));
        }
    }
    // The error flag has to be read while the stream is still open.
    bool failed = ferror(out) != 0;
    // The buffer is only complete, and only ours, once the stream is closed.
    if (stream.close() != 0)
        failed = true;
    // Owns the buffer from here, so a partial text is freed on failure; release passes a complete
    // one to the caller.
    heap_block<char> text(buffer);
    if (failed)
        return nullptr;
    return text.release();
}

void warn_locpath()
{
    const char* value = getenv("LOCPATH");
    if (value == nullptr)
        return;
    if (heap_block<char> escaped{escape_locpath(value)}) {
        fprintf(stderr, translate("warning: The LOCPATH variable is set to \"%s\"\n"),
                escaped.get());
        return;
    }
    // Used when the value could not be escaped; the fixed text needs no formatting and leaves the
    // value out.
    static const char fallback[] = "warning: The LOCPATH variable is set\n";
    fwrite(fallback, 1, sizeof fallback - 1, stderr);
}
