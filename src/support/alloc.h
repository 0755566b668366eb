// SPDX-License-Identifier: MIT
// Allocation that never returns failure: on exhaustion the program reports
// "memory exhausted" and ends with status 1, so callers never test results.
#pragma once

#include <cstddef>

extern int alloc_failure_status;

void* alloc_or_die(std::size_t size);
void* realloc_or_die(void* ptr, std::size_t size);
char* strdup_or_die(const char* string);

// The shared failure path. A zero-size request is still answered with a
// one-byte block when one can be had.
void* memory_exhausted(std::size_t size);

// The same report and exit for callers that have no request to answer: it
// never returns.
[[noreturn]] void exit_memory_exhausted();

// For C library calls that allocate on the program's behalf (opening a
// stream, spawning a child, scanning a directory): when one failed for want
// of memory, the program ends as if its own allocation had failed, rather
// than carry on with a name silently missing from a listing.
void exit_if_out_of_memory(int error_number);

// Makes operator new fail the same way, so that standard containers end the
// program with the same message instead of throwing.
void install_memory_exhausted_handler();
