# SPDX-License-Identifier: MIT
# How the build takes the flags that a distribution's packaging gives it.
add_test(NAME packaging.packager_flags_come_before_the_hardening
         COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/packager_flags.sh ${CMAKE_COMMAND}
                 ${PROJECT_SOURCE_DIR})
add_test(NAME packaging.renamed_build_without_tests_installs_under_its_name
         COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/renamed_install.sh ${CMAKE_COMMAND}
                 ${PROJECT_SOURCE_DIR})
set_tests_properties(packaging.packager_flags_come_before_the_hardening
                     packaging.renamed_build_without_tests_installs_under_its_name
                     PROPERTIES LABELS packaging TIMEOUT ${locale_timeout_long})
