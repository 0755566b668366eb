// SPDX-License-Identifier: MIT
// The identification and code-set lines of a -v block, read straight from a
// locale's compiled LC_IDENTIFICATION and LC_CTYPE data.
#pragma once

#include <cstdint>
#include <string>

#include "support/byte_view.h"
#include "support/file_reader.h"

// The magic words that open compiled category data of each kind.
inline constexpr std::uint32_t identification_magic = 0x20031119;
inline constexpr std::uint32_t ctype_magic = 0x20090720;

// The non-empty identification fields, one "%9s | %s" line each.
std::string identification_summary(file_region data);
// "  codeset | NAME" for the character map of LC_CTYPE data.
std::string codeset_summary(file_region data);

// Print the summaries of data that a file_reader reads, or that is in hand.
void print_identification_summary(file_region data);
void print_codeset_summary(file_region data);
void print_identification_summary(byte_view data);
void print_codeset_summary(byte_view data);
