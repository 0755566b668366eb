// SPDX-License-Identifier: MIT
/* Preloaded into the program under test: makes the N-th heap allocation
   (counting malloc, calloc, realloc and aligned allocations together) fail
   with ENOMEM, where N comes from ALLOC_FAIL_AT. When that allocation is
   reached, the file named by ALLOC_FAIL_MARKER is created, so that a sweep
   knows whether a run went past the failure point at all. Both variables
   and the preload itself are removed from the environment at start-up, so
   that child processes (decompressors) allocate normally. */
#define _GNU_SOURCE
#include <errno.h>
#include <fcntl.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

extern void* __libc_malloc(size_t);
extern void* __libc_calloc(size_t, size_t);
extern void* __libc_realloc(void*, size_t);
extern void* __libc_memalign(size_t, size_t);

static long fail_at = -1;
static long count;
static char marker[4096];

__attribute__((constructor)) static void read_settings(void)
{
    const char* at = getenv("ALLOC_FAIL_AT");
    const char* path = getenv("ALLOC_FAIL_MARKER");
    if (at != NULL)
        fail_at = strtol(at, NULL, 10);
    if (path != NULL && strlen(path) < sizeof marker)
        strcpy(marker, path);
    unsetenv("ALLOC_FAIL_AT");
    unsetenv("ALLOC_FAIL_MARKER");
    unsetenv("LD_PRELOAD");
    count = 0;
}

static int should_fail(void)
{
    if (fail_at < 0 || ++count != fail_at)
        return 0;
    if (marker[0] != '\0') {
        int fd = open(marker, O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (fd >= 0)
            close(fd);
    }
    errno = ENOMEM;
    return 1;
}

void* malloc(size_t size) { return should_fail() ? NULL : __libc_malloc(size); }

void* calloc(size_t count_, size_t size)
{
    return should_fail() ? NULL : __libc_calloc(count_, size);
}

void* realloc(void* ptr, size_t size) { return should_fail() ? NULL : __libc_realloc(ptr, size); }

void* memalign(size_t alignment, size_t size)
{
    return should_fail() ? NULL : __libc_memalign(alignment, size);
}

void* aligned_alloc(size_t alignment, size_t size)
{
    return should_fail() ? NULL : __libc_memalign(alignment, size);
}

int posix_memalign(void** result, size_t alignment, size_t size)
{
    if (should_fail())
        return ENOMEM;
    void* block = __libc_memalign(alignment, size);
    if (block == NULL)
        return ENOMEM;
    *result = block;
    return 0;
}
