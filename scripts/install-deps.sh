#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Installs the Debian packages that building and testing need, skipping the
# package manager entirely when everything is already there.
set -euo pipefail

packages=(
  g++ cmake make            # the build
  googletest libgtest-dev   # the test framework
  libc-bin locales          # localedef and the C library's message catalogues
  gzip bzip2                # decompressors of compressed charmaps
  groff-base man-db bash-completion  # manual page and completion checks
  mandoc                    # the manual page's lint and its width in a second formatter
  fish                      # the fish completion's check runs in a real fish
  perl                      # reads the diagnostics from the sources for the manual page check
  clang libclang-rt-14-dev  # fuzz targets
  clang-format clang-tidy   # formatting and static analysis checks
  binutils                  # readelf and objdump for the hardening checks
  valgrind                  # memory-checked runs
)

installed() {
  dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q "install ok installed"
}

if [ "$(id -u)" -ne 0 ]; then sudo=sudo; else sudo=; fi
updated=false
apt_install() {
  if ! $updated; then
    $sudo apt-get update -qq
    updated=true
  fi
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "$@"
}

missing=()
for package in "${packages[@]}"; do
  installed "$package" || missing+=("$package")
done
if ((${#missing[@]})); then
  echo "installing: ${missing[*]}"
  apt_install "${missing[@]}"
fi

# The 32-bit build (the i386 preset) needs the multilib compiler. Its C
# libraries are taken at the version of the machine's own C library where
# the archive still has it, so that adding them upgrades nothing else.
libc_version=$(dpkg-query -W -f='${Version}' libc6)
if ! installed g++-multilib; then
  echo "installing: g++-multilib"
  apt_install g++-multilib "libc6-i386=$libc_version" "libc6-dev-i386=$libc_version" \
      "libc6-x32=$libc_version" "libc6-dev-x32=$libc_version" 2>/dev/null ||
    apt_install g++-multilib
fi

# Valgrind runs a 32-bit program only with the debugging symbols of the
# 32-bit dynamic loader, which come with the C library of the i386
# architecture. Without them the memcheck test skips on the 32-bit build
# and says why, so a machine that cannot have them still runs the rest.
if ! installed libc6-dbg:i386; then
  echo "installing: libc6-dbg:i386"
  if ! dpkg --print-foreign-architectures | grep -qx i386; then
    $sudo dpkg --add-architecture i386
    updated=false
  fi
  apt_install "libc6:i386=$libc_version" "libc6-dbg:i386=$libc_version" 2>/dev/null ||
    apt_install libc6-dbg:i386 ||
    echo "note: libc6-dbg:i386 could not be installed; the 32-bit memcheck test will skip"
fi
