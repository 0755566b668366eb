// SPDX-License-Identifier: MIT
// The alias files: lines "ALIAS VALUE" that name a locale by another name.
#pragma once

#include <cstdio>

#include "locales/listing_refusals.h"
#include "support/name_set.h"

// Reads DIRECTORY/locale.alias for every directory of the ':'-separated
// list and adds each alias whose value is already in the set. A refusal of
// a descriptor for a file is waited out through `refusals`, which counts
// the file lost when it lasts. With -v the files are read but add nothing,
// so that no failure to read them costs anything. Ends the program when
// the list cannot be prepared.
void add_locale_aliases(const char* alias_path_list, name_set& set, listing_refusals& refusals);

// Reads one alias file's lines from stream, adding as add_locale_aliases
// says.
void add_aliases_from_stream(FILE* stream, name_set& set);
