#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Times `locale -a` and `locale -a -v` on synthetic trees of 1,000 and 10,000
# archive locales plus 1,000 locale directories, through the fixture-rooted
# test binary, and prints the figures.
# Usage: bench/locales.sh [BUILD_DIR] [RUNS]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-$here/../build/default}
runs=${2:-5}
fixture=$build/tests/locale_fixture
if [[ ! -x $fixture ]]; then
  cmake --build "$build" --target locale_fixture
fi
exec python3 "$here/locales_bench.py" "$fixture" "$runs"
