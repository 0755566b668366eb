// SPDX-License-Identifier: MIT
// Printing the values that the current locale defines for the categories
// and keywords named on the command line.
#pragma once

#include "keywords/category_table.h"

// Prints the values of one operand; ends the program with status 1 when it
// names neither a category nor a keyword.
void query_name(const char* name);

void print_keyword_value(const keyword_desc& row);
