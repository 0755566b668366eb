#!/bin/bash
# SPDX-License-Identifier: MIT
# A cross build as a distribution makes it, for arm64: the target's
# compilers and flags in the environment and on the command line, the
# target's system named, no toolchain file of the project's, no emulator,
# no tests, under an install name of its own and with texts of its own.
# Configuring, building and installing must succeed without running
# anything built for the target, and the staged tree must hold an arm64
# program and the completions that a native build of that name writes.
#
# The completions come from generators built for the build machine in a
# tree of their own, which must be given the install name and the text
# settings, and the build machine's own flags (CFLAGS_FOR_BUILD,
# CXXFLAGS_FOR_BUILD, CPPFLAGS_FOR_BUILD and LDFLAGS_FOR_BUILD, as
# dpkg-buildflags gives them) in place of the build type's optimisation;
# the target's flags never reach it.
#
# This machine may well run arm64 programs (binfmt_misc and qemu), so a
# build that worked proves nothing: every program that the build starts is
# recorded by strace, and each must be the build machine's. The attempts
# that fail count too: without an emulator, a shell retries a foreign
# program as a script.
#
#   cross_build.sh CMAKE SOURCE_DIR LIST_NAMES PROGRAM
#
# LIST_NAMES and PROGRAM are the name lister and the program of a native
# build, which write the completions to compare with.
# Exits 77 when the cross compiler, the target's libraries or strace are
# missing (a failure where CI=true).

. "$(dirname "$0")/../install/common.sh"

cmake=$1 source_dir=$2 native_list_names=$3 native_program=$4
# A '+' and a '.' are in no default name; the texts hold what the settings
# file must carry through unchanged.
name=vel.mora+locale
texts=(-DLOCALE_VERSION_NUMBER="9.8.7~cross" -DLOCALE_AUTHOR="The Cross-Builders & {co}"
    -DLOCALE_BUG_ADDRESS="<https://bugs.example/cross?a=1&b=\$2>")
# The target's system type, as the distribution names it, like the cross
# toolchain files take it.
triple=$(dpkg-architecture -a arm64 -q DEB_HOST_GNU_TYPE 2>/dev/null) || triple=

# skip WHY: the test cannot run here.
skip()
{
    if [[ ${CI:-} == true ]]; then
        fail "$1: run scripts/install-deps.sh"
        finish
    fi
    echo "SKIP: $1"
    exit 77
}

# elf_machine FILE: the Machine field of FILE's ELF header; fails for a
# file that is not ELF.
elf_machine()
{
    [[ -f $1 && $(head -c 4 "$1" | od -An -c | tr -d ' ') == 177ELF ]] || return 1
    readelf -h "$1" 2>/dev/null | sed -n 's/^ *Machine: *//p'
}

for tool in clang clang++ strace readelf; do
    if ! command -v "$tool" >/dev/null; then
        skip "no $tool here: the cross build is not checked"
    fi
done
if [[ -z $triple ]]; then
    skip "dpkg-architecture (dpkg-dev) cannot name arm64's system type here"
fi
# The compilers and the target's C library and C++ runtime, as the build
# links the program (with the C++ runtime linked in).
probe=$scratch/probe
printf 'int main() { return 0; }\n' >"$probe.c"
printf '#include <string>\nint main() { return std::string("x").size() - 1; }\n' >"$probe.cpp"
if ! clang --target=$triple "$probe.c" -o "$probe" >"$probe.log" 2>&1 ||
    ! clang++ --target=$triple -static-libstdc++ -static-libgcc "$probe.cpp" -o "$probe" \
        >>"$probe.log" 2>&1; then
    cat "$probe.log" >&2
    skip "clang cannot link for $triple (needs binutils-$triple, libc6-dev-arm64-cross and libstdc++-12-dev-arm64-cross)"
fi
# The machine the target's programs are for, as readelf names it, is read
# off the probe rather than written down.
target_machine=$(elf_machine "$probe")
if ! strace -f -qq -o /dev/null true 2>"$probe.log"; then
    cat "$probe.log" >&2
    skip "strace cannot trace here"
