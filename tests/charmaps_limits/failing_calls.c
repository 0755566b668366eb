/* Preloaded into the program under test: makes the N-th call of one of
   open, pipe2, fork and posix_spawnp fail with a chosen error number, and
   with it the calls that follow, up to a chosen number of calls in a row.
   The variables are FAIL_CALL (the function's name), FAIL_AT (N),
   FAIL_COUNT (how many consecutive calls fail, 1 when unset), FAIL_ERRNO
   (the number) and FAIL_MARKER (a file created when the first failing call
   is reached, so that a test knows whether a run got that far). The count
   is kept in memory shared with the processes that the program forks, so
   that the N-th call of the whole run fails, whichever process makes it,
   and the refusal ends after its last call. The variables and the preload itself are removed from
   the environment at start-up, so that the decompressors run undisturbed. */
#define _GNU_SOURCE
/* The build gives everything 64-bit file offsets, under which the headers
   declare open as another name for open64; the shim defines both names
   itself, so it is compiled with the plain declarations. */
#undef _FILE_OFFSET_BITS
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <spawn.h>
#include <stdarg.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>
#include <unistd.h>

static char call[32];
static long fail_at = -1;
static long fail_count = 1;
static int fail_errno;
static char marker[4096];
static long* calls_made;

__attribute__((constructor)) static void read_settings(void)
{
    const char* name = getenv("FAIL_CALL");
    const char* at = getenv("FAIL_AT");
    const char* count = getenv("FAIL_COUNT");
    const char* number = getenv("FAIL_ERRNO");
    const char* path = getenv("FAIL_MARKER");
    if (name != NULL && strlen(name) < sizeof call)
        strcpy(call, name);
    if (at != NULL)
        fail_at = strtol(at, NULL, 10);
    if (count != NULL)
        fail_count = strtol(count, NULL, 10);
    if (number != NULL)
        fail_errno = (int)strtol(number, NULL, 10);
    if (path != NULL && strlen(path) < sizeof marker)
        strcpy(marker, path);
    void* shared =
        mmap(NULL, sizeof *calls_made, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    if (shared != MAP_FAILED)
        calls_made = shared;
    else
        fail_at = -1;
    unsetenv("FAIL_CALL");
    unsetenv("FAIL_AT");
    unsetenv("FAIL_COUNT");
    unsetenv("FAIL_ERRNO");
    unsetenv("FAIL_MARKER");
    unsetenv("LD_PRELOAD");
}

static void* next_definition(const char* name) { return dlsym(RTLD_NEXT, name); }

/* True when this call of `name` is one of those to fail. */
static int should_fail(const char* name)
{
    if (fail_at < 0 || strcmp(call, name) != 0)
        return 0;
    long made = __atomic_add_fetch(calls_made, 1, __ATOMIC_SEQ_CST);
    if (made < fail_at || made - fail_at >= fail_count)
        return 0;
    if (made == fail_at && marker[0] != '\0') {
        int (*real_open)(const char*, int, ...) = next_definition("open");
        int fd = real_open(marker, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (fd >= 0)
            close(fd);
    }
    return 1;
}

/* Both names of open take the mode only when the flags create a file. */
static int open_through(const char* real_name, const char* path, int flags, va_list args)
{
    mode_t mode = 0;
    if (flags & (O_CREAT | O_TMPFILE))
        mode = va_arg(args, mode_t);
    if (should_fail("open")) {
        errno = fail_errno;
        return -1;
    }
    int (*real)(const char*, int, ...) = next_definition(real_name);
    return real(path, flags, mode);
}

int open(const char* path, int flags, ...)
{
    va_list args;
    va_start(args, flags);
    int fd = open_through("open", path, flags, args);
    va_end(args);
    return fd;
}

int open64(const char* path, int flags, ...)
{
    va_list args;
    va_start(args, flags);
    int fd = open_through("open64", path, flags, args);
    va_end(args);
    return fd;
}

int pipe2(int fds[2], int flags)
{
    if (should_fail("pipe2")) {
        errno = fail_errno;
        return -1;
    }
    int (*real)(int[2], int) = next_definition("pipe2");
    return real(fds, flags);
}

pid_t fork(void)
{
    if (should_fail("fork")) {
        errno = fail_errno;
        return -1;
    }
    pid_t (*real)(void) = next_definition("fork");
    return real();
}

int posix_spawnp(pid_t* pid, const char* file, const posix_spawn_file_actions_t* actions,
                 const posix_spawnattr_t* attributes, char* const argv[], char* const envp[])
{
    if (should_fail("posix_spawnp"))
        return fail_errno;
    int (*real)(pid_t*, const char*, const posix_spawn_file_actions_t*, const posix_spawnattr_t*,
                char* const[], char* const[]) = next_definition("posix_spawnp");
    return real(pid, file, actions, attributes, argv, envp);
}
