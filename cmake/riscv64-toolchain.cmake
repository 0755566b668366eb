# SPDX-License-Identifier: MIT
# riscv64: 64-bit RISC-V, little-endian, run under qemu-riscv64.
set(locale_target_architecture riscv64)
set(locale_target_processor riscv64)
set(locale_qemu_name qemu-riscv64-static)
# The distribution's baseline for the architecture: RV64GC with the double-float ABI.
set(locale_target_flags "-march=rv64gc -mabi=lp64d")
include(${CMAKE_CURRENT_LIST_DIR}/cross-toolchain.cmake)
