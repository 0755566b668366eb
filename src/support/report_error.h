// SPDX-License-Identifier: MIT
// Reports an error with a message formatted in the user's character locale,
// prefixed with "[error] ", through error(). Returns only when status is 0.
#pragma once

__attribute__((format(printf, 3, 4))) void report_error(int status, int errnum, const char* format,
                                                        ...);

// Switches LC_CTYPE to the user's default and returns a heap copy of the
// previous locale name (or null when there is nothing to restore).
char* enter_user_ctype();
void leave_user_ctype(char* saved);
