// The -m listing: every charmap file name and the first name its header
// declares, in byte order.
#pragma once

#include "support/data_paths.h"

void list_charmaps(const data_paths& paths);
