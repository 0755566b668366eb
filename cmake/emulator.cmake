# SPDX-License-Identifier: MIT
# The emulator that runs a cross build's test programs, shared by the
# toolchain files of the emulated targets; the including file sets
# locale_qemu_name (the emulator's program name) and
# locale_target_processor.
#
# Test programs and their discovery run the target's binaries through this
# emulator when ctest runs them; the binaries that the tests start
# themselves reach it through the kernel's binfmt_misc registration
# (scripts/register-binfmt.sh). The variable tells the tests that they run
# emulated, so that they skip what the emulator cannot do
# (tests/support/emulation_limits.cpp).
#
# The build itself runs nothing of the target's and needs no emulator: a
# build without the tests (BUILD_TESTING=OFF) configures where there is
# none. The emulator is looked for on PATH alone, as a user would find it.

# The project's own checks are compiled in scratch projects that read this
# file again; they run nothing, and need no emulator.
get_property(locale_in_try_compile GLOBAL PROPERTY IN_TRY_COMPILE)
if(NOT locale_in_try_compile)
  find_program(LOCALE_QEMU NAMES ${locale_qemu_name} qemu-${locale_target_processor}
               NO_CACHE NO_CMAKE_SYSTEM_PATH)
  if(LOCALE_QEMU)
    set(CMAKE_CROSSCOMPILING_EMULATOR env LOCALE_TEST_EMULATOR=${LOCALE_QEMU} ${LOCALE_QEMU})
  else()
    # The switch as the project reads it (CMakeLists.txt), earlier name
    # included.
    set(locale_tests_wanted ON)
    if(DEFINED LOCALE_BUILD_TESTS)
      set(locale_tests_wanted "${LOCALE_BUILD_TESTS}")
    elseif(DEFINED BUILD_TESTING)
      set(locale_tests_wanted "${BUILD_TESTING}")
    endif()
  endif()
  if(NOT LOCALE_QEMU AND locale_tests_wanted)
    message(FATAL_ERROR "The tests of this build run under ${locale_qemu_name}, which is not "
                        "on PATH: install qemu-user-static (scripts/install-deps.sh --all "
                        "does), or configure with -DBUILD_TESTING=OFF to build without them")
  endif()
endif()
