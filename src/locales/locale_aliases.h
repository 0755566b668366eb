// SPDX-License-Identifier: MIT
// The alias files: lines "ALIAS VALUE" that name a locale by another name.
#pragma once

#include <cstdio>

#include "support/name_set.h"

// Reads DIRECTORY/locale.alias for every directory of the ':'-separated
// list and adds each alias whose value is already in the set. With -v the
// files are read but add nothing. Ends the program when the list cannot
// be prepared.
void add_locale_aliases(const char* alias_path_list, name_set& set);

// Reads one alias file's lines from stream, adding as add_locale_aliases
// says.
void add_aliases_from_stream(FILE* stream, name_set& set);
