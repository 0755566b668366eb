#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Runs the default suite as a distribution's build daemon would: on two
# processors (taskset) while the machine's other processors are kept busy
# by CPU, fork and I/O workers four times their number, and beyond
# (stress-ng). No verdict of the suite may depend on the clock or on how
# the processes are scheduled, so every run must pass; by default the
# suite is run three times in a row, and the duration and outcome of each
# run are printed. The default preset is configured and built first, before
# the load starts.
#
# Usage: scripts/check-under-load.sh [RUNS]
#
# RUNS (default 3) is how many runs of the suite must pass. The suite's log
# of each run is kept in build/default/under-load-N.log. The build takes
# CMAKE_BUILD_PARALLEL_LEVEL, as cmake --build does. On a machine of
# two processors, the suite gets one and the load the other; one processor
# alone cannot be loaded beside the suite, and the check says so and fails.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
cd "$here"

runs=${1:-3}
[[ $runs =~ ^[1-9][0-9]*$ ]] || { echo "usage: $0 [RUNS]" >&2; exit 2; }
command -v stress-ng >/dev/null ||
    { echo "check-under-load: stress-ng is needed (scripts/install-deps.sh --all)" >&2; exit 1; }

# The processors this process may run on, one a line, from the kernel's
# list of ranges ("0-3,8,10-11").
allowed_processors() {
    local list range
    list=$(awk '/^Cpus_allowed_list:/ { print $2 }' /proc/self/status)
    IFS=, read -ra ranges <<<"$list"
    for range in "${ranges[@]}"; do
        if [[ $range == *-* ]]; then
            seq "${range%-*}" "${range#*-}"
        else
            echo "$range"
        fi
    done
}

mapfile -t processors < <(allowed_processors)
if ((${#processors[@]} < 2)); then
    echo "check-under-load: this process may run on ${#processors[@]} processor only;" \
        "the load needs one of its own beside the suite's" >&2
    exit 1
fi
suite_count=2
((${#processors[@]} == 2)) && suite_count=1
suite_processors=$(IFS=,; echo "${processors[*]:0:suite_count}")
load_processors=$(IFS=,; echo "${processors[*]:suite_count}")
load_count=$((${#processors[@]} - suite_count))

echo "== configuring and building the default preset"
cmake --preset default >/dev/null
cmake --build --preset default

scratch=$(mktemp -d "${TMPDIR:-/tmp}/under-load.XXXXXX")
load=0
stop_load() {
    if ((load > 0)); then
        kill -TERM "$load" 2>/dev/null || true
        wait "$load" 2>/dev/null || true
        load=0
    fi
    rm -rf "$scratch"
}
trap stop_load EXIT

# Four CPU workers a processor, and a fork worker and a disk worker beside
# them, each writing and reading files of its own where the tests make
# theirs. Niced, so that whatever else the machine runs comes first; the
# processors stay busy all the same.
echo "== load on processors $load_processors: $((4 * load_count)) CPU, $load_count fork and" \
    "$load_count disk workers"
taskset -c "$load_processors" nice -n 19 stress-ng --cpu $((4 * load_count)) \
    --fork "$load_count" --hdd "$load_count" --hdd-bytes 64M --temp-path "$scratch" \
    --timeout 6h --quiet &
load=$!
# Under way before the first run starts.
sleep 5
kill -0 "$load" 2>/dev/null || { echo "check-under-load: stress-ng did not start" >&2; exit 1; }

failed=0
summary=()
for ((run = 1; run <= runs; run++)); do
    log=build/default/under-load-$run.log
    echo "== run $run of $runs: the default suite on processors $suite_processors"
    started=$SECONDS
    if taskset -c "$suite_processors" ctest --preset default >"$log" 2>&1; then
        outcome=passed
    else
        outcome=failed
        failed=$((failed + 1))
        grep -E '^[0-9]+% tests passed|\((Failed|Timeout|Not Run|SEGFAULT|Subprocess aborted)' \
            "$log" >&2 || tail -n 40 "$log" >&2
    fi
    took=$((SECONDS - started))
    read -r load_average _ </proc/loadavg
    summary+=("run $run: $outcome in $((took / 60)) min $((took % 60)) s (load average $load_average)")
    echo "${summary[-1]}"
done

echo "== check-under-load: suite on $suite_count of ${#processors[@]} processors," \
    "load on the other $load_count"
printf '%s\n' "${summary[@]}"
if ((failed > 0)); then
    echo "check-under-load: $failed of $runs runs failed; their logs are build/default/under-load-N.log" >&2
    exit 1
fi
