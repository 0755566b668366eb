// SPDX-License-Identifier: MIT
#include "support/emulation_limits.h"

#include <cstdlib>
#include <fnmatch.h>
#include <iconv.h>
#include <string>

namespace {

// Whether the C library of the target, as the tests run it, converts wide
// characters to KOI8-R: it does so through a loadable code-set converter,
// which a C library put together from a distribution's cross packages
// (the riscv64 one, say) lacks.
bool lacks_koi8r_converter()
{
    iconv_t converter = iconv_open("KOI8-R", "WCHAR_T");
    if (converter == reinterpret_cast<iconv_t>(-1))
        return true;
    iconv_close(converter);
    return false;
}

// When a limit holds, and what the skip message says of it.
struct limit_condition {
    bool (*holds)();
    const char* says;
};
constexpr limit_condition under_emulation{running_under_emulator, "under emulation"};
constexpr limit_condition without_koi8r_converter{lacks_koi8r_converter,
                                                  "the C library here has no converter to KOI8-R"};

struct test_limit {
    const char* tests;  // a pattern of suite.name, as fnmatch reads it
    const limit_condition& condition;
    const char* reason;
};

// Everything the target or the emulator cannot do for a test, in one list.
const test_limit limits[] = {
    // The emulator starts threads of its own in every process, and they
    // count against the limit of processes, so a limit that leaves room
    // for a few children leaves none.
    {"charmap_limits.room_for_one_child_lists_every_name", under_emulation,
     "the emulator's threads count against the limit of processes"},
    {"charmap_limits.room_for_no_child_reports_the_headers_it_could_not_read_after_a_bounded_wait",
     under_emulation, "the emulator's threads count against the limit of processes"},
    {"charmap_limits.passing_shortage_of_processes_loses_no_name_silently", under_emulation,
     "the emulator's threads count against the limit of processes"},
    // The emulator reserves its code buffer and the emulated machine's
    // memory in the same address space, more than the limits leave.
    {"charmap_limits.address_space_the_listing_alone_fits_in_gives_the_same_listing_to_workers",
     under_emulation, "the emulator needs more address space than the limit allows"},
    {"charmap_limits.plain_charmap_larger_than_the_address_space_is_read", under_emulation,
     "the emulator needs more address space than the limit allows"},
    {"listing_failures.archive_larger_than_the_address_space_is_listed", under_emulation,
     "the emulator needs more address space than the limit allows"},
    {"listing_failures.sparse_archive_declaring_the_largest_table_costs_no_memory", under_emulation,
     "the emulator needs more heap than the limit allows"},
    // The emulator opens files of its own before the program starts, so
    // a limit that leaves the program no descriptor beyond the standard
    // three leaves the emulator none to start with.
    {"refused_descriptors.no_descriptor_to_spare_is_reported_after_a_bounded_wait", under_emulation,
     "the emulator needs descriptors of its own before the program starts"},
    {"refused_charmap_directory.real_descriptor_limit_that_is_raised_is_waited_out",
     under_emulation, "the emulator needs descriptors of its own before the program starts"},
    // The emulator makes the spawning child a copy rather than a process
    // sharing the parent's memory, so posix_spawn returns before the exec:
    // it cannot report a program that is missing, and the child still
    // holds the parent's close-on-exec descriptors when it is looked at.
    {"charmap_file.missing_gzip_on_path_falls_back_to_bz2_and_leaks_nothing", under_emulation,
     "posix_spawn reports success for a missing program"},
    {"charmap_file.decompressor_holds_no_other_charmaps_descriptors", under_emulation,
     "posix_spawn returns before the child has run its exec"},
    // The program that shows the shim's virtual clock is the build
    // machine's perl, into which the target's shim cannot be loaded.
    {"failing_calls.virtual_clock_moves_by_pauses_that_are_never_slept", under_emulation,
     "the target's shim cannot be loaded into the build machine's perl"},
    // valgrind has no tool for an emulated machine's code.
    {"memcheck.*", under_emulation, "valgrind cannot run the target's binaries"},
    // A character set other than UTF-8 needs the C library's converter
    // for it.
    {"report_error_test.formats_in_a_user_character_set_that_needs_a_converter",
     without_koi8r_converter, "the user's character set cannot be converted to"},
};

}  // namespace

bool running_under_emulator()
{
    const char* emulator = std::getenv("LOCALE_TEST_EMULATOR");
    return emulator != nullptr && *emulator != '\0';
}

void emulation_limits::OnTestStart(const testing::TestInfo& test)
{
    std::string name = std::string(test.test_suite_name()) + "." + test.name();
    for (const test_limit& limit : limits)
        if (fnmatch(limit.tests, name.c_str(), 0) == 0 && limit.condition.holds()) {
            GTEST_SKIP() << limit.condition.says << ": " << limit.reason;
        }
}
