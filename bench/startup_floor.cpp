// SPDX-License-Identifier: MIT
// The cheapest program that does what the environment report must do at
// start-up: set the locale from the environment and print fourteen lines.
// The report is measured against it.
#include <clocale>
#include <cstdio>

int main()
{
    std::setlocale(LC_ALL, "");
    for (int i = 0; i < 14; ++i)
        std::printf("LINE%d=\"value\"\n", i);
    return 0;
}
