#!/bin/bash
# Times "locale -m" on the machine's charmap directory and on a synthetic
# directory of compressed charmaps, beside a floor program that only starts
# /bin/true once per file, and prints the figures per file.
#
#   bench/charmaps.sh [BUILD_DIR]
#
# BUILD_DIR holds the built "locale" and "tests/locale_fixture" (default
# build/default, as the default preset makes them). The look-ahead variants run the fixture binary, the only
# one that reads LOCALE_TEST_CHARMAP_LOOKAHEAD; "locale" is the production
# binary with its fixed look-ahead. Environment: ROUNDS (default 11) runs of
# each variant, alternated round by round, of which the median is reported;
# SYNTHETIC (default 2000) compressed charmaps; LOOKAHEADS (default
# "0 4 8 16"). The real directory is the one both binaries are built to
# read, /usr/share/i18n/charmaps by default (REAL_DIR if built otherwise).
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
build=${1:-$here/../build/default}
locale_binary=$build/locale
fixture_binary=$build/tests/locale_fixture
rounds=${ROUNDS:-11}
synthetic_count=${SYNTHETIC:-2000}
real_dir=${REAL_DIR:-/usr/share/i18n/charmaps}
lookaheads=${LOOKAHEADS:-0 4 8 16}

for binary in "$locale_binary" "$fixture_binary"; do
    [[ -x $binary ]] || { echo "missing $binary: build it first" >&2; exit 1; }
done

work=$(mktemp -d "${TMPDIR:-/tmp}/charmap-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT

g++ -O2 -std=c++20 -o "$work/spawn_floor" "$here/spawn_floor.cpp"
floor=$work/spawn_floor
: | gzip -n > "$work/empty.gz"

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

# run_variant NAME DIR ROOT: one timed run of a variant, in microseconds.
run_variant() {
    local name=$1 dir=$2 root=$3 start end
    start=$(now_us)
    case $name in
        floor)        "$floor" "$dir" /bin/true ;;
        gzip-startup) "$floor" "$dir" --stdin "$work/empty.gz" gzip -d -c ;;
        gzip-whole)   "$floor" "$dir" --each gzip -d -c ;;
        production)   env -i PATH="$PATH" "$locale_binary" -m > /dev/null ;;
        lookahead-*)  env -i PATH="$PATH" LOCALE_FIXTURE_ROOT="$root" \
                          LOCALE_TEST_CHARMAP_LOOKAHEAD="${name#lookahead-}" \
                          "$fixture_binary" -m > /dev/null ;;
    esac
    end=$(now_us)
    echo $((end - start))
}

median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

# bench TITLE DIR ROOT VARIANT...: alternates the variants round by round
# and prints the median of each, per file and as a ratio to the floor.
bench() {
    local title=$1 dir=$2 root=$3
    shift 3
    local variants=("$@") files round v i
    files=$(find "$dir" -mindepth 1 -maxdepth 1 \( -type f -o -xtype f \) | wc -l)
    declare -A samples=()
    for ((round = 0; round < rounds; round++)); do
        # Rotate the starting variant so that no variant always runs first.
        for ((i = 0; i < ${#variants[@]}; i++)); do
            v=${variants[(i + round) % ${#variants[@]}]}
            samples[$v]+="$(run_variant "$v" "$dir" "$root") "
        done
    done
    local floor_us
    floor_us=$(tr ' ' '\n' <<< "${samples[floor]}" | grep . | median)
    echo
    echo "$title: $files files, median of $rounds runs, $(nproc) cores"
    printf '  %-14s %10s %12s %10s\n' variant "total ms" "us per file" "x floor"
    for v in "${variants[@]}"; do
        local us
        us=$(tr ' ' '\n' <<< "${samples[$v]}" | grep . | median)
        awk -v v="$v" -v us="$us" -v n="$files" -v f="$floor_us" 'BEGIN {
            printf "  %-14s %10.1f %12.1f %10.2f\n", v, us / 1000, us / n, us / f }'
    done
    for v in "${variants[@]}"; do
        printf '%s=%s\n' "$v" "$(tr ' ' '\n' <<< "${samples[$v]}" | grep . | median)"
    done > "$work/last-medians"
}

# share TITLE: how the decompressors' start-up compares with the listing.
share() {
    awk -F= -v title="$1" '{ m[$1] = $2 } END {
        if (m["lookahead-0"] > 0 && m["lookahead-8"] > 0)
            printf "  %s: decompressor start-up alone (gzip on an empty archive, one after the other) takes %.0f%% of the time of locale -m without look-ahead; with look-ahead 8 the whole listing takes %.0f%% of that start-up time, the start-ups overlapping each other and the scan\n",
                title, 100 * m["gzip-startup"] / m["lookahead-0"], 100 * m["lookahead-8"] / m["gzip-startup"]
    }' "$work/last-medians"
}

variants=(floor gzip-startup)
for n in $lookaheads; do variants+=("lookahead-$n"); done

if [[ -d $real_dir ]]; then
    bench "real $real_dir" "$real_dir" "" production "${variants[@]}"
    share real
else
    echo "no $real_dir: real-directory figures skipped"
fi
bench "synthetic, $synthetic_count gzip charmaps" "$synthetic_dir" "$synthetic_root" \
    "${variants[@]}" gzip-whole
share synthetic
