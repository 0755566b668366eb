#!/usr/bin/env bash
# Installs the Debian packages that building and testing need, skipping the
# package manager entirely when everything is already there.
set -euo pipefail

packages=(
  g++ cmake make            # the build
  googletest libgtest-dev   # the test framework
  libc-bin locales          # localedef and the C library's message catalogues
  gzip bzip2                # decompressors of compressed charmaps
  groff-base man-db bash-completion  # manual page and completion checks
  fish                      # the fish completion's check runs in a real fish
  perl                      # reads the diagnostics from the sources for the manual page check
  clang libclang-rt-14-dev  # fuzz targets
  clang-format clang-tidy   # formatting and static analysis checks
  binutils                  # readelf and objdump for the hardening checks
  valgrind                  # memory-checked runs
)

missing=()
for package in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$package")
  fi
done

if ((${#missing[@]})); then
  echo "installing: ${missing[*]}"
  if [ "$(id -u)" -ne 0 ]; then sudo=sudo; else sudo=; fi
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${missing[@]}"
fi
