// SPDX-License-Identifier: MIT
// Setting categories to the user's default locale, with the diagnostic the
// user sees when the environment names a locale that cannot be loaded.
#pragma once

// True once any category could not be set; decides the LOCPATH warning.
extern bool default_locale_failed;

void set_default_locale(int category, const char* category_name);
