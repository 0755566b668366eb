#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# `locale -a` and `locale -a -v` on a distribution's full archive: every
# locale that the C library's SUPPORTED list names, compiled with localedef
# into an archive under a temporary fixture root (about 500 locales and
# 220 MB), timed through the fixture-rooted binary. Given a second build
# directory (an earlier commit's, say), the two are timed in alternation
# and the ratio of their medians is printed, so that a change of how the
# archive is read can be held to the cost of the one before it.
# Usage: bench/full_archive.sh [BUILD_DIR] [RUNS] [BASELINE_BUILD_DIR]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-$here/../build/default}
runs=${2:-300}
baseline=${3-}
supported=/usr/share/i18n/SUPPORTED
if [[ ! -r $supported ]] || ! command -v localedef >/dev/null; then
  echo "full_archive.sh: needs localedef and $supported (the locales package)" >&2
  exit 1
fi
for dir in "$build" ${baseline:+"$baseline"}; do
  [[ -x $dir/tests/locale_fixture ]] || cmake --build "$dir" --target locale_fixture
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
g++ -O2 -o "$work/time_commands" "$here/time_commands.cpp"

# Each locale is compiled on its own, in parallel, then all are added to
# one archive at once.
mkdir -p "$work/compiled" "$work/root/usr/lib/locale"
grep -v '^#' "$supported" | while read -r name charset; do
  source=${name%%.*}
  source=${source%%@*}
  [[ $name == *@* ]] && source+="@${name#*@}"
  printf '%s\0%s\0%s\0' "$source" "$charset" "$work/compiled/$name"
done | xargs -0 -n3 -P"$(nproc)" sh -c 'localedef --no-archive -i "$0" -f "$1" "$2" >/dev/null 2>&1 || true'
localedef --prefix="$work/root" --add-to-archive --replace "$work/compiled"/* >/dev/null 2>&1
archive=$work/root/usr/lib/locale/locale-archive
echo "archive: $(find "$work/compiled" -mindepth 1 -maxdepth 1 | wc -l) locales, $(stat -c %s "$archive") bytes"

export LOCALE_FIXTURE_ROOT=$work/root LC_ALL=C.UTF-8
printf '%-10s %14s' "mode" "median (us)"
[[ -n $baseline ]] && printf ' %14s %8s' "baseline (us)" "ratio"
echo
for mode in "-a" "-a -v"; do
  commands=("$build/tests/locale_fixture $mode")
  [[ -n $baseline ]] && commands+=("$baseline/tests/locale_fixture $mode")
  read -r mine other < <("$work/time_commands" "$runs" "${commands[@]}" | paste -sd' ')
  printf '%-10s %14s' "$mode" "$mine"
  [[ -n $baseline ]] && printf ' %14s %8.3f' "$other" "$(awk -v a="$mine" -v b="$other" 'BEGIN { print a / b }')"
  echo
done
