# SPDX-License-Identifier: MIT
# arm64: 64-bit, little-endian, run under qemu-aarch64.
set(locale_target_architecture arm64)
set(locale_target_processor aarch64)
set(locale_qemu_name qemu-aarch64-static)
include(${CMAKE_CURRENT_LIST_DIR}/cross-toolchain.cmake)
