// SPDX-License-Identifier: MIT
#include "support/alloc.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <error.h>
#include <new>

#include "support/messages.h"
#include "support/standard_streams.h"

// Routes a null result from malloc or realloc to memory_exhausted, which answers a zero-size
// request with a one-byte block if it can and otherwise ends the process. ENOMEM passed to
// exit_if_out_of_memory and, once the handler is installed, a failing operator new reach the same
// exit.
int alloc_failure_status = 1;

void* memory_exhausted(std::size_t size)
{
    // malloc(0) may return null with memory to spare, so size 0 gets a second try with one byte
    // before it counts as exhaustion.
    if (size == 0) {
        if (void* block = std::malloc(1))
            return block;
    }
    exit_memory_exhausted();
}

void exit_memory_exhausted()
{
    flush_standard_output();
    error(alloc_failure_status, 0, "%s", translate("memory exhausted"));
    // error() ends the process for any status but 0, which this never is.
    std::abort();
}

void* alloc_or_die(std::size_t size)
{
    if (void* block = std::malloc(size))
        return block;
    return memory_exhausted(size);
}

void* realloc_or_die(void* ptr, std::size_t size)
{
    void* block = ptr == nullptr ? std::malloc(size) : std::realloc(ptr, size);
    if (block != nullptr)
        return block;
    return memory_exhausted(size);
}

char* strdup_or_die(const char* string)
{
    std::size_t size = std::strlen(string) + 1;
    auto* copy = static_cast<char*>(alloc_or_die(size));
    std::memcpy(copy, string, size);
    return copy;
}

void exit_if_out_of_memory(int error_number)
{
    if (error_number == ENOMEM)
        exit_memory_exhausted();
}

static void new_handler_exhausted() { exit_memory_exhausted(); }

void install_memory_exhausted_handler() { std::set_new_handler(new_handler_exhausted); }
