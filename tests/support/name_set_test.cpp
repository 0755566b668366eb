// SPDX-License-Identifier: MIT
// The set of names the listings print: each name once, in collation order.
#include <locale.h>
#include <string>

#include <gtest/gtest.h>

#include "support/name_set.h"

TEST(name_set, prints_each_name_once_in_ascending_order)
{
    setlocale(LC_COLLATE, "C");
    // Sets live as long as the program, as the listings' do.
    static name_set names;
    names.add_copy("POSIX");
    names.add_copy("C");
    for (const char* name : {"de_DE.UTF-8", "aa_DJ", "B"})
        names.add_copy(name);
    // Repeats change nothing. (A repeated copy is never reclaimed, so the
    // repeats here are literals.)
    for (const char* name : {"C", "de_DE.UTF-8", "POSIX", "B"})
        names.add_copy(name);
    testing::internal::CaptureStdout();
    names.print();
    std::fflush(stdout);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "B\nC\nPOSIX\naa_DJ\nde_DE.UTF-8\n");
}

TEST(name_set, knows_its_members)
{
    setlocale(LC_COLLATE, "C");
    static name_set names;
    std::string name = "en_GB";
    names.add_copy(name.c_str());
    name = "changed";  // the set keeps its own copy
    EXPECT_TRUE(names.contains("en_GB"));
    EXPECT_FALSE(names.contains("changed"));
    EXPECT_FALSE(names.contains("en"));
}

TEST(name_set, empty_set_prints_nothing)
{
    static name_set names;
    testing::internal::CaptureStdout();
    names.print();
    std::fflush(stdout);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_FALSE(names.contains("C"));
}
