#!/bin/bash
# SPDX-License-Identifier: MIT
# A packager's CFLAGS, CXXFLAGS and LDFLAGS reach every compile and link, and
# the project's hardening comes after them, so that a packager's weaker
# choice (no stack protector, a lower fortification level) does not undo it.
# Configures only, the way distributions do (CMAKE_BUILD_TYPE=None), and
# reads the commands back from the generated build.
#
#   packager_flags.sh CMAKE SOURCE_DIR

. "$(dirname "$0")/../install/common.sh"

cmake=$1 source_dir=$2
build=$scratch/build

if ! CFLAGS="-O2 -DPACKAGER_C_FLAG" \
    CXXFLAGS="-O2 -DPACKAGER_CXX_FLAG -fno-stack-protector -D_FORTIFY_SOURCE=1" \
    LDFLAGS="-Wl,--as-needed -Wl,-O1" \
    "$cmake" -S "$source_dir" -B "$build" -G "Unix Makefiles" -DCMAKE_BUILD_TYPE=None \
    -DCMAKE_EXPORT_COMPILE_COMMANDS=ON >"$scratch/configure.log" 2>&1; then
    cat "$scratch/configure.log" >&2
    fail "configuring with a packager's flags failed"
    finish
fi

# command_for SOURCE: the compile command of that source file.
command_for()
{
    grep -F "\"command\": " "$build/compile_commands.json" | grep -F -- "-c $source_dir/$1\"" |
        head -n 1
}

# expect_in_order DESCRIPTION TEXT WORD...: each WORD is in TEXT, after the
# one before it.
expect_in_order()
{
    local description=$1 text=$2 rest=" $2 " word
    shift 2
    for word in "$@"; do
        if [[ $rest != *" $word "* ]]; then
            fail "$description: no $word in its place"
            printf '%s\n' "$text" >&2
            return
        fi
        rest=${rest#*" $word "}
        rest=" $rest"
    done
}

program_compile=$(command_for src/front/main.cpp)
expect_in_order "the program's compile" "$program_compile" \
    -DPACKAGER_CXX_FLAG -fno-stack-protector -fstack-protector-strong
expect_in_order "the program's compile" "$program_compile" \
    -D_FORTIFY_SOURCE=1 -U_FORTIFY_SOURCE
if [[ $program_compile != *-fcf-protection* || $program_compile != *-fstack-clash-protection* ]]; then
    fail "the program's compile lacks the control-flow or stack-clash protection"
fi

shim_compile=$(command_for tests/charmaps_limits/failing_calls.c)
expect_in_order "a C compile" "$shim_compile" -DPACKAGER_C_FLAG -fstack-protector-strong

program_link=$(cat "$build/CMakeFiles/locale.dir/link.txt")
expect_in_order "the program's link" "$program_link" -Wl,--as-needed -Wl,-O1 -Wl,-z,relro,-z,now

finish
