// SPDX-License-Identifier: MIT
// The option flags: process-wide, set to 1 by their options while the front
// end parses the command line and only read afterwards. The modes that read
// them include this header alone, not the option parser.
#pragma once

extern int opt_all_locales;
extern int opt_charmaps;
extern int opt_category_name;
extern int opt_keyword_name;
extern int opt_verbose;
