#include "front/locpath_warning.h"

#include <cstdio>
#include <cstdlib>

#include "support/messages.h"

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
    FILE* stream = open_memstream(&buffer, &size);
    if (stream == nullptr)
        return nullptr;
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(value); *p != 0; ++p) {
        unsigned char byte = *p;
        if (const char* escape = control_escape(byte)) {
            fputc_unlocked(escape[0], stream);
            fputc_unlocked(escape[1], stream);
        } else if (byte == '"' || byte == '\'' || byte == '\\') {
            fputc_unlocked('\\', stream);
            fputc_unlocked(byte, stream);
        } else if (byte >= 0x20 && byte <= 0x7e) {
            fputc_unlocked(byte, stream);
        } else {
            fprintf(stream, "\\%03o", static_cast<unsigned>(byte));
        }
    }
    bool failed = ferror(stream) != 0;
    if (fclose(stream) != 0)
        failed = true;
    if (failed) {
        free(buffer);
        return nullptr;
    }
    return buffer;
}

void warn_locpath()
{
    const char* value = getenv("LOCPATH");
    if (value == nullptr)
        return;
    if (char* escaped = escape_locpath(value)) {
        fprintf(stderr, translate("warning: The LOCPATH variable is set to \"%s\"\n"), escaped);
        free(escaped);
        return;
    }
    static const char fallback[] = "warning: The LOCPATH variable is set\n";
    fwrite(fallback, 1, sizeof fallback - 1, stderr);
}
