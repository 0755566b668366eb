#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds the tree for each architecture with its preset, runs the whole
# suite there (under user-mode qemu for the foreign ones) and then runs the
# program of that build through a set of cases (listings, every category
# of a few locales, errors, the LOCPATH warning, bytes above 0x7f),
# comparing every byte of output and every exit status with what the
# x86-64 build gives. Prints each target's build and test times, and ends
# with a table of them; the exit status is 0 only when every target built,
# passed its suite and printed the same.
#
#   scripts/test-architectures.sh [-j JOBS] [--no-compare] [--keep] [ARCH...]
#
# ARCH is a preset: i386 aarch64 s390x armhf armel ppc64el mips64el mipsel
# riscv64 (all of them, in this order, when none is given). JOBS (4 unless
# given) is passed to the build and to ctest. The comparison builds the
# default preset first, as the reference; --keep leaves its cases and
# outputs in the directory it names at the end. Logs go to
# build/architectures/ARCH-STEP.log. Needs what scripts/install-deps.sh
# installs: the cross packages, qemu-user-static and the targets' run-time
# libraries under /etc/qemu-binfmt, with the binfmt entries registered.
set -uo pipefail

all_targets=(i386 aarch64 s390x armhf armel ppc64el mips64el mipsel riscv64)
jobs=4
compare=1
keep=0
targets=()
while [ $# -gt 0 ]; do
  case "$1" in
    -j) jobs="$2"; shift 2 ;;
    -j*) jobs="${1#-j}"; shift ;;
    --no-compare) compare=0; shift ;;
    --keep) keep=1; shift ;;
    -h|--help) sed -n '3,21p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    -*) echo "test-architectures.sh: unknown option $1" >&2; exit 2 ;;
    *) targets+=("$1"); shift ;;
  esac
