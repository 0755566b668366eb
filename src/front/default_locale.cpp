// SPDX-License-Identifier: MIT
#include "front/default_locale.h"

#include <cerrno>
#include <error.h>
#include <locale.h>

#include "support/messages.h"
#include "support/standard_streams.h"

bool default_locale_failed = false;

void set_default_locale(int category, const char* category_name)
{
    if (setlocale(category, "") != nullptr)
        return;
    // Taken before the message is looked up: the order in which the
    // arguments below are evaluated is not fixed.
    int setlocale_errno = errno;
    flush_standard_output();
    error(0, setlocale_errno, translate("Cannot set %s to default locale"), category_name);
    default_locale_failed = true;
}
