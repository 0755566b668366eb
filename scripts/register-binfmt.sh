#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Lets the kernel run the binaries of the emulated targets through
# user-mode qemu, so that a test program under emulation can start the
# program it tests like any other. Registers the distribution's own qemu
# entries (qemu-user-static's binfmt.d files); needs root, and does nothing
# for an entry that is already there.
#
#   register-binfmt.sh ARCH...    (qemu's names: aarch64, s390x, arm,
#                                  ppc64le, mips64el, mipsel, riscv64)
set -euo pipefail

binfmt=/proc/sys/fs/binfmt_misc
if [ ! -e "$binfmt/register" ]; then
  mount -t binfmt_misc binfmt_misc "$binfmt"
fi
for arch in "$@"; do
  entry=/usr/lib/binfmt.d/qemu-$arch.conf
  if [ -e "$binfmt/qemu-$arch" ]; then
    continue
  fi
  if [ ! -e "$entry" ]; then
    echo "register-binfmt.sh: no $entry: install qemu-user-static" >&2
    exit 1
  fi
  cat "$entry" >"$binfmt/register"
done
