// SPDX-License-Identifier: MIT
/* Preloaded into the program under test: makes the N-th call of one of
   open, pipe2, fork and posix_spawnp fail with a chosen error number, and
   with it the calls that follow, up to a chosen number of calls in a row.
   The variables are FAIL_CALL (the function's name), FAIL_AT (N),
   FAIL_COUNT (how many consecutive calls fail, 1 when unset), FAIL_ERRNO
   (the number) and FAIL_MARKER (a file created when the first failing call
   is reached, so that a test knows whether a run got that far). The count
   is kept in memory shared with the processes that the program forks, so
   that the N-th call of the whole run fails, whichever process makes it,
   and the refusal ends after its last call. The variables and the preload
   itself are removed from the environment at start-up, so that the
   decompressors run undisturbed.

   readdir can be chosen the same way, and opendir and scandir, whose
   directory's path FAIL_PATH can aim at.

   The file calls stat, fstat, mmap, fopen and the fgets family can be
   chosen as well, and FAIL_PATH aims at one file: only the calls whose
   path contains that text count, or, for a descriptor or a stream, the
   calls on one opened through open or fopen on such a path (a stream
   that fdopen makes over such a descriptor included). With
   FAIL_SHRINK_TO set, the chosen calls of the fgets family do not fail:
   each first truncates the stream's file to that many bytes and then
   reads, as a file that shrinks under its reader would. pread can be
   chosen the same way: it fails, or with FAIL_SHRINK_TO first truncates
   its file. With FAIL_PATH_WHOLE set, FAIL_PATH must be the whole path
   rather than a part of it, so that a file can be aimed at without the
   longer names that begin with its own (a charmap without its compressed
   twin).

   The set-up calls posix_spawn_file_actions_init and posix_spawnattr_init
   can be chosen too, and shared_mmap, the mappings of shared anonymous
   memory. The open that posix_spawn_file_actions_addopen asks of the child
   counts as a call of open on its path: when it is to fail, the spawn that
   carries it fails with the error number, as a spawn whose file action
   fails does, without starting anything.

   With FAIL_EVERY set to N, the chosen calls fail in a pattern instead:
   of every N calls, all but the last, as a shortage that passes and comes
   back at once would make them. FAIL_TALLY names a file that gets one
   byte for every call made to fail, so that a test can count them.

   atexit can be chosen as well: the program's atexit reaches the C
   library as __cxa_atexit, which is made to fail for the program's own
   registrations that carry no argument, as atexit makes them, and not
   for the destructors of static objects or what a shared library (the C++
   runtime, say) registers.

   FAIL_ALSO_CALL, FAIL_ALSO_ERRNO and FAIL_ALSO_PATH (optional, a text
   that the path must contain) make every call of a second function fail
   as well, with an error number of its own, for runs in which two calls
   are refused for different reasons.

   fdopen and fscanf can be chosen as well: a chosen fscanf fails as one
   whose read failed does, with the stream's error indicator set.

   Two settings watch the run rather than fail it. FAIL_PAUSES names a
   file that gets a line for every pause the program asks of nanosleep or
   clock_nanosleep, with its length in microseconds, so that a test can
   see how long the pauses were without timing them. FAIL_TO_FIFO, a text
   that a path must contain, replaces the file that a spawned child is to
   open on such a path by a FIFO just before the spawn, after whatever
   look the program took at it, as another process could at that moment.

   FAIL_CLOCK names a file that keeps a virtual clock for the run, so that
   a test of a wait sees what the program asked for, exactly and at once,
   however loaded the machine: every pause asked of nanosleep or
   clock_nanosleep returns at once, and the file's two 64-bit counts, of
   microseconds slept and of pauses, grow by it. The counts are shared by
   every process of the run that the program forks, and a run adds to what
   the file already holds. Each process's monotonic clocks (clock_gettime
   on CLOCK_MONOTONIC and its kin, CLOCK_BOOTTIME) run ahead of the real
   ones by what its own pauses slept, so that a wait measured on the clock
   sees its time pass, and a pause until a moment of such a clock jumps to
   it. The file is opened and mapped once at start-up, when the shim is
   loaded, and its descriptor closed at once: the run needs no descriptor
   for it afterwards, a run under a descriptor limit included, but one must
   be free at start-up.

   FAIL_STOP_AT_PAUSE=N makes the process stop itself (SIGSTOP) at its N-th
   pause, before sleeping, so that a test can change the world at a moment
   it knows (after a refusal, before the next attempt) and then let it go
   on with SIGCONT. */
