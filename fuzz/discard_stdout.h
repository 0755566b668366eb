// SPDX-License-Identifier: MIT
// For targets whose code under test prints: the text goes nowhere, only
// the reads that make it matter. Included by exactly one file per target.
#pragma once

#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    if (freopen("/dev/null", "w", stdout) == nullptr)
        abort();
    return 0;
}
