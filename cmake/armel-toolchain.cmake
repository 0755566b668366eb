# SPDX-License-Identifier: MIT
# armel: 32-bit ARM, little-endian, soft float, run under qemu-arm.
set(locale_target_architecture armel)
set(locale_target_processor arm)
set(locale_qemu_name qemu-arm-static)
# The distribution's baseline for the architecture: ARMv5TE without a floating-point
# unit. Its atomics are library calls rather than lock-free instructions.
set(locale_target_flags "-march=armv5te -mfloat-abi=soft -marm")
include(${CMAKE_CURRENT_LIST_DIR}/cross-toolchain.cmake)
