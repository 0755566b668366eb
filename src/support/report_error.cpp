// SPDX-License-Identifier: MIT
#include "support/report_error.h"

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <error.h>
#include <locale.h>

#include "support/standard_streams.h"

char* enter_user_ctype()
{
    int saved_errno = errno;
    char* saved = nullptr;
    const char* current = setlocale(LC_CTYPE, nullptr);
    if (current == nullptr)
        error(0, 0, "failed to read locale!");
    else
        saved = strdup(current);  // a failed copy only means nothing is restored
    if (setlocale(LC_CTYPE, "") == nullptr)
        error(0, 0, "failed to set locale!");
    errno = saved_errno;
    return saved;
}

void leave_user_ctype(char* saved)
{
    if (saved == nullptr)
        return;
    if (setlocale(LC_CTYPE, saved) == nullptr)
        error(0, 0, "failed to restore %s locale!", saved);
    free(saved);
}

// A C variadic function, so that the compiler checks every call's arguments
// against its printf format, as it does for error() itself.
void report_error(int status, int errnum, const char* format, ...)  // NOLINT(cert-dcl50-cpp)
{
    flush_standard_output();
    char* saved = enter_user_ctype();
    va_list args;
    va_start(args, format);
    char* text = nullptr;
    int length = vasprintf(&text, format, args);
    va_end(args);
    if (length == -1)
        abort();
    leave_user_ctype(saved);
    error(status, errnum, "[error] %s", text);
    free(text);
}
