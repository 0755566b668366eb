// SPDX-License-Identifier: MIT
// Message translation. Every translated text of the program is looked up in
// the current message domain, which start-up sets to the C library's own.
#pragma once

#include <libintl.h>
#include <locale.h>

inline const char* translate(const char* message)
{
    return dcgettext(nullptr, message, LC_MESSAGES);
}

// The C library keeps its catalogue under this domain name.
inline constexpr const char* c_library_message_domain = "libc";
