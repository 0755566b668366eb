# SPDX-License-Identifier: MIT
# mipsel: 32-bit MIPS (o32), little-endian, run under qemu-mipsel.
set(locale_target_architecture mipsel)
set(locale_target_processor mipsel)
set(locale_qemu_name qemu-mipsel-static)
# The distribution's baseline for the architecture: MIPS32 release 2, with the
# floating-point ABI that runs on either register width.
set(locale_target_flags "-march=mips32r2 -mfpxx")
include(${CMAKE_CURRENT_LIST_DIR}/cross-toolchain.cmake)
