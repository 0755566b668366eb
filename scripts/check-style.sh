#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Formatting and static analysis, as CI runs them. Formatting covers every
# C and C++ file of the tree; clang-tidy covers the program's own sources and
# reads the compile commands of the default build, configuring it if needed.
# Usage: scripts/check-style.sh [--fix-format]
set -euo pipefail
cd "$(dirname "$0")/.."

mapfile -t formatted < <(git ls-files 'src/*.cpp' 'src/*.h' 'src/*.c' 'tests/*.cpp' 'tests/*.h' \
  'tests/*.c' 'fuzz/*.cpp' 'fuzz/*.h' 'tools/*.cpp' 'tools/*.h' 'bench/*.cpp' 'bench/*.h')
if [ "${1:-}" = --fix-format ]; then
  clang-format -i "${formatted[@]}"
  exit 0
fi

echo "== clang-format"
clang-format --dry-run -Werror "${formatted[@]}"

echo "== clang-tidy"
# Configuring writes the compile commands and the generated header that
# the sources include; nothing needs to be built.
if [ ! -f build/default/compile_commands.json ]; then
  cmake --preset default >/dev/null
fi
mapfile -t analysed < <(git ls-files 'src/*.cpp')
printf '%s\n' "${analysed[@]}" | xargs -P "$(nproc)" -n 4 clang-tidy -p build/default --quiet
