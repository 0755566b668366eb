# SPDX-License-Identifier: MIT
# 64-bit Arm (arm64), little-endian, run under qemu-aarch64.
set(locale_target_processor aarch64)
set(locale_target_triple aarch64-linux-gnu)
set(locale_qemu_name qemu-aarch64-static)
include(${CMAKE_CURRENT_LIST_DIR}/cross-toolchain.cmake)
