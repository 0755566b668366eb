#!/bin/bash
# SPDX-License-Identifier: MIT
# What a decompressor that stops writing after the header costs "locale -m":
# a directory of compressed charmaps read through a gzip of the benchmark's
# own in PATH, which sends a header and then either exits ("exits", through
# "sleep 0") or blocks for a minute without writing more ("stalls", through
# "sleep 60"), as one reading a hung network file would. Prints the median time of each, without workers
# and with the build's own choice; the two should cost the same.
#
#   bench/stalled_decompressors.sh [BUILD_DIR]
#
# BUILD_DIR holds tests/locale_fixture (default build/default). Environment:
# ROUNDS (default 11) runs of each variant, alternated; COUNT (default 600)
# charmaps; BASELINE a build directory of another version, whose fixture
# binary runs the "exits" variant beside the others ("baseline-exits"; a
# version that waits for its decompressors would take a minute per stalled
# run, so it is not given those).
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
build=${1:-$here/../build/default}
fixture_binary=$build/tests/locale_fixture
rounds=${ROUNDS:-11}
count=${COUNT:-600}
baseline=${BASELINE:-}
[[ -x $fixture_binary ]] || { echo "missing $fixture_binary: build it first" >&2; exit 1; }
[[ -z $baseline || -x $baseline/tests/locale_fixture ]] ||
    { echo "missing $baseline/tests/locale_fixture" >&2; exit 1; }

work=$(mktemp -d "${TMPDIR:-/tmp}/stalled-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT

# The archives hold only the code set; the gzip of each variant reads it
# and sends it as the header.
root=$work/root
dir=$root/usr/share/i18n/charmaps
mkdir -p "$dir" "$work/exits" "$work/stalls"
for ((i = 0; i < count; i++)); do
    printf 'CS-%05d\n' "$i" > "$dir/CM-$i.gz"
done
# Both end in the same program, so that they differ only in the stall.
for variant in exits stalls; do
    tail="exec sleep 0"
    [[ $variant == exits ]] || tail="exec sleep 60"
    printf '#!/bin/sh\nread -r name\nprintf "<code_set_name> %%s\\nCHARMAP\\n" "$name"\n%s\n' \
        "$tail" > "$work/$variant/gzip"
    chmod +x "$work/$variant/gzip"
done

now_us() {
    local t=${EPOCHREALTIME/./}
    echo "$t"
}

# run_variant NAME: one timed run, in microseconds.
run_variant() {
    local name=$1 start end binary=$fixture_binary workers gzip
    workers=${name##*-}
    gzip=${name%%-*}
    if [[ $gzip == baseline ]]; then
        binary=$baseline/tests/locale_fixture
        gzip=exits
    fi
    local settings=(PATH="$work/$gzip:$PATH" LOCALE_FIXTURE_ROOT="$root")
    [[ $workers == default ]] || settings+=(LOCALE_TEST_CHARMAP_WORKERS="$workers")
    start=$(now_us)
    env -i "${settings[@]}" "$binary" -m > "$work/out"
    end=$(now_us)
    [[ $(wc -l < "$work/out") -eq $((2 * count)) ]] || { echo "$name: names lost" >&2; exit 1; }
    echo $((end - start))
}

median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

variants=(exits-0 stalls-0 exits-default stalls-default)
[[ -z $baseline ]] || variants+=(baseline-0 baseline-default)
declare -A samples=()
for ((round = 0; round < rounds; round++)); do
    for ((i = 0; i < ${#variants[@]}; i++)); do
        v=${variants[(i + round) % ${#variants[@]}]}
        samples[$v]+="$(run_variant "$v") "
    done
done
echo "$count compressed charmaps, $(nproc) processors, median of $rounds runs" \
    "(load $(cut -d' ' -f1-3 /proc/loadavg))"
printf '  %-18s %10s %12s\n' "gzip, workers" "total ms" "us per file"
for v in "${variants[@]}"; do
    us=$(tr ' ' '\n' <<< "${samples[$v]}" | grep . | median)
    awk -v v="$v" -v us="$us" -v n="$count" 'BEGIN {
        printf "  %-18s %10.1f %12.1f\n", v, us / 1000, us / n }'
done
