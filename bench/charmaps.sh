#!/bin/bash
# SPDX-License-Identifier: MIT
# Times "locale -m" on the machine's charmap directory and on a synthetic
# directory of compressed charmaps, beside a floor program that only starts
# /bin/true once per file, one after the other, and prints the figures per
# file and as a multiple of that floor: with every processor, and pinned to
# two and to four of them.
#
#   bench/charmaps.sh [BUILD_DIR]
#
# BUILD_DIR holds the built "locale" and "tests/locale_fixture" (default
# build/default, as the default preset makes them). The variants run the
# fixture binary, the only one that reads the test switches:
#   workers-N   LOCALE_TEST_CHARMAP_WORKERS=N: N worker processes start the
#               decompressors; workers-0 is the listing's own process alone,
#               with its look-ahead of eight
#   default     the build's own choice (one worker per processor, up to
#               eight, none on one processor)
# and, for the real directory, "production" runs "locale" itself.
# Environment: ROUNDS (default 11) runs of each variant, alternated round by
# round, of which the median is reported; SYNTHETIC (default 2000) gzip
# charmaps; WORKERS (default "0 2 4 8") worker counts; PINNED (default
# "0,1 0-3") processor lists for taskset, each a table of its own ("" for
# none); REAL_DIR the real directory when the build reads another one than
# /usr/share/i18n/charmaps; BASELINE a build directory of another version,
# whose fixture binary's own choice ("baseline") and, for the real
# directory, whose "locale" ("baseline-production") run beside the others
# in the same rounds, so that a change is measured against what it replaces.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
build=${1:-$here/../build/default}
locale_binary=$build/locale
fixture_binary=$build/tests/locale_fixture
rounds=${ROUNDS:-11}
synthetic_count=${SYNTHETIC:-2000}
real_dir=${REAL_DIR:-/usr/share/i18n/charmaps}
worker_counts=${WORKERS:-0 2 4 8}
pinned_lists=${PINNED-0,1 0-3}

baseline=${BASELINE:-}
baseline_binaries=()
[[ -z $baseline ]] || baseline_binaries=("$baseline/locale" "$baseline/tests/locale_fixture")
for binary in "$locale_binary" "$fixture_binary" "${baseline_binaries[@]}"; do
    [[ -x $binary ]] || { echo "missing $binary: build it first" >&2; exit 1; }
done

work=$(mktemp -d "${TMPDIR:-/tmp}/charmap-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT

g++ -O2 -std=c++20 -o "$work/spawn_floor" "$here/spawn_floor.cpp"
floor=$work/spawn_floor

# The synthetic tree: SYNTHETIC gzip charmaps of a typical one-byte size,
# under the path the fixture binary reads, with the same charmap directory
# suffix as the production build.
synthetic_root=$work/root
synthetic_dir=$synthetic_root/usr/share/i18n/charmaps
mkdir -p "$synthetic_dir"
awk -v dir="$synthetic_dir" -v count="$synthetic_count" 'BEGIN {
    for (i = 0; i < count; i++) {
        file = sprintf("%s/SYNTH-%05d", dir, i)
        printf "<code_set_name> SYNTHETIC-%05d\n<comment_char> %%\n<escape_char> /\n", i > file
        printf "%% alias SYN-%05d\n<mb_cur_min> 1\n<mb_cur_max> 1\nCHARMAP\n", i > file
        for (c = 0; c < 256; c++)
            printf "<U%04X>     /x%02x         SOME CHARACTER NAME %d\n", c, c, c > file
        print "END CHARMAP" > file
        close(file)
    }
}'
(cd "$synthetic_dir" && find . -type f -print0 | xargs -0 gzip -n -9)

# now_us: the current time in microseconds, without starting a process.
now_us() {
    local t=${EPOCHREALTIME/./}
    echo "$t"
}

# run_variant NAME DIR ROOT PIN: one timed run of a variant, in
# microseconds, pinned to the processors PIN lists when it is not empty.
run_variant() {
    local name=$1 dir=$2 root=$3 pin=$4 start end
    local pinning=()
    [[ -z $pin ]] || pinning=(taskset -c "$pin")
    start=$(now_us)
    case $name in
        floor)      "${pinning[@]}" "$floor" "$dir" /bin/true ;;
        production) env -i PATH="$PATH" "${pinning[@]}" "$locale_binary" -m > /dev/null ;;
        default)    env -i PATH="$PATH" LOCALE_FIXTURE_ROOT="$root" \
                        "${pinning[@]}" "$fixture_binary" -m > /dev/null ;;
        baseline)   env -i PATH="$PATH" LOCALE_FIXTURE_ROOT="$root" \
                        "${pinning[@]}" "$baseline/tests/locale_fixture" -m > /dev/null ;;
        baseline-production)
                    env -i PATH="$PATH" "${pinning[@]}" "$baseline/locale" -m > /dev/null ;;
        workers-*)  env -i PATH="$PATH" LOCALE_FIXTURE_ROOT="$root" \
                        LOCALE_TEST_CHARMAP_WORKERS="${name#workers-}" \
                        "${pinning[@]}" "$fixture_binary" -m > /dev/null ;;
    esac
    end=$(now_us)
    echo $((end - start))
}

median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

# bench TITLE DIR ROOT PIN VARIANT...: alternates the variants round by
# round and prints the median of each, per file and as a ratio to the
# floor of the same run.
bench() {
    local title=$1 dir=$2 root=$3 pin=$4
    shift 4
    local variants=("$@") files round v i processors
    files=$(find "$dir" -mindepth 1 -maxdepth 1 \( -type f -o -xtype f \) | wc -l)
    if [[ -n $pin ]]; then
        processors="pinned to processors $pin ($(taskset -c "$pin" nproc) of $(nproc))"
    else
        processors="$(nproc) processors"
    fi
    declare -A samples=()
    for ((round = 0; round < rounds; round++)); do
        # Rotate the starting variant so that no variant always runs first.
        for ((i = 0; i < ${#variants[@]}; i++)); do
            v=${variants[(i + round) % ${#variants[@]}]}
            samples[$v]+="$(run_variant "$v" "$dir" "$root" "$pin") "
        done
    done
    local floor_us
    floor_us=$(tr ' ' '\n' <<< "${samples[floor]}" | grep . | median)
    echo
    echo "$title: $files files, $processors, median of $rounds runs (load $(cut -d' ' -f1-3 /proc/loadavg))"
    printf '  %-20s %10s %12s %10s\n' variant "total ms" "us per file" "x floor"
    for v in "${variants[@]}"; do
        local us
        us=$(tr ' ' '\n' <<< "${samples[$v]}" | grep . | median)
        awk -v v="$v" -v us="$us" -v n="$files" -v f="$floor_us" 'BEGIN {
            printf "  %-20s %10.1f %12.1f %10.2f\n", v, us / 1000, us / n, us / f }'
    done
}

variants=(floor)
for n in $worker_counts; do variants+=("workers-$n"); done
variants+=(default)
[[ -z $baseline ]] || variants+=(baseline)
real_variants=(production)
[[ -z $baseline ]] || real_variants+=(baseline-production)

for pin in "" $pinned_lists; do
    if [[ -d $real_dir ]]; then
        bench "real $real_dir" "$real_dir" "" "$pin" "${variants[@]}" "${real_variants[@]}"
    else
        echo "no $real_dir: real-directory figures skipped"
    fi
    bench "synthetic, $synthetic_count gzip charmaps" "$synthetic_dir" "$synthetic_root" "$pin" \
        "${variants[@]}"
done
