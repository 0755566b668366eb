#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Licence lines, run bits, formatting and static analysis, as CI runs them, in a git
# checkout or in a tree without git. Every source, script, CMake file and
# template of generated files of the tree starts with its SPDX licence
# line, after the interpreter line of a script.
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

# tree_files [PATTERN...]: the files of the tree whose paths match one of
# the patterns (all of them without any), NUL-terminated. In a git checkout
# these are the tracked files; in a tree without git, such as an unpacked
# archive of one, every file outside hidden directories and build trees
# (directories that hold a CMakeCache.txt). A '*' matches across '/' in
# both.
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  tree_files() { git ls-files -z -- "$@"; }
else
  tree_files() {
    local path pattern
    find . \( -name '.?*' -o -type d -exec test -e '{}/CMakeCache.txt' \; \) -prune \
      -o -type f -print0 | sort -z | while IFS= read -r -d '' path; do
      path=${path#./}
      if (($# == 0)); then
        printf '%s\0' "$path"
        continue
      fi
      for pattern in "$@"; do
        # shellcheck disable=SC2053 # the pattern is a glob on purpose
        if [[ $path == $pattern ]]; then
          printf '%s\0' "$path"
          break
        fi
      done
    done
  }
fi

# Fails when a list that cannot be empty in this project is, rather than
# passing for want of anything to check.
require_files() {
  if (($2 == 0)); then
    echo "check-style.sh: found no $1 in $PWD" >&2
    exit 1
  fi
}

mapfile -d '' -t formatted < <(tree_files 'src/*.cpp' 'src/*.h' 'src/*.c' 'tests/*.cpp' \
  'tests/*.h' 'tests/*.c' 'fuzz/*.cpp' 'fuzz/*.h' 'tools/*.cpp' 'tools/*.h' 'bench/*.cpp' \
  'bench/*.h')
require_files "C or C++ sources" "${#formatted[@]}"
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
done < <(tree_files)
if ((${#unlicensed[@]})); then
  printf '%s: no "SPDX-License-Identifier: MIT" line at the top\n' "${unlicensed[@]}" >&2
  exit 1
fi

# A file that names its interpreter on its first line is meant to be run
# as a program, as its usage says: it carries its run bit, in the index of
# a git checkout (what a clone gets) or on disk.
echo "== run bits"
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  run_bit_set() { [[ $(git ls-files -s -- "$1" | cut -d' ' -f1) == 100755 ]]; }
else
  run_bit_set() { [ -x "$1" ]; }
fi
not_runnable=()
while IFS= read -r -d '' file; do
  first=
  IFS= read -r first <"$file" || true
  if [[ $first == '#!'* ]] && ! run_bit_set "$file"; then
    not_runnable+=("$file")
  fi
done < <(tree_files)
if ((${#not_runnable[@]})); then
  printf '%s: starts with "#!" but has no run bit (git update-index --chmod=+x)\n' \
    "${not_runnable[@]}" >&2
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
mapfile -d '' -t analysed < <(tree_files 'src/*.cpp')
require_files "program sources" "${#analysed[@]}"
printf '%s\n' "${analysed[@]}" | xargs -P "$(nproc)" -n 4 clang-tidy -p build/default --quiet