#define _GNU_SOURCE
/* The build gives everything 64-bit file offsets, under which the headers
   declare open as another name for open64; the shim defines both names
   itself, so it is compiled with the plain declarations. */
#undef _FILE_OFFSET_BITS
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <stdarg.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/auxv.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

static char call[32];
static long fail_at = -1;
static long fail_count = 1;
static int fail_errno;
static char marker[4096];
static long* calls_made;
static char fail_path[4096];
static long shrink_to = -1;
static int whole_path;
static long fail_every;
static char tally[4096];
static char also_call[32];
static int also_errno;
static char also_path[4096];
static char pauses[4096];
static char to_fifo[4096];
/* The virtual clock's counts, in the FAIL_CLOCK file, or null; and how far
   this process's own pauses have moved its monotonic clocks. */
static struct virtual_clock {
    uint64_t slept_us;
    uint64_t pauses;
} * virtual_clock;
static volatile int* clock_lock;
static int64_t clock_ahead_ns;
static long stop_at_pause;
static long pauses_asked;

static void map_virtual_clock(const char* path);

__attribute__((constructor)) static void read_settings(void)
{
    const char* name = getenv("FAIL_CALL");
    const char* at = getenv("FAIL_AT");
    const char* count = getenv("FAIL_COUNT");
    const char* number = getenv("FAIL_ERRNO");
    const char* path = getenv("FAIL_MARKER");
    const char* aim = getenv("FAIL_PATH");
    const char* shrink = getenv("FAIL_SHRINK_TO");
    if (aim != NULL && strlen(aim) < sizeof fail_path)
        strcpy(fail_path, aim);
    if (shrink != NULL)
        shrink_to = strtol(shrink, NULL, 10);
    const char* whole = getenv("FAIL_PATH_WHOLE");
    whole_path = whole != NULL && *whole != '\0';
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
    const char* every = getenv("FAIL_EVERY");
    if (every != NULL)
        fail_every = strtol(every, NULL, 10);
    const char* count_file = getenv("FAIL_TALLY");
    if (count_file != NULL && strlen(count_file) < sizeof tally)
        strcpy(tally, count_file);
    const char* second = getenv("FAIL_ALSO_CALL");
    const char* second_errno = getenv("FAIL_ALSO_ERRNO");
    const char* second_path = getenv("FAIL_ALSO_PATH");
    if (second != NULL && strlen(second) < sizeof also_call)
        strcpy(also_call, second);
    if (second_errno != NULL)
        also_errno = (int)strtol(second_errno, NULL, 10);
    if (second_path != NULL && strlen(second_path) < sizeof also_path)
        strcpy(also_path, second_path);
    void* shared =
        mmap(NULL, sizeof *calls_made, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    if (shared != MAP_FAILED)
        calls_made = shared;
    else
        fail_at = -1;
    const char* pause_file = getenv("FAIL_PAUSES");
    if (pause_file != NULL && strlen(pause_file) < sizeof pauses)
        strcpy(pauses, pause_file);
    const char* fifo_path = getenv("FAIL_TO_FIFO");
    if (fifo_path != NULL && strlen(fifo_path) < sizeof to_fifo)
        strcpy(to_fifo, fifo_path);
    const char* clock_file = getenv("FAIL_CLOCK");
    if (clock_file != NULL)
        map_virtual_clock(clock_file);
    const char* stop_at = getenv("FAIL_STOP_AT_PAUSE");
    if (stop_at != NULL)
        stop_at_pause = strtol(stop_at, NULL, 10);
    unsetenv("FAIL_CALL");
    unsetenv("FAIL_AT");
    unsetenv("FAIL_COUNT");
    unsetenv("FAIL_ERRNO");
    unsetenv("FAIL_MARKER");
    unsetenv("FAIL_PATH");
    unsetenv("FAIL_SHRINK_TO");
    unsetenv("FAIL_PATH_WHOLE");
    unsetenv("FAIL_EVERY");
    unsetenv("FAIL_TALLY");
    unsetenv("FAIL_ALSO_CALL");
    unsetenv("FAIL_ALSO_ERRNO");
    unsetenv("FAIL_ALSO_PATH");
    unsetenv("FAIL_PAUSES");
    unsetenv("FAIL_TO_FIFO");
    unsetenv("FAIL_CLOCK");
    unsetenv("FAIL_STOP_AT_PAUSE");
    unsetenv("LD_PRELOAD");
}

static void* next_definition(const char* name) { return dlsym(RTLD_NEXT, name); }

/* Adds one byte to the tally file, for a call made to fail. */
static void count_failure(void)
{
    if (tally[0] == '\0')
        return;
    int (*real_open)(const char*, int, ...) = next_definition("open");
    int fd = real_open(tally, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0)
        return;
    if (write(fd, ".", 1) != 1)
        abort(); /* the count would be wrong */
    close(fd);
}

/* Counts one more chosen call of the whole run. The count lies in memory
   shared with the processes the program forks, so the addition is one
   that works across processes: the legacy builtin, which the compiler
   runtime of every target does without a lock (through the kernel's helper
   on ARM before v6), where the newer builtins would call into a library
   that takes a lock of the process's own there. */
static long count_call(void) { return __sync_add_and_fetch(calls_made, 1); }

/* Whether this call, counted with the others of the whole run, falls in
   the refused part of the pattern. */
static int in_refused_part(void)
{
    long made = count_call();
    return (made - 1) % fail_every < fail_every - 1;
}

static int counted_failure(void);

/* True when this call of `name` is one of those to fail. `selected` says
   whether the call is on the file that FAIL_PATH aims at (always, when it
   is unset); the other calls are not counted. */
static int should_fail_for(const char* name, int selected)
{
    if (!selected || strcmp(call, name) != 0)
        return 0;
    if (fail_every > 0 && calls_made != NULL) {
        if (!in_refused_part())
            return 0;
        count_failure();
        return 1;
    }
    if (!counted_failure())
        return 0;
    count_failure();
    return 1;
}

/* True when this call is the FAIL_AT-th of the chosen ones, or one of the
   FAIL_COUNT - 1 after it; the first one creates the marker. */
static int counted_failure(void)
{
    if (fail_at < 0 || calls_made == NULL)
        return 0;
    long made = count_call();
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

/* The error number with which the second rule fails this call of `name`
   on path (null for a call without one), or 0. */
static int also_fails(const char* name, const char* path)
{
    if (also_call[0] == '\0' || strcmp(also_call, name) != 0)
        return 0;
    if (also_path[0] != '\0' && (path == NULL || strstr(path, also_path) == NULL))
        return 0;
    count_failure();
    return also_errno;
}

/* Calls without a path are never on the file that FAIL_PATH aims at. */
static int should_fail(const char* name) { return should_fail_for(name, fail_path[0] == '\0'); }

static int path_selected(const char* path)
{
    if (fail_path[0] == '\0')
        return 1;
    if (path == NULL)
        return 0;
    return whole_path ? strcmp(path, fail_path) == 0 : strstr(path, fail_path) != NULL;
}

/* The descriptors that open gave for the file FAIL_PATH aims at, until
   they are closed. */
enum { tracked_descriptors = 4096 };
static unsigned char descriptor_selected[tracked_descriptors];

static void track_descriptor(int fd, const char* path)
{
    if (fd >= 0 && fd < tracked_descriptors)
        descriptor_selected[fd] = fail_path[0] != '\0' && path_selected(path);
}

static int fd_selected(int fd)
{
    if (fail_path[0] == '\0')
        return 1;
    return fd >= 0 && fd < tracked_descriptors && descriptor_selected[fd];
}

/* The streams that fopen gave, with their paths, until they are closed. */
enum { tracked_streams = 16 };
static struct {
    FILE* stream;
    char path[4096];
} streams[tracked_streams];

static void track_stream(FILE* stream, const char* path)
{
    if (stream == NULL || strlen(path) >= sizeof streams[0].path)
        return;
    for (int i = 0; i < tracked_streams; ++i)
        if (streams[i].stream == NULL) {
            streams[i].stream = stream;
            strcpy(streams[i].path, path);
            return;
        }
}

static const char* stream_path(FILE* stream)
{
    for (int i = 0; i < tracked_streams; ++i)
        if (streams[i].stream == stream)
            return streams[i].path;
    return NULL;
}

static void forget_stream(FILE* stream)
{
    for (int i = 0; i < tracked_streams; ++i)
        if (streams[i].stream == stream)
            streams[i].stream = NULL;
}

/* Both names of open take the mode only when the flags create a file. */
static int open_through(const char* real_name, const char* path, int flags, va_list args)
{
    mode_t mode = 0;
    if (flags & (O_CREAT | O_TMPFILE))
        mode = va_arg(args, mode_t);
    if (should_fail_for("open", path_selected(path))) {
        errno = fail_errno;
        return -1;
    }
    int also = also_fails("open", path);
    if (also != 0) {
        errno = also;
        return -1;
    }
    int (*real)(const char*, int, ...) = next_definition(real_name);
    int fd = real(path, flags, mode);
    track_descriptor(fd, path);
    return fd;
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
    int also = also_fails("pipe2", NULL);
    if (also != 0) {
        errno = also;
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

/* The sets of file actions whose open is to fail, with its error number,
   until they are destroyed. */
enum { tracked_actions = 64 };
static struct {
    const posix_spawn_file_actions_t* actions;
    int error_number;
} failing_opens[tracked_actions];

/* The sets of file actions whose open is of a file that FAIL_TO_FIFO aims
   at, with its path, until they are destroyed. */
static struct {
    const posix_spawn_file_actions_t* actions;
    char path[4096];
} fifo_opens[tracked_actions];

static void forget_actions(const posix_spawn_file_actions_t* actions)
{
    for (int i = 0; i < tracked_actions; ++i) {
        if (failing_opens[i].actions == actions)
            failing_opens[i].actions = NULL;
        if (fifo_opens[i].actions == actions)
            fifo_opens[i].actions = NULL;
    }
}

static void note_fifo_open(const posix_spawn_file_actions_t* actions, const char* path)
{
    if (to_fifo[0] == '\0' || strstr(path, to_fifo) == NULL || strlen(path) >= sizeof to_fifo)
        return;
    for (int i = 0; i < tracked_actions; ++i)
        if (fifo_opens[i].actions == NULL) {
            fifo_opens[i].actions = actions;
            strcpy(fifo_opens[i].path, path);
            return;
        }
}

/* Puts a FIFO in place of the file that the child of these actions is to
   open, if FAIL_TO_FIFO aims at it. */
static void swap_for_fifo(const posix_spawn_file_actions_t* actions)
{
    for (int i = 0; i < tracked_actions; ++i)
        if (actions != NULL && fifo_opens[i].actions == actions) {
            if (unlink(fifo_opens[i].path) != 0 || mkfifo(fifo_opens[i].path, 0600) != 0)
                abort(); /* the test would pass for nothing */
            fifo_opens[i].actions = NULL;
        }
}

static int open_failure_of(const posix_spawn_file_actions_t* actions)
{
    for (int i = 0; i < tracked_actions; ++i)
        if (actions != NULL && failing_opens[i].actions == actions)
            return failing_opens[i].error_number;
    return 0;
}

int posix_spawn_file_actions_init(posix_spawn_file_actions_t* actions)
{
    if (should_fail("posix_spawn_file_actions_init"))
        return fail_errno;
    int (*real)(posix_spawn_file_actions_t*) = next_definition("posix_spawn_file_actions_init");
    return real(actions);
}

int posix_spawn_file_actions_destroy(posix_spawn_file_actions_t* actions)
{
    forget_actions(actions);
    int (*real)(posix_spawn_file_actions_t*) = next_definition("posix_spawn_file_actions_destroy");
    return real(actions);
}

int posix_spawn_file_actions_addopen(posix_spawn_file_actions_t* actions, int fd, const char* path,
                                     int flags, mode_t mode)
{
    int error_number = should_fail_for("open", path_selected(path)) ? fail_errno : 0;
    if (error_number == 0)
        error_number = also_fails("open", path);
    if (error_number != 0) {
        for (int i = 0; i < tracked_actions; ++i)
            if (failing_opens[i].actions == NULL) {
                failing_opens[i].actions = actions;
                failing_opens[i].error_number = error_number;
                break;
            }
    }
    note_fifo_open(actions, path);
    int (*real)(posix_spawn_file_actions_t*, int, const char*, int, mode_t) =
        next_definition("posix_spawn_file_actions_addopen");
    return real(actions, fd, path, flags, mode);
}

int posix_spawnattr_init(posix_spawnattr_t* attributes)
{
    if (should_fail("posix_spawnattr_init"))
        return fail_errno;
    int (*real)(posix_spawnattr_t*) = next_definition("posix_spawnattr_init");
    return real(attributes);
}

int posix_spawnp(pid_t* pid, const char* file, const posix_spawn_file_actions_t* actions,
                 const posix_spawnattr_t* attributes, char* const argv[], char* const envp[])
{
    int failed_open = open_failure_of(actions);
    if (failed_open != 0)
        return failed_open;
    if (should_fail("posix_spawnp"))
        return fail_errno;
    int also = also_fails("posix_spawnp", NULL);
    if (also != 0)
        return also;
    swap_for_fifo(actions);
    int (*real)(pid_t*, const char*, const posix_spawn_file_actions_t*, const posix_spawnattr_t*,
                char* const[], char* const[]) = next_definition("posix_spawnp");
    return real(pid, file, actions, attributes, argv, envp);
}

/* readdir fails the same way, under either of its names: a build with
   large-file support reaches readdir64 where the source says readdir. The
   directory stream is only passed on, so it is declared here as an opaque
   pointer rather than through <dirent.h>, whose declarations change with
   the file-offset width. A failed readdir answers null with errno set. */
void* opendir(const char* path)
{
    if (should_fail_for("opendir", path_selected(path))) {
        errno = fail_errno;
        return NULL;
    }
    void* (*real)(const char*) = next_definition("opendir");
    return real(path);
}

static void* readdir_through(const char* real_name, void* stream)
{
    if (should_fail("readdir")) {
        errno = fail_errno;
        return NULL;
    }
    void* (*real)(void*) = next_definition(real_name);
    return real(stream);
}

void* readdir(void* stream) { return readdir_through("readdir", stream); }

void* readdir64(void* stream) { return readdir_through("readdir64", stream); }

/* scandir opens its directory inside the C library, out of reach of the
   open above, so the scan itself is the call to fail. Its list, filter and
   comparator are only passed on, as opaque pointers for the same reason as
   readdir's stream. A failed scan answers -1 with errno set. */
static int scandir_through(const char* real_name, const char* path, void* list, void* filter,
                           void* compare)
{
    if (should_fail_for("scandir", path_selected(path))) {
        errno = fail_errno;
        return -1;
    }
    int (*real)(const char*, void*, void*, void*) = next_definition(real_name);
    return real(path, list, filter, compare);
}

int scandir(const char* path, void* list, void* filter, void* compare)
{
    return scandir_through("scandir", path, list, filter, compare);
}

int scandir64(const char* path, void* list, void* filter, void* compare)
{
    return scandir_through("scandir64", path, list, filter, compare);
}

int close(int fd)
{
    if (fd >= 0 && fd < tracked_descriptors)
        descriptor_selected[fd] = 0;
    int (*real)(int) = next_definition("close");
    return real(fd);
}

int stat(const char* path, struct stat* status)
{
    if (should_fail_for("stat", path_selected(path))) {
        errno = fail_errno;
        return -1;
    }
    int (*real)(const char*, struct stat*) = next_definition("stat");
    return real(path, status);
}

int stat64(const char* path, struct stat64* status)
{
    if (should_fail_for("stat", path_selected(path))) {
        errno = fail_errno;
        return -1;
    }
    int (*real)(const char*, struct stat64*) = next_definition("stat64");
    return real(path, status);
}

int fstat(int fd, struct stat* status)
{
    if (should_fail_for("fstat", fd_selected(fd))) {
        errno = fail_errno;
        return -1;
    }
    int (*real)(int, struct stat*) = next_definition("fstat");
    return real(fd, status);
}

int fstat64(int fd, struct stat64* status)
{
    if (should_fail_for("fstat", fd_selected(fd))) {
        errno = fail_errno;
        return -1;
    }
    int (*real)(int, struct stat64*) = next_definition("fstat64");
    return real(fd, status);
}

void* mmap(void* address, size_t length, int protection, int flags, int fd, off_t offset)
{
    if ((flags & (MAP_SHARED | MAP_ANONYMOUS)) == (MAP_SHARED | MAP_ANONYMOUS)
        && should_fail("shared_mmap")) {
        errno = fail_errno;
        return MAP_FAILED;
    }
    if (should_fail_for("mmap", fd_selected(fd))) {
        errno = fail_errno;
        return MAP_FAILED;
    }
    void* (*real)(void*, size_t, int, int, int, off_t) = next_definition("mmap");
    return real(address, length, protection, flags, fd, offset);
}

void* mmap64(void* address, size_t length, int protection, int flags, int fd, off64_t offset)
{
    if ((flags & (MAP_SHARED | MAP_ANONYMOUS)) == (MAP_SHARED | MAP_ANONYMOUS)
        && should_fail("shared_mmap")) {
        errno = fail_errno;
        return MAP_FAILED;
    }
    if (should_fail_for("mmap", fd_selected(fd))) {
        errno = fail_errno;
        return MAP_FAILED;
    }
    void* (*real)(void*, size_t, int, int, int, off64_t) = next_definition("mmap64");
    return real(address, length, protection, flags, fd, offset);
}

static FILE* fopen_through(const char* real_name, const char* path, const char* mode)
{
    if (should_fail_for("fopen", path_selected(path))) {
        errno = fail_errno;
        return NULL;
    }
    FILE* (*real)(const char*, const char*) = next_definition(real_name);
    FILE* stream = real(path, mode);
    track_stream(stream, path);
    return stream;
}

FILE* fopen(const char* path, const char* mode) { return fopen_through("fopen", path, mode); }

FILE* fopen64(const char* path, const char* mode) { return fopen_through("fopen64", path, mode); }

/* Whether function is the program's own, not a shared library's. */
static int in_program(void (*function)(void*))
{
    Dl_info program;
    Dl_info registered;
    return dladdr((void*)getauxval(AT_PHDR), &program) != 0
           && dladdr((void*)function, &registered) != 0
           && program.dli_fbase == registered.dli_fbase;
}

int __cxa_atexit(void (*function)(void*), void* argument, void* object)
{
    if (argument == NULL && in_program(function) && should_fail("atexit")) {
        errno = fail_errno;
        return -1;
    }
    int (*real)(void (*)(void*), void*, void*) = next_definition("__cxa_atexit");
    return real(function, argument, object);
}

/* fdopen fails on the descriptors that FAIL_PATH selects, as fstat does:
   all of them when it is unset. A stream made over a descriptor of the
   file FAIL_PATH aims at is on that file too. */
FILE* fdopen(int fd, const char* mode)
{
    if (should_fail_for("fdopen", fd_selected(fd))) {
        errno = fail_errno;
        return NULL;
    }
    FILE* (*real)(int, const char*) = next_definition("fdopen");
    FILE* stream = real(fd, mode);
    if (stream == NULL || fail_path[0] == '\0' || !fd_selected(fd))
        return stream;
    char link[64];
    char path[4096];
    snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    ssize_t length = readlink(link, path, sizeof path - 1);
    if (length < 0)
        abort(); /* the stream's reads would go uncounted */
    path[length] = '\0';
    track_stream(stream, path);
    return stream;
}

int fclose(FILE* stream)
{
    forget_stream(stream);
    int (*real)(FILE*) = next_definition("fclose");
    return real(stream);
}

/* True when the read should go on as the real one would: the chosen call
   either fails here, with the stream's error indicator set as a failed
   read sets it, or, with FAIL_SHRINK_TO, first shrinks the file. */
static int read_goes_on(const char* name, FILE* stream)
{
    const char* path = stream_path(stream);
    int selected = fail_path[0] == '\0' || (path != NULL && path_selected(path));
    if (!should_fail_for(name, selected))
        return 1;
    if (shrink_to >= 0) {
        if (path != NULL && truncate(path, shrink_to) != 0)
            abort(); /* the test would pass for nothing */
        return 1;
    }
    stream->_flags |= _IO_ERR_SEEN;
    errno = fail_errno;
    return 0;
}

char* fgets(char* buffer, int size, FILE* stream)
{
    if (!read_goes_on("fgets", stream))
        return NULL;
    char* (*real)(char*, int, FILE*) = next_definition("fgets");
    return real(buffer, size, stream);
}

char* fgets_unlocked(char* buffer, int size, FILE* stream)
{
    if (!read_goes_on("fgets_unlocked", stream))
        return NULL;
    char* (*real)(char*, int, FILE*) = next_definition("fgets_unlocked");
    return real(buffer, size, stream);
}

/* The checked forms that a fortified build calls instead. */
char* __fgets_chk(char* buffer, size_t room, int size, FILE* stream)
{
    if (!read_goes_on("fgets", stream))
        return NULL;
    char* (*real)(char*, size_t, int, FILE*) = next_definition("__fgets_chk");
    return real(buffer, room, size, stream);
}

char* __fgets_unlocked_chk(char* buffer, size_t room, int size, FILE* stream)
{
    if (!read_goes_on("fgets_unlocked", stream))
        return NULL;
    char* (*real)(char*, size_t, int, FILE*) = next_definition("__fgets_unlocked_chk");
    return real(buffer, room, size, stream);
}

/* pread under both its names: a chosen call on a descriptor that open
   gave for the file FAIL_PATH aims at fails with FAIL_ERRNO, or, with
   FAIL_SHRINK_TO, first truncates that file to so many bytes and then
   reads, as a read of a file cut short under its reader would. */
static ssize_t pread_through(const char* real_name, int fd, void* buffer, size_t count,
                             off64_t offset)
{
    if (should_fail_for("pread", fd_selected(fd))) {
        if (shrink_to < 0) {
            errno = fail_errno;
            return -1;
        }
        char link[64];
        char path[4096];
        snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
        ssize_t length = readlink(link, path, sizeof path - 1);
        if (length < 0)
            abort(); /* the test would pass for nothing */
        path[length] = '\0';
        if (truncate(path, shrink_to) != 0)
            abort();
    }
    ssize_t (*real)(int, void*, size_t, off64_t) = next_definition(real_name);
    return real(fd, buffer, count, offset);
}

ssize_t pread(int fd, void* buffer, size_t count, off_t offset)
{
    return pread_through("pread", fd, buffer, count, offset);
}

ssize_t pread64(int fd, void* buffer, size_t count, off64_t offset)
{
    return pread_through("pread64", fd, buffer, count, offset);
}

/* fscanf under each of the names that the headers may give it, each passed
   on to the matching form that takes a va_list. The headers may already
   name fscanf itself after one of the others, so each definition says its
   symbol outright. */
static int scan_through(const char* real_name, FILE* stream, const char* format, va_list args)
{
    if (!read_goes_on("fscanf", stream))
        return EOF;
    int (*real)(FILE*, const char*, va_list) = next_definition(real_name);
    return real(stream, format, args);
}

#define SCAN_UNDER(symbol, real_name)                                                              \
    int scan_as_##symbol(FILE* stream, const char* format, ...) __asm__(#symbol);                  \
    int scan_as_##symbol(FILE* stream, const char* format, ...)                                    \
    {                                                                                              \
        va_list args;                                                                              \
        va_start(args, format);                                                                    \
        int result = scan_through(real_name, stream, format, args);                                \
        va_end(args);                                                                              \
        return result;                                                                             \
    }
SCAN_UNDER(fscanf, "vfscanf")
SCAN_UNDER(__isoc99_fscanf, "__isoc99_vfscanf")
SCAN_UNDER(__isoc23_fscanf, "__isoc23_vfscanf")

/* Opens the FAIL_CLOCK file, makes room in it for the counts and maps it
   shared, so that the processes the program forks count into the same
   place; the descriptor is not kept. */
static void map_virtual_clock(const char* path)
{
    int (*real_open)(const char*, int, ...) = next_definition("open");
    int fd = real_open(path, O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    /* Sized without fstat, which a run may have chosen to fail. */
    off_t size = fd < 0 ? -1 : lseek(fd, 0, SEEK_END);
    if (size < 0)
        abort(); /* the pauses would be real, and go unseen */
    if ((size_t)size < sizeof *virtual_clock && ftruncate(fd, (off_t)sizeof *virtual_clock) != 0)
        abort();
    void* (*real_mmap)(void*, size_t, int, int, int, off_t) = next_definition("mmap");
    void* shared =
        real_mmap(NULL, sizeof *virtual_clock, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    close(fd);
    if (shared == MAP_FAILED)
        abort();
    void* lock = real_mmap(NULL, sizeof *clock_lock, PROT_READ | PROT_WRITE,
                           MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    if (lock == MAP_FAILED)
        abort();
    clock_lock = lock;
    virtual_clock = shared;
}

/* Whether the virtual clock moves `clock`: the clocks that measure waits. */
static int clock_moves(clockid_t clock)
{
    return clock == CLOCK_MONOTONIC || clock == CLOCK_MONOTONIC_RAW
           || clock == CLOCK_MONOTONIC_COARSE || clock == CLOCK_BOOTTIME;
}

static int64_t nanoseconds(const struct timespec* time)
{
    return (int64_t)time->tv_sec * 1000000000 + time->tv_nsec;
}

/* Counts a pause of `length_ns` in the virtual clock, of the whole run and
   of this process. The 64-bit counts are added to under a lock of one word
   that the processes the program forks share: a target without 64-bit
   atomic operations (32-bit MIPS) has no lock-free addition of them, and
   the word's exchange is one the compiler runtime of every target makes
   without a lock of the process's own, as the call count's addition is. */
static void advance_virtual_clock(int64_t length_ns)
{
    if (length_ns < 0)
        length_ns = 0;
    clock_ahead_ns += length_ns;
    while (__sync_lock_test_and_set(clock_lock, 1) != 0) {}
    virtual_clock->slept_us += (uint64_t)(length_ns / 1000);
    virtual_clock->pauses += 1;
    __sync_lock_release(clock_lock);
}

int clock_gettime(clockid_t clock, struct timespec* now)
{
    int (*real)(clockid_t, struct timespec*) = next_definition("clock_gettime");
    int result = real(clock, now);
    if (result != 0 || virtual_clock == NULL || !clock_moves(clock))
        return result;
    int64_t moved = nanoseconds(now) + clock_ahead_ns;
    now->tv_sec = (time_t)(moved / 1000000000);
    now->tv_nsec = (long)(moved % 1000000000);
    return 0;
}

/* Stops this process at the pause FAIL_STOP_AT_PAUSE chose, before it
   sleeps; it goes on once a test sends SIGCONT. */
static void stop_if_chosen(void)
{
    if (stop_at_pause > 0 && ++pauses_asked == stop_at_pause)
        raise(SIGSTOP);
}

/* Adds the length of a pause asked for to the FAIL_PAUSES file. */
static void note_pause(const struct timespec* length)
{
    if (pauses[0] == '\0' || length == NULL)
        return;
    int (*real_open)(const char*, int, ...) = next_definition("open");
    int fd = real_open(pauses, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0)
        abort(); /* the pauses would go unseen */
    char line[64];
    int size = snprintf(line, sizeof line, "%lld\n",
                        (long long)length->tv_sec * 1000000 + length->tv_nsec / 1000);
    if (size <= 0 || write(fd, line, (size_t)size) != size)
        abort();
    close(fd);
}

int nanosleep(const struct timespec* length, struct timespec* left)
{
    stop_if_chosen();
    note_pause(length);
    if (virtual_clock != NULL && length != NULL) {
        advance_virtual_clock(nanoseconds(length));
        return 0;
    }
    int (*real)(const struct timespec*, struct timespec*) = next_definition("nanosleep");
    return real(length, left);
}

/* Only relative pauses are noted: a pause until a moment says nothing of
   its length by itself. On the virtual clock, a pause until a moment lasts
   from the clock's reading to it. */
int clock_nanosleep(clockid_t clock, int flags, const struct timespec* length,
                    struct timespec* left)
{
    stop_if_chosen();
    if (!(flags & TIMER_ABSTIME))
        note_pause(length);
    if (virtual_clock != NULL && length != NULL) {
        int64_t asked = nanoseconds(length);
        if (flags & TIMER_ABSTIME) {
            struct timespec now;
            if (clock_gettime(clock, &now) != 0)
                return errno;
            asked -= nanoseconds(&now);
        }
        advance_virtual_clock(asked);
        return 0;
    }
    int (*real)(clockid_t, int, const struct timespec*, struct timespec*) =
        next_definition("clock_nanosleep");
    return real(clock, flags, length, left);
}