fi
build_machine=$(elf_machine "$BASH")
if [[ -z $build_machine || $build_machine == "$target_machine" ]]; then
    fail "the build machine is '$build_machine', where a cross build to $target_machine shows nothing"
    finish
fi

# The build, under strace, one log per process, so that every exec and its
# result stand on one line. The flags are the target's and include one that
# only an arm64 compiler takes, so that they cannot reach anything built for
# the build machine unnoticed. Only the packaging tool's own settings are
# given: nothing in the environment names a toolchain file or an emulator.
build=$scratch/build
stage=$scratch/stage
mkdir "$scratch/trace"
flags="-g -O2 -mbranch-protection=standard"
build_flags=(CFLAGS_FOR_BUILD="-g -O2 -DBUILD_MACHINE_C_FLAG"
    CXXFLAGS_FOR_BUILD="-g -O2 -DBUILD_MACHINE_CXX_FLAG"
    CPPFLAGS_FOR_BUILD="-DBUILD_MACHINE_CPP_FLAG"
    LDFLAGS_FOR_BUILD="-Wl,--defsym=build_machine_link_flag=0")
# shellcheck disable=SC2016 # the inner shell expands its own arguments
if ! env -u CMAKE_TOOLCHAIN_FILE -u CMAKE_CROSSCOMPILING_EMULATOR \
    CC=clang CXX=clang++ CFLAGS="$flags" CXXFLAGS="$flags" LDFLAGS="-Wl,-z,relro" \
    "${build_flags[@]}" \
    strace -ff -qq -e trace=execve -e signal=none -o "$scratch/trace/exec" \
    bash -c '
        cmake=$1 source_dir=$2 build=$3 stage=$4 name=$5 triple=$6
        shift 6
        "$cmake" -S "$source_dir" -B "$build" -DCMAKE_BUILD_TYPE=None \
            -DCMAKE_INSTALL_PREFIX=/usr -DBUILD_TESTING=OFF -DLOCALE_INSTALL_NAME="$name" \
            -DCMAKE_SYSTEM_NAME=Linux -DCMAKE_SYSTEM_PROCESSOR=aarch64 \
            -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
            -DCMAKE_C_COMPILER_TARGET="$triple" -DCMAKE_CXX_COMPILER_TARGET="$triple" "$@" &&
            "$cmake" --build "$build" --parallel 2 &&
            DESTDIR=$stage "$cmake" --install "$build"' \
        _ "$cmake" "$source_dir" "$build" "$stage" "$name" "$triple" "${texts[@]}" \
        >"$scratch/build.log" 2>&1; then
    tail -n 40 "$scratch/build.log" >&2
    fail "the cross build failed"
fi

