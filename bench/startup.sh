#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Start-up cost: the environment report, a whole-category -k query and -a on
# the machine's locale directory, each against a bare program that sets the
# locale and prints fourteen lines. Prints one table row per mode.
# Usage: bench/startup.sh [BUILD_DIR] [RUNS]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-$here/../build/default}
runs=${2:-200}
locale_bin=$build/locale
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
g++ -O2 -o "$work/startup_floor" "$here/startup_floor.cpp"
g++ -O2 -o "$work/time_commands" "$here/time_commands.cpp"

printf '%-34s %12s %12s %8s\n' "mode" "locale (us)" "floor (us)" "ratio"
row() {
  local label=$1 command=$2
  read -r mine floor < <("$work/time_commands" "$runs" "$command" "$work/startup_floor" | paste -sd' ')
  printf '%-34s %12s %12s %8.2f\n' "$label" "$mine" "$floor" "$(awk -v a="$mine" -v b="$floor" 'BEGIN { print a / b }')"
}
row "environment report" "$locale_bin"
row "-k LC_TIME" "$locale_bin -k LC_TIME"
row "-a on /usr/lib/locale" "$locale_bin -a"
