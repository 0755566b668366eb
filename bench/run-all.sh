#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Runs every benchmark of the project against the default build and prints
# their tables one after another: start-up of the quick modes against a bare
# program, the charmap listing against the sequential one-child-per-file
# floor (with 0, 2, 4 and 8 worker processes and the default, also pinned to
# two and four processors), the same with decompressors that stall after the
# header, the scaling of -a and -a -v, and both on an archive of every
# locale the C library supports.
# Usage: bench/run-all.sh [BUILD_DIR]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-$here/../build/default}
if [[ ! -x $build/locale || ! -x $build/tests/locale_fixture ]]; then
  (cd "$here/.." && cmake --preset default >/dev/null && cmake --build --preset default >/dev/null)
fi
echo "machine: $(nproc) cores"
echo
echo "== start-up (median of 300 alternated runs each)"
LANG=C.UTF-8 "$here/startup.sh" "$build" 300
echo
echo "== locale -m"
"$here/charmaps.sh" "$build"
echo
echo "== locale -m with decompressors that stall after the header"
"$here/stalled_decompressors.sh" "$build"
echo
echo "== locale -a and -a -v scaling"
"$here/locales.sh" "$build"
echo
echo "== locale -a and -a -v on an archive of every supported locale"
"$here/full_archive.sh" "$build"
