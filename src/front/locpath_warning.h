// SPDX-License-Identifier: MIT
// The warning that shows a set LOCPATH after a default locale failed.
#pragma once

// The LOCPATH value with control bytes, bytes outside printable ASCII, both
// quotes and the backslash escaped; a heap string, or null when it could not
// be built.
char* escape_locpath(const char* value);

void warn_locpath();
