// SPDX-License-Identifier: MIT
// The environment report: the locale variables as POSIX shell assignments.
#pragma once

#include <cstdio>

void print_environment();

// Writes NAME=value and a newline. An unquoted value has every shell
// metacharacter escaped with a backslash; a quoted one is written inside
// double quotes with only $, `, " and \ escaped.
void print_env_assignment(const char* name, const char* value, bool quoted);
void write_env_assignment(FILE* stream, const char* name, const char* value, bool quoted);
