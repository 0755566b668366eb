// SPDX-License-Identifier: MIT
// The -m listing: every charmap file name and the first name its header
// declares, in byte order.
#pragma once

#include "support/data_paths.h"

// Prints the listing and returns the exit status it calls for: 1 when some
// header could not be read for want of processes or descriptors (said on
// standard error, once per reason), else 0.
int list_charmaps(const data_paths& paths);
