# SPDX-License-Identifier: MIT
# Common part of the toolchain files for other Linux targets, built on a
# 64-bit x86 machine and tested there under user-mode qemu. The including
# file sets locale_target_architecture (the distribution's name for it),
# locale_target_processor (CMAKE_SYSTEM_PROCESSOR's value),
# locale_qemu_name and, where the compiler's default for the target is not
# the distribution's baseline, locale_target_flags (the instruction set,
# floating-point unit and ABI that the distribution builds for).
#
# The compiler is clang, for its --target: a cross g++ would do, but
# Debian's cross g++ packages cannot be installed beside g++-multilib, which
# the i386 build needs. The C library, the C++ runtime and the binutils for
# the target come from Debian's arch:all cross packages (under
# /usr/<triple>). The test programs run on the target's own C library, C++
# runtime and code-set converters (which the cross packages lack), unpacked
# from the target's archive into a root of their own per emulated
# processor, /usr/local/lib/locale-target-roots/<qemu's processor name>.
# Debian's qemu takes /etc/qemu-binfmt/<processor> as its library prefix,
# for the programs it is given here and for those that the kernel starts
# through it, whatever their environment; that prefix links to the root,
# so the target's dynamic loader and libraries are found where the
# binaries ask for them and the link needs no -L or rpath.
# Where the distribution has no packages for the target, its root holds the
# cross packages' libraries, and the tests that need a converter skip.
# `scripts/install-deps.sh --all` makes the roots and installs the rest.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR ${locale_target_processor})

# The target's system type names the compiler's --target, the cross
# packages' /usr/<type> and the binutils' prefix; it is asked of the
# package tools, which name the cross packages after it, so that it is
# written down nowhere else.
execute_process(COMMAND dpkg-architecture -a ${locale_target_architecture} -q DEB_HOST_GNU_TYPE
                OUTPUT_VARIABLE locale_target_triple OUTPUT_STRIP_TRAILING_WHITESPACE
                RESULT_VARIABLE locale_triple_status ERROR_QUIET)
if(NOT locale_triple_status EQUAL 0 OR locale_target_triple STREQUAL "")
  message(FATAL_ERROR "dpkg-architecture cannot name the system type of "
                      "${locale_target_architecture} (install dpkg-dev)")
endif()

set(LOCALE_CROSS_CC clang CACHE STRING "C compiler for the cross build (takes --target)")
set(LOCALE_CROSS_CXX clang++ CACHE STRING "C++ compiler for the cross build (takes --target)")
set(CMAKE_C_COMPILER ${LOCALE_CROSS_CC})
set(CMAKE_CXX_COMPILER ${LOCALE_CROSS_CXX})
set(CMAKE_C_COMPILER_TARGET ${locale_target_triple})
set(CMAKE_CXX_COMPILER_TARGET ${locale_target_triple})
# Where builds start from, so that CFLAGS and CXXFLAGS from the environment
# are kept beside them; the compiler driver passes them on to the link.
if(DEFINED locale_target_flags)
  string(REPLACE ";" " " locale_target_flags "${locale_target_flags}")
  set(CMAKE_C_FLAGS_INIT "${locale_target_flags}")
  set(CMAKE_CXX_FLAGS_INIT "${locale_target_flags}")
endif()

# The target's libraries and packages only: the host's GoogleTest is of the
# wrong machine, so the tests build the framework from its sources.
set(CMAKE_FIND_ROOT_PATH /usr/${locale_target_triple})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# The binutils of the target, for the tests that read the built binary.
set(LOCALE_TEST_BINUTILS_PREFIX "${locale_target_triple}-" CACHE STRING
    "Prefix of the readelf and objdump that read the target's binaries")

# clang's driver links the math library into every C++ program; the
# program uses none of it and is to need the C library alone.
set(CMAKE_EXE_LINKER_FLAGS_INIT -Wl,--as-needed)

include(${CMAKE_CURRENT_LIST_DIR}/emulator.cmake)
