// SPDX-License-Identifier: MIT
// Error numbers by their symbolic names, for test names and messages.
#pragma once

#include <cstring>
#include <string>

inline std::string error_name(int error_number)
{
    const char* name = strerrorname_np(error_number);
    return name != nullptr ? name : std::to_string(error_number);
}
