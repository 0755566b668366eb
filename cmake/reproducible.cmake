# SPDX-License-Identifier: MIT
# The same source gives the same bytes wherever it is checked out and built:
# the source and build directories are written under fixed names into
# everything the compiler emits (debug information, the file names that
# assertions and macros expand to).
#
# The build writes no date of its own: the manual page's date and the
# copyright year are texts of the tree. The compiler would take a
# compile-time date from SOURCE_DATE_EPOCH, but the code has no use for one,
# so using it is warned about (an error in the presets' builds).

set(LOCALE_MAPPED_SOURCE_DIR "." CACHE STRING
    "Name of the source directory in the built files' debug information")
set(LOCALE_MAPPED_BINARY_DIR "build" CACHE STRING
    "Name of the build directory in the built files' debug information")

# The compiler tries the map given last first, so the build directory,
# which may lie inside the source directory, comes after it.
add_compile_options("-ffile-prefix-map=${PROJECT_SOURCE_DIR}=${LOCALE_MAPPED_SOURCE_DIR}"
                    "-ffile-prefix-map=${PROJECT_BINARY_DIR}=${LOCALE_MAPPED_BINARY_DIR}"
                    -Wdate-time)
