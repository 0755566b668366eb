// SPDX-License-Identifier: MIT
#include "support/name_set.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <search.h>

#include "support/alloc.h"

static int compare_names(const void* a, const void* b)
{
    return strcoll(static_cast<const char*>(a), static_cast<const char*>(b));
}

const char* name_set::insert(const char* name)
{
    // A name lost for want of a tree node would be a silently wrong listing,
    // so a failed insertion is treated like any other exhausted allocation.
    void* node = tsearch(name, &root_, compare_names);
    if (node == nullptr)
        exit_memory_exhausted();
    return *static_cast<const char* const*>(node);
}

void name_set::add_copy(const char* name)
{
    char* copy = strdup_or_die(name);
    // A name that is already listed keeps its first copy; the new one is
    // given back, so that every block stays reachable until the exit.
    if (insert(copy) != copy)
        free(copy);
}

name_set::~name_set() { tdestroy(root_, free); }

bool name_set::contains(const char* name) const
{
    void* root = root_;
    return tfind(name, &root, compare_names) != nullptr;
}

static void print_visit(const void* node, VISIT which, int)
{
    if (which == postorder || which == leaf)
        puts(*static_cast<const char* const*>(node));
}

void name_set::print() const
{
    if (root_ != nullptr)
        twalk(root_, print_visit);
}