# Every program that the build tried to start. A path that no longer names
# a file ran only if its exec succeeded (or found a file it could not run);
# a relative path could be anything.
declare -A checked=()
started=0
for log in "$scratch/trace"/exec.*; do
    while IFS= read -r line; do
        [[ $line =~ ^execve\(\"([^\"]*)\",.*\)\ +=\ (-?[0-9]+)(\ ([A-Z0-9]+))? ]] || continue
        path=${BASH_REMATCH[1]} status=${BASH_REMATCH[2]} error=${BASH_REMATCH[4]}
        started=$((started + 1))
        [[ -v checked[$path] ]] && continue
        checked[$path]=1
        if [[ $path != /* ]]; then
            fail "the build started '$path', a relative path that cannot be checked"
        elif [[ $(basename "$path") == qemu-* ]]; then
            fail "the build started the emulator $path"
        elif [[ ! -e $path ]]; then
            if [[ $status == 0 || $error != ENOENT ]]; then
                fail "the build started $path ($status $error), which is gone"
            fi
        elif machine=$(elf_machine "$path") && [[ $machine != "$build_machine" ]]; then
            fail "the build started $path, a program for $machine"
        fi
    done <"$log"
done
# The trace itself must have seen the build: a compiler for each machine.
if [[ ! -v checked[$(command -v clang++)] ]] ||
    ((started < 20)); then
    fail "the trace of the build saw $started execs, not the compilers"
fi

program=$stage/usr/bin/$name
machine=$(elf_machine "$program")
if [[ $machine != "$target_machine" ]]; then
    fail "the staged program $program is for '$machine', not $target_machine"
fi
# The completions that a native build of that name writes, from the
# native build's own generators.
if ! "$cmake" -DLIST_NAMES="$native_list_names" -DPROGRAM="$native_program" \
    -DCOMMAND_NAME="$name" -DBASH_TEMPLATE="$source_dir/completion/locale.bash.in" \
    -DBASH_OUTPUT="$scratch/expected.bash" -DFISH_TEMPLATE="$source_dir/completion/locale.fish.in" \
    -DFISH_OUTPUT="$scratch/expected.fish" -P "$source_dir/completion/generate.cmake" \
    >"$scratch/expected.log" 2>&1; then
    cat "$scratch/expected.log" >&2
    fail "the native generators cannot write the completions for $name"
fi
expect_same_file "the cross build's bash completion differs from a native build's" \
    "$scratch/expected.bash" "$stage/usr/share/bash-completion/completions/$name"
expect_same_file "the cross build's fish completion differs from a native build's" \
    "$scratch/expected.fish" "$stage/usr/share/fish/vendor_completions.d/$name.fish"

# The build machine's program is the one the completions were read from:
# it must carry the install name and the texts of the target's.
helper=$build/build-machine/bin/$name
if [[ ! -x $helper ]]; then
    fail "the build machine's program is not $helper"
else
    env -i LC_ALL=C "$helper" --version >"$scratch/helper.version" 2>&1
    env -i LC_ALL=C "$helper" --help >"$scratch/helper.help" 2>&1
    for text in "locale (Velmora) 9.8.7~cross" 'Written by The Cross-Builders & {co}.'; do
        grep -qxF -- "$text" "$scratch/helper.version" ||
            fail "the build machine's program does not say '$text' in its --version"
    done
    for text in "Usage: $name [OPTION...] NAME" '<https://bugs.example/cross?a=1&b=$2>.'; do
        grep -qF -- "$text" "$scratch/helper.help" ||
            fail "the build machine's program does not say '$text' in its --help"
    done
fi

# The build machine's flags reach the generators, the target's do not,
# and the build type adds no optimisation to them.
c_flags=$(grep '^CMAKE_C_FLAGS:STRING=' "$build/build-machine/CMakeCache.txt")
for flag in -DBUILD_MACHINE_C_FLAG -DBUILD_MACHINE_CPP_FLAG; do
    [[ $c_flags == *" $flag"* || $c_flags == *"=$flag"* ]] ||
        fail "the build machine's C flags lack $flag: $c_flags"
done
for dir in list_names locale; do
    compile=$(grep '^CXX_FLAGS' "$build/build-machine/CMakeFiles/$dir.dir/flags.make")
    link=$(cat "$build/build-machine/CMakeFiles/$dir.dir/link.txt")
    for flag in -DBUILD_MACHINE_CXX_FLAG -DBUILD_MACHINE_CPP_FLAG; do
        [[ " $compile " == *" $flag "* ]] ||
            fail "the build machine's $dir is compiled without $flag: $compile"
    done
    for flag in -O3 -DNDEBUG -mbranch-protection=standard; do
        [[ " $compile " != *" $flag "* ]] ||
            fail "the build machine's $dir is compiled with $flag: $compile"
    done
    [[ $link == *-Wl,--defsym=build_machine_link_flag=0* ]] ||
        fail "the build machine's $dir is linked without its LDFLAGS_FOR_BUILD: $link"
done
left=$(cd "$stage" && find . ! -type d | sort)
expected=$(printf './usr/%s\n' "bin/$name" "share/man/man1/$name.1" \
    "share/bash-completion/completions/$name" "share/fish/vendor_completions.d/$name.fish" \
    "share/doc/$name/LICENSE" | sort)
if [[ $left != "$expected" ]]; then
    fail "the cross build staged:"$'\n'"$left"$'\n'"instead of:"$'\n'"$expected"
fi

finish