done
[ ${#targets[@]} -gt 0 ] || targets=("${all_targets[@]}")

source_dir=$(cd "$(dirname "$0")/.." && pwd)
cd "$source_dir" || exit 1
logs=build/architectures
mkdir -p "$logs"
for target in "${targets[@]}"; do
  if ! cmake --list-presets 2>/dev/null | grep -q "^  \"$target\""; then
    echo "test-architectures.sh: no preset $target" >&2
    exit 2
  fi
done

now() { date +%s.%N; }
elapsed() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.0f", b - a }'; }

# Configures and builds one preset; the time taken goes to built_seconds.
build_preset() {
  local preset="$1" start
  start=$(now)
  cmake --preset "$preset" >"$logs/$preset-configure.log" 2>&1 &&
    cmake --build --preset "$preset" -j "$jobs" >"$logs/$preset-build.log" 2>&1
  local status=$?
  built_seconds=$(elapsed "$start" "$(now)")
  return $status
}

# The byte order of a configured build, as CMake found it.
byte_order() {
  local order
  order=$(grep -h 'CMAKE_CXX_BYTE_ORDER' "build/$1"/CMakeFiles/*/CMakeCXXCompiler.cmake |
            sed -n 's/.*"\(.*\)".*/\1/p' | head -n 1)
  case "$order" in
    BIG_ENDIAN) echo big ;;
    *) echo little ;;
  esac
}

# The comparison works in one directory whose paths do not depend on the
# target, since paths show in the output (the program's name in its
# messages, the directories of -a -v): the programs are copied to the same
# place for every target, and the data are compiled again there in the
# target's byte order.
work=$(mktemp -d "${TMPDIR:-/tmp}/test-architectures.XXXXXX")
if [ "$keep" = 1 ]; then
  trap 'echo "the comparison is kept in $work"' EXIT
else
  trap 'rm -rf "$work"' EXIT
fi
data="$work/data"
categories=(LC_CTYPE LC_NUMERIC LC_TIME LC_COLLATE LC_MONETARY LC_MESSAGES LC_PAPER LC_NAME
            LC_ADDRESS LC_TELEPHONE LC_MEASUREMENT LC_IDENTIFICATION)
fixtures="$source_dir/tests/fixtures/locales"

# Locales for LOCPATH and a fixture tree (locale directories, an alias
# file, charmaps in every form, names with bytes above 0x7f), in one byte
# order.
make_data() {
  local order="$1" name source charmap
  rm -rf "$data"
  mkdir -p "$data/locpath" "$data/root/usr/lib/locale" "$data/root/usr/share/locale" \
           "$data/root/usr/share/i18n/charmaps"
  while read -r name source charmap; do
    # localedef exits with 1 after mere warnings; only the files count.
    LC_ALL=C localedef --"$order"-endian -i "$fixtures/$source" -f "$charmap" \
      "$data/locpath/$name" >/dev/null 2>&1
    if [ ! -e "$data/locpath/$name/LC_CTYPE" ]; then
      echo "test-architectures.sh: localedef cannot make $name" >&2
      return 1
    fi
  done <<EOF
tst_AA.UTF-8 tst_AA UTF-8
tst_AA.TEST-8 tst_AA $fixtures/TEST-8.charmap
tst_AA.KOI8-R tst_AA KOI8-R
tst_BB.TEST-8 tst_BB $fixtures/TEST-8.charmap
tst_CC.TEST-8 tst_CC $fixtures/TEST-8.charmap
EOF
  cp -r "$data/locpath/tst_AA.UTF-8" "$data/root/usr/lib/locale/"
  cp -r "$data/locpath/tst_BB.TEST-8" "$data/root/usr/lib/locale/"
  cp -r "$data/locpath/tst_CC.TEST-8" "$data/root/usr/lib/locale/"
  cp -r "$data/locpath/tst_AA.KOI8-R" "$data/root/usr/lib/locale/t$(printf '\351')st_AA.KOI8-R"
  printf 'aa tst_AA.UTF-8\nbb tst_BB.TEST-8\nnone xx_XX.UTF-8\n' \
    >"$data/root/usr/share/locale/locale.alias"
  local charmaps="$data/root/usr/share/i18n/charmaps" form
  for form in UTF-8 KOI8-R ISO-8859-1 ISO-8859-15 CP1251; do
    [ -e "/usr/share/i18n/charmaps/$form.gz" ] && cp "/usr/share/i18n/charmaps/$form.gz" "$charmaps/"
  done
  gzip -dc "$charmaps/KOI8-R.gz" | bzip2 >"$charmaps/KOI8-R-COPY.bz2"
  cp "$fixtures/TEST-8.charmap" "$charmaps/TEST-8"
  cp "$fixtures/TEST-8.charmap" "$charmaps/$(printf 'T\351ST-8')"
  echo "not compressed" >"$charmaps/DAMAGED.gz"
}

# Runs the cases with the programs in $work/run and writes each one's
# output, messages and status to a file of its own under $1.
run_cases() {
  local out="$1" prod="$work/run/prod/locale" fixture="$work/run/fixture/locale" n=0 locale
  mkdir -p "$out"
  one() {
    n=$((n + 1))
    env -i PATH=/usr/bin:/bin "$@" >"$out/$n.out" 2>"$out/$n.err"
    echo "$?" >"$out/$n.status"
    printf '%s\n' "$*" >"$out/$n.case"
  }
  local root="LOCALE_FIXTURE_ROOT=$data/root" locpath="LOCPATH=$data/locpath"
  one "$root" "$fixture" -a
  one "$root" "$fixture" -a -v
  one "$root" "$fixture" -m
  one "$root" LANG=tst_AA.UTF-8 "$locpath" "$fixture" -a
  one "$prod" -m
  one "$prod" --help
  one "$prod" --version
  for locale in tst_AA.UTF-8 tst_AA.TEST-8 tst_AA.KOI8-R tst_BB.TEST-8 tst_CC.TEST-8; do
    one "$locpath" LC_ALL="$locale" "$prod" -ck "${categories[@]}"
    one "$locpath" LC_ALL="$locale" "$prod" -k "${categories[@]}"
    one "$locpath" LANG="$locale" LC_TIME=tst_CC.TEST-8 "$prod"
    one "$locpath" LC_ALL="$locale" "$prod" -ck decimal_point int_curr_symbol charmap LC_ALL
  done
  # Errors, and the warning that shows LOCPATH with its bytes escaped.
  one "$locpath" LC_ALL=tst_AA.UTF-8 "$prod" -k no_such_keyword
  one "$prod" --no-such-option
  one "$root" "$fixture" -a -m
  one "$locpath" LC_ALL=xx_XX.UTF-8 "$prod"
  one LOCPATH="$(printf '/no/such "dir\\\351\001')" LC_ALL=xx_XX.UTF-8 "$prod" -ck LC_NUMERIC
  one LOCPATH= LANG=xx_XX.UTF-8 "$prod" -m
}

# Copies a build's programs to where the cases run them.
place_programs() {
  mkdir -p "$work/run/prod" "$work/run/fixture"
  cp "build/$1/locale" "$work/run/prod/locale" &&
    cp "build/$1/tests/locale_fixture" "$work/run/fixture/locale"
}

# Three keywords print the bytes of the C library's binary data as they lie
# in memory (a word, wide characters), so a target of the other byte order
# prints other values for them by definition: there they are left out of
# the comparison.
byte_order_keywords='^(ctype-width|ctype-translit-ignore|time-era-entries)='

# Compares a target's cases with the reference; says which differ.
compare_target() {
  local target="$1" differing=0 case_file n order
  order=$(byte_order "$target")
  make_data "$order" || return 1
  place_programs "$target" || return 1
  rm -rf "$work/out/$target"
  run_cases "$work/out/$target"
  # The copies compared: as they are, or without those keywords.
  rm -rf "$work/compared"
  mkdir -p "$work/compared"
  cp -r "$work/out/reference" "$work/compared/reference"
  cp -r "$work/out/$target" "$work/compared/target"
  if [ "$order" = big ]; then
    for case_file in "$work/compared"/*/*.out; do
      LC_ALL=C grep -aEv "$byte_order_keywords" "$case_file" >"$case_file.kept"
      mv "$case_file.kept" "$case_file"
    done
    echo "big-endian: $byte_order_keywords left out" >>"$logs/$target-compare.log"
  fi
  local ref="$work/compared/reference" out="$work/compared/target"
  for case_file in "$ref"/*.case; do
    n=$(basename "$case_file" .case)
    if ! cmp -s "$ref/$n.out" "$out/$n.out" || ! cmp -s "$ref/$n.err" "$out/$n.err" ||
       ! cmp -s "$ref/$n.status" "$out/$n.status"; then
      differing=$((differing + 1))
      {
        echo "case $n differs: $(cat "$case_file")"
        diff <(cat "$ref/$n".{status,out,err}) <(cat "$out/$n".{status,out,err}) |
          cat -v | head -n 20
      } >>"$logs/$target-compare.log"
    fi
  done
  compared_cases=$(ls "$work/out/reference"/*.case | wc -l)
  return $((differing > 0))
}

declare -A build_time test_time result
failed=0
if [ "$compare" = 1 ]; then
  echo "== default (x86-64, the reference for the comparison)"
  if ! build_preset default; then
    echo "the default build failed: see $logs/default-build.log" >&2
    exit 1
  fi
  make_data little && place_programs default && run_cases "$work/out/reference" || exit 1
fi

for target in "${targets[@]}"; do
  echo "== $target"
  rm -f "$logs/$target-compare.log"
  if ! build_preset "$target"; then
    build_time[$target]=$built_seconds
    test_time[$target]=-
    result[$target]="build failed ($logs/$target-build.log)"
    failed=1
    echo "   build failed after ${built_seconds} s: $logs/$target-build.log"
    continue
  fi
  build_time[$target]=$built_seconds
  echo "   built in ${built_seconds} s"
  start=$(now)
  ctest --preset "$target" -j "$jobs" >"$logs/$target-test.log" 2>&1
  status=$?
  test_time[$target]=$(elapsed "$start" "$(now)")
  summary=$(grep -E '^[0-9]+% tests passed' "$logs/$target-test.log" | tail -n 1)
  echo "   tested in ${test_time[$target]} s: ${summary:-no summary}"
  if [ $status -ne 0 ]; then
    result[$target]="suite failed ($logs/$target-test.log)"
    failed=1
    continue
  fi
  result[$target]="suite passed"
  if [ "$compare" = 1 ]; then
    if compare_target "$target"; then
      result[$target]+=", same output in $compared_cases cases"
    else
      result[$target]+=", output differs ($logs/$target-compare.log)"
      failed=1
    fi
    echo "   ${result[$target]}"
  fi
done

echo
printf '%-10s %8s %8s  %s\n' target build/s test/s result
for target in "${targets[@]}"; do
  printf '%-10s %8s %8s  %s\n' "$target" "${build_time[$target]}" "${test_time[$target]}" \
    "${result[$target]}"
done
exit $failed
