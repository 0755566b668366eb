// SPDX-License-Identifier: MIT
// The identification and code-set lines of a -v block, read straight from a
// locale's compiled LC_IDENTIFICATION and LC_CTYPE data.
#pragma once

#include <cstdint>

#include "support/byte_view.h"

// The magic words that open compiled category data of each kind.
inline constexpr std::uint32_t identification_magic = 0x20031119;
inline constexpr std::uint32_t ctype_magic = 0x20090720;

// Prints the non-empty identification fields, one "%9s | %s" line each.
void print_identification_summary(byte_view data);
// Prints "  codeset | NAME" for the character map of LC_CTYPE data.
void print_codeset_summary(byte_view data);
