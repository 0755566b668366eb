#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds the fuzz targets and runs each for SECONDS (default 30) on a copy of
# its committed corpus, with the dictionary where there is one. Any crash
# fails the run; new inputs stay in the scratch corpus (printed at the end).
# Usage: fuzz/run.sh [SECONDS] [TARGET...]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
seconds=${1:-30}
shift || true
cd "$here/.."
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz >/dev/null
targets=("$@")
if ((${#targets[@]} == 0)); then
  for source in "$here"/*.cpp; do targets+=("$(basename "$source" .cpp)"); done
fi
scratch=$(mktemp -d)
status=0
for target in "${targets[@]}"; do
  corpus=$scratch/$target
  mkdir -p "$corpus"
  if [ -d "$here/corpus/$target" ]; then cp "$here/corpus/$target"/* "$corpus"/ 2>/dev/null || true; fi
  dict=()
  if [ -f "$here/dict/$target.dict" ]; then dict=(-dict="$here/dict/$target.dict"); fi
  echo "== $target (${seconds}s)"
  if ! (cd "$scratch" && "$here/../build/fuzz/fuzz/fuzz_$target" "${dict[@]}" \
          -max_total_time="$seconds" -print_final_stats=1 "$corpus" 2>"$scratch/$target.log"); then
    echo "!! $target failed:"; tail -40 "$scratch/$target.log"; status=1
  else
    grep -E "^#[0-9]+.*DONE|stat::number_of_executed_units|stat::peak_rss" "$scratch/$target.log" | tail -3
  fi
done
echo "scratch corpora: $scratch"
exit $status
