#!/bin/bash
# SPDX-License-Identifier: MIT
# A cross preset builds without the emulator that runs its tests: on a
# machine without qemu, configuring armel, and i386 as the cross build it
# is where the machine runs no 32-bit program, succeeds when the tests are
# left out (BUILD_TESTING=OFF), and with the tests stops at once, naming
# the emulator that they need. The machine's qemu is hidden behind a PATH
# of links to every other program on PATH.
#
#   cross_presets_without_emulator.sh CMAKE SOURCE_DIR
#
# A preset whose compilers or target libraries are missing here is left
# out, and with both the test exits 77 (a failure where CI=true): the
# default suite's set-up installs neither.

. "$(dirname "$0")/../install/common.sh"

cmake=$1 source_dir=$2

farm=$scratch/bin
mkdir "$farm"
IFS=: read -ra path_dirs <<<"$PATH"
for dir in "${path_dirs[@]}"; do
    [[ -d $dir ]] || continue
    for program in "$dir"/*; do
        name=${program##*/}
        [[ $name == qemu-* || -e $farm/$name || ! -x $program || -d $program ]] && continue
        ln -s "$program" "$farm/$name"
    done
done
if PATH=$farm command -v qemu-arm-static qemu-arm qemu-i386-static qemu-i386 >/dev/null; then
    fail "the PATH without emulators still finds one"
    finish
fi

# configure NAME PRESET ARGS...: configures the preset in a scratch
# directory with the PATH without emulators; the log is $scratch/NAME.log.
configure()
{
    local name=$1 preset=$2
    shift 2
    # The presets' own compilers and flags, whatever a packaging tool that
    # runs this suite has in the environment for its build.
    (cd "$source_dir" && env -u CC -u CXX -u CFLAGS -u CXXFLAGS -u CPPFLAGS -u LDFLAGS \
        PATH="$farm" "$cmake" --preset "$preset" -B "$scratch/$name" "$@") \
        >"$scratch/$name.log" 2>&1
}

# can_link PRESET: the preset's compiler links a C++ program for its
# target here.
can_link()
{
    local probe=$scratch/probe-$1
    printf '#include <string>\nint main() { return std::string("x").size() - 1; }\n' >"$probe.cpp"
    case $1 in
        armel)
            local triple
            triple=$(dpkg-architecture -a armel -q DEB_HOST_GNU_TYPE 2>/dev/null) &&
                command -v ninja >/dev/null &&
                clang++ --target="$triple" "$probe.cpp" -o "$probe" >/dev/null 2>&1 ;;
        i386)
            command -v ninja >/dev/null && c++ -m32 "$probe.cpp" -o "$probe" >/dev/null 2>&1 ;;
    esac
}

checked=0
for preset in armel i386; do
    if ! can_link "$preset"; then
        if [[ ${CI:-} == true ]]; then
            fail "the $preset preset's compiler cannot link here: run scripts/install-deps.sh --all"
        else
            echo "note: the $preset preset's compiler cannot link here; it is not checked"
        fi
        continue
    fi
    checked=$((checked + 1))
    extra=()
    [[ $preset == i386 ]] && extra=(-DLOCALE_I386_EMULATED=ON)
    if ! configure "$preset-without-tests" "$preset" -DBUILD_TESTING=OFF "${extra[@]}"; then
        tail -n 20 "$scratch/$preset-without-tests.log" >&2
        fail "the $preset preset without its tests does not configure without an emulator"
    elif ! grep -q '^CMAKE_CROSSCOMPILING_EMULATOR' "$scratch/$preset-without-tests/CMakeCache.txt" &&
        [[ ! -d $scratch/$preset-without-tests/build-machine ]]; then
        fail "the $preset preset was not configured as a cross build"
    fi
    if configure "$preset-with-tests" "$preset" "${extra[@]}"; then
        fail "the $preset preset with its tests configured without an emulator"
    elif ! grep -q "install qemu-user-static" "$scratch/$preset-with-tests.log" ||
        ! grep -q "BUILD_TESTING=OFF" "$scratch/$preset-with-tests.log"; then
        tail -n 20 "$scratch/$preset-with-tests.log" >&2
        fail "the $preset preset with its tests did not say that it needs the emulator"
    fi
done
if ((checked == 0 && failures == 0)); then
    echo "SKIP: no cross preset's compiler links here (scripts/install-deps.sh --all installs them)"
    exit 77
fi

finish
