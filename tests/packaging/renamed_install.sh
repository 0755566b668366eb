#!/bin/bash
# SPDX-License-Identifier: MIT
# A build as a distribution makes it when the C library already installs a
# program called locale: without tests, under another name, with the shared
# C++ runtime. Configuring must not look for GoogleTest; the installed
# program, manual page and completions, and the documentation directory,
# take the new name, and the checks of the default build's install, page and
# completions hold for them under it. A distribution that records the
# licence in a copyright file of its own leaves the installed copy out, and
# then nothing is installed in the documentation directory.
#
#   renamed_install.sh CMAKE SOURCE_DIR

. "$(dirname "$0")/../install/common.sh"

cmake=$1 source_dir=$2
install_tests=$source_dir/tests/install
# A '-' in the name is escaped in the page and ends up in the completions'
# function names.
name=velmora-locale
build=$scratch/build
# Data paths as a distribution sets them, which the page must name.
data_paths=(/usr/lib/locale /usr/lib/locale/locale-archive /usr/share/locale
    /usr/share/i18n/charmaps)

# A GoogleTest that stops the configuring which looks for it.
mkdir -p "$scratch/poisoned-modules"
echo 'message(FATAL_ERROR "looked for GoogleTest")' \
    >"$scratch/poisoned-modules/FindGTest.cmake"

# configure DIR ARGS...: configures the sources in DIR; the log is left in
# $scratch/configure.log.
configure()
{
    local dir=$1
    shift
    "$cmake" -S "$source_dir" -B "$dir" -DCMAKE_MODULE_PATH="$scratch/poisoned-modules" "$@" \
        >"$scratch/configure.log" 2>&1
}

# The switch's earlier name turns the tests off too, once: asking for the
# tests afterwards must reach the search for GoogleTest, which also shows
# that the search would have been caught.
alias_build=$scratch/alias-build
if ! configure "$alias_build" -DLOCALE_BUILD_TESTS=OFF; then
    cat "$scratch/configure.log" >&2
    fail "configuring with LOCALE_BUILD_TESTS=OFF looked for GoogleTest or failed"
elif configure "$alias_build" -DBUILD_TESTING=ON ||
    ! grep -q "looked for GoogleTest" "$scratch/configure.log"; then
    cat "$scratch/configure.log" >&2
    fail "BUILD_TESTING=ON after LOCALE_BUILD_TESTS=OFF did not look for GoogleTest"
fi

# A name that could not be a file name, a page title or a word of the
# completions is refused when configuring.
for bad_name in "two words" "sub/dir" "-dash" "" 'quo"te'; do
    if configure "$alias_build" -DBUILD_TESTING=OFF -DLOCALE_INSTALL_NAME="$bad_name" ||
        ! grep -q "is not a plain command name" "$scratch/configure.log"; then
        cat "$scratch/configure.log" >&2
        fail "configuring with LOCALE_INSTALL_NAME='$bad_name' was not refused"
    fi
done

# The longest name that every file named after it fits is taken, and the
# build writes them all; one character more is refused when configuring,
# not left to fail while writing a file.
longest_name=$(printf 'n%.0s' {1..246})
if ! configure "$alias_build" -DBUILD_TESTING=OFF -DLOCALE_INSTALL_NAME="$longest_name"; then
    cat "$scratch/configure.log" >&2
    fail "configuring with a name of 246 characters failed"
elif ! "$cmake" --build "$alias_build" --parallel 2 --target completion \
    >"$scratch/build.log" 2>&1; then
    tail -n 40 "$scratch/build.log" >&2
    fail "building with a name of 246 characters failed"
fi
if configure "$alias_build" -DBUILD_TESTING=OFF -DLOCALE_INSTALL_NAME="${longest_name}n" ||
    ! grep -q "is 247 characters long" "$scratch/configure.log"; then
    cat "$scratch/configure.log" >&2
    fail "configuring with a name of 247 characters was not refused"
fi

if ! configure "$build" -DBUILD_TESTING=OFF -DCMAKE_BUILD_TYPE=Debug \
    -DLOCALE_INSTALL_NAME="$name" -DLOCALE_STATIC_CXX_RUNTIME=OFF \
    -DLOCALE_LOCALE_DIR="${data_paths[0]}" -DLOCALE_ARCHIVE_PATH="${data_paths[1]}" \
    -DLOCALE_ALIAS_PATH_LIST="${data_paths[2]}" -DLOCALE_CHARMAP_DIR="${data_paths[3]}"; then
    cat "$scratch/configure.log" >&2
    fail "configuring with BUILD_TESTING=OFF looked for GoogleTest or failed"
    finish
fi
if [[ -e $build/CTestTestfile.cmake ]]; then
    fail "a build with BUILD_TESTING=OFF has tests"
fi
if ! "$cmake" --build "$build" --parallel 2 >"$scratch/build.log" 2>&1; then
    tail -n 40 "$scratch/build.log" >&2
    fail "building with BUILD_TESTING=OFF failed"
    finish
fi

# The layout of GNUInstallDirs, with the documentation under the name.
if ! bash "$install_tests/installed_tree.sh" "$cmake" "$build" "$name" bin share/man share \
    "share/doc/$name" "$source_dir/LICENSE"; then
    fail "the install of the build named $name is wrong"
fi
program=$build/$name
if ! bash "$install_tests/manual_page.sh" "$build/doc/$name.1" "$name" "$program" \
    "${data_paths[@]}" "$source_dir/src"; then
    fail "the manual page of the build named $name is wrong"
fi
if ! bash "$install_tests/completion.sh" "$build/completion/$name" "$name" "$program"; then
    fail "the bash completion of the build named $name is wrong"
fi
bash "$install_tests/fish_completion.sh" "$build/completion/$name.fish" "$name" "$program"
case $? in
0 | 77) ;;  # 77: no fish here, which the script has said
*) fail "the fish completion of the build named $name is wrong" ;;
esac

if ! configure "$build" -DLOCALE_INSTALL_LICENSE=OFF ||
    ! "$cmake" --build "$build" --parallel 2 >"$scratch/build.log" 2>&1; then
    cat "$scratch/configure.log" "$scratch/build.log" >&2
    fail "building with LOCALE_INSTALL_LICENSE=OFF failed"
elif ! bash "$install_tests/installed_tree.sh" "$cmake" "$build" "$name" bin share/man share \
    "share/doc/$name" none; then
    fail "the install of the build without the licence is wrong"
fi

finish
