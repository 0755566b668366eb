// SPDX-License-Identifier: MIT
// Reads the names a charmap declares in its header: the "<code_set_name>"
// and "% alias" lines before the "CHARMAP" line that opens its table.
#pragma once

#include <cstdio>

// The shared list of a charmap that yields no names: a single null pointer.
// It is never written and never freed.
extern char* no_charmap_names[1];

// The header names of the charmap `name` of `directory`, in file order, as
// a null-terminated heap array of heap strings, or no_charmap_names when the
// charmap cannot be opened or names nothing. Never null. For a caller that
// holds no other charmap open; memory exhaustion ends the program.
char** scan_charmap_names(const char* directory, const char* name);

// The same scan on a stream that is already open; the stream is left open.
// Memory exhaustion ends the program.
char** scan_charmap_stream(FILE* stream);

// The same scan for a caller that must not end the program (a worker, or
// a listing that still holds decompressors): null when memory ran out,
// with nothing left allocated.
char** read_charmap_names(FILE* stream);

// Gives back a list from any of the scans.
void release_charmap_names(char** names);
