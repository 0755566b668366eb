#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds the tree twice, from copies at two different paths and with the
# build directory once inside and once outside the sources, and requires the
# same bytes from both: the program as built, and everything that
# `cmake --install --strip` stages (the stripped program, the manual page,
# the completions, the licence). The builds are Release builds with debug
# information, as distributions make them before splitting the debug
# information off, and build the installed files only, so that the check
# costs two small builds.
#
# Usage: scripts/check-reproducible.sh
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

jobs=$(nproc)
((jobs > 8)) && jobs=8

# Copies the working tree (not its builds or history) to $1, builds it in
# $2 and stages its installation in $3.
build_copy() {
    local source=$1 binary=$2 stage=$3
    mkdir -p "$source"
    tar -C "$here" --exclude=./build --exclude=./.git -cf - . | tar -C "$source" -xf -
    CFLAGS=-g CXXFLAGS=-g cmake -S "$source" -B "$binary" -DCMAKE_BUILD_TYPE=Release \
        -DBUILD_TESTING=OFF >"$scratch/configure.log" 2>&1 ||
        { cat "$scratch/configure.log" >&2; exit 1; }
    cmake --build "$binary" --target locale completion -j "$jobs" >"$scratch/build.log" 2>&1 ||
        { cat "$scratch/build.log" >&2; exit 1; }
    DESTDIR=$stage cmake --install "$binary" --strip --prefix /usr >/dev/null
}

# Anything dated would take its date from here, as in a distribution's
# build; the same for both builds, which run at different times.
SOURCE_DATE_EPOCH=${SOURCE_DATE_EPOCH:-$(git -C "$here" log -1 --format=%ct 2>/dev/null || echo 0)}
export SOURCE_DATE_EPOCH
build_copy "$scratch/one/locale" "$scratch/one/locale/build/release" "$scratch/stage-one"
build_copy "$scratch/a-second-checkout/src" "$scratch/elsewhere/b" "$scratch/stage-two"

status=0
if ! cmp "$scratch/one/locale/build/release/locale" "$scratch/elsewhere/b/locale"; then
    echo "check-reproducible: the programs differ" >&2
    status=1
fi
if ! diff -r "$scratch/stage-one" "$scratch/stage-two" >&2; then
    echo "check-reproducible: the installed files differ" >&2
    status=1
fi
if ((status == 0)); then
    echo "check-reproducible: both builds gave the same bytes:"
    (cd "$scratch/stage-one" && find . -type f | sort | xargs sha256sum)
fi
exit $status
