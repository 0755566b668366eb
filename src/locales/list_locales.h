// SPDX-License-Identifier: MIT
// The -a listing: every available locale, or with -v an identification
// block per locale.
#pragma once

#include "support/data_paths.h"

// Prints the listing and answers the exit status: 1 when a refusal of
// descriptors that lasted left something out (said after the listing),
// else 0.
int list_locales(const data_paths& paths);
