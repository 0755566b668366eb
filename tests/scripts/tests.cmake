# SPDX-License-Identifier: MIT
# The set-up and CI scripts of scripts/, run against stubs of what they
# would change on the machine (the package manager, mmdebstrap), so that
# what they report and what they remove is checked without setting
# anything up. They run from the native, uninstrumented builds only, like
# the packaging checks.
if(CMAKE_CROSSCOMPILING OR LOCALE_INSTRUMENTED)
  return()
endif()
add_test(NAME scripts.install_deps_reports_what_it_could_not_set_up
         COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/install_deps_statuses.sh ${PROJECT_SOURCE_DIR})
add_test(NAME scripts.fresh_debian_keeps_only_a_root_of_its_own
         COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/keep_root.sh ${PROJECT_SOURCE_DIR})
# As another user than root, the fresh root's check cannot run.
set_tests_properties(scripts.fresh_debian_keeps_only_a_root_of_its_own PROPERTIES
                     SKIP_RETURN_CODE 77)
set_tests_properties(scripts.install_deps_reports_what_it_could_not_set_up
                     scripts.fresh_debian_keeps_only_a_root_of_its_own
                     PROPERTIES LABELS scripts TIMEOUT ${locale_timeout_short}
                                ${locale_takes_one_processor})
