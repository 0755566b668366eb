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
  dpkg-dev                  # dpkg-architecture names the cross targets' system types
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

# The arm64 and s390x builds (the aarch64 and s390x presets) compile with
# clang for the target, against Debian's arch:all cross C library and C++
# runtime, and link and inspect with the target's binutils: the cross g++
# packages would remove g++-multilib. The tests run under user-mode qemu on
# the target's own multiarch C library and C++ runtime, which put the
# target's dynamic loader where the binaries ask for it and bring the
# code-set converters that the cross packages lack. Those are taken at the
# version of the machine's own libraries, which multiarch requires, so that
# adding them upgrades nothing else.
cross_packages=(qemu-user-static clang lld)
libstdcxx_version=$(dpkg-query -W -f='${Version}' libstdc++6)
for arch in arm64 s390x; do
  triple=$(dpkg-architecture -a "$arch" -q DEB_HOST_GNU_TYPE 2>/dev/null)
  cross_packages+=("binutils-$triple" "libc6-dev-$arch-cross" "libstdc++-12-dev-$arch-cross")
done
missing=()
for package in "${cross_packages[@]}"; do
  installed "$package" || missing+=("$package")
done
if ((${#missing[@]})); then
  echo "installing: ${missing[*]}"
  apt_install "${missing[@]}"
fi
for arch in arm64 s390x; do
  if installed "libc6:$arch" && installed "libstdc++6:$arch"; then
    continue
  fi
  echo "installing: libc6:$arch libstdc++6:$arch"
  if ! dpkg --print-foreign-architectures | grep -qx "$arch"; then
    $sudo dpkg --add-architecture "$arch"
    updated=false
  fi
  apt_install "libc6:$arch=$libc_version" "libstdc++6:$arch=$libstdcxx_version" 2>/dev/null ||
    apt_install "libc6:$arch" "libstdc++6:$arch"
done

# The kernel runs the targets' binaries through qemu only once its entries
# are registered; a container may not even have binfmt_misc mounted.
$sudo bash "$(dirname "$0")/register-binfmt.sh" aarch64 s390x
