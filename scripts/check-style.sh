#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Licence lines, formatting and static analysis, as CI runs them. Every
# tracked source, script, CMake file and template of generated files starts
# with its SPDX licence line, after the interpreter line of a script.
# Formatting covers every C and C++ file of the tree; clang-tidy covers the
# program's own sources and reads the compile commands of the default build,
# configuring it if needed.
# Usage: scripts/check-style.sh [--fix-format]
set -euo pipefail
cd "$(dirname "$0")/.."

# licence_line_missing FILE: FILE is a source, script, CMake file or template
# whose licence line is not where it belongs. Data files (fixtures, seed
# corpora, dictionaries) carry none.
licence_line_missing() {
  local file=$1 first line
  IFS= read -r first <"$file" || [ -n "$first" ] || first=
  case $file in
    *.c | *.cpp | *.h | *.sh | *.pl | *.py | *.cmake | *CMakeLists.txt | *.in) ;;
    *) [[ $first == '#!'* ]] || return 1 ;;
  esac
  if [[ $first == '#!'* ]]; then
    line=$(sed -n 2p -- "$file")
  else
    line=$first
  fi
  ! [[ $line =~ ^(//|#|\.\\\")\ SPDX-License-Identifier:\ MIT$ ]]
}

mapfile -t formatted < <(git ls-files 'src/*.cpp' 'src/*.h' 'src/*.c' 'tests/*.cpp' 'tests/*.h' \
  'tests/*.c' 'fuzz/*.cpp' 'fuzz/*.h' 'tools/*.cpp' 'tools/*.h' 'bench/*.cpp' 'bench/*.h')
if [ "${1:-}" = --fix-format ]; then
  clang-format -i "${formatted[@]}"
  exit 0
fi

echo "== licence lines"
unlicensed=()
while IFS= read -r -d '' file; do
  if licence_line_missing "$file"; then
    unlicensed+=("$file")
  fi
done < <(git ls-files -z)
if ((${#unlicensed[@]})); then
  printf '%s: no "SPDX-License-Identifier: MIT" line at the top\n' "${unlicensed[@]}" >&2
  exit 1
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
