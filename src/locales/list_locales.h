// SPDX-License-Identifier: MIT
// The -a listing: every available locale, or with -v an identification
// block per locale.
#pragma once

#include "support/data_paths.h"

void list_locales(const data_paths& paths);
