# SPDX-License-Identifier: MIT
# How the build takes the flags that a distribution's packaging gives it.
# Each check configures and builds scratch trees of its own with the build
# machine's compilers, so what it proves is the same from every build of
# the suite: it runs from the native, uninstrumented ones, and not again
# under every emulator and sanitizer.
if(CMAKE_CROSSCOMPILING OR LOCALE_INSTRUMENTED)
  return()
endif()
add_test(NAME packaging.packager_flags_come_before_the_hardening
         COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/packager_flags.sh ${CMAKE_COMMAND}
                 ${PROJECT_SOURCE_DIR})
add_test(NAME packaging.renamed_build_without_tests_installs_under_its_name
         COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/renamed_install.sh ${CMAKE_COMMAND}
                 ${PROJECT_SOURCE_DIR})
# The cross build compares its completions with what this build's own
# generators write for its name.
add_test(NAME packaging.cross_build_runs_nothing_of_the_target
         COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/cross_build.sh ${CMAKE_COMMAND}
                 ${PROJECT_SOURCE_DIR} $<TARGET_FILE:list_names> $<TARGET_FILE:locale>)
# The cross presets configure without qemu when their tests are left out.
add_test(NAME packaging.cross_presets_without_tests_need_no_emulator
         COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/cross_presets_without_emulator.sh
                 ${CMAKE_COMMAND} ${PROJECT_SOURCE_DIR})
# Without the cross compiler, the target's libraries or strace the
# scripts say so and skip, except in CI.
set_tests_properties(packaging.cross_build_runs_nothing_of_the_target
                     packaging.cross_presets_without_tests_need_no_emulator PROPERTIES
                     SKIP_RETURN_CODE 77)
set_tests_properties(packaging.packager_flags_come_before_the_hardening
                     packaging.renamed_build_without_tests_installs_under_its_name
                     packaging.cross_build_runs_nothing_of_the_target
                     packaging.cross_presets_without_tests_need_no_emulator
                     PROPERTIES LABELS packaging TIMEOUT ${locale_timeout_long}
                                ${locale_takes_two_processors})
