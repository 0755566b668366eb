# SPDX-License-Identifier: MIT
# Installation, manual page and shell completions, checked by shell scripts
# against this build tree. They need groff, man-db, mandoc, bash-completion,
# fish and perl.

set(install_test_dir ${CMAKE_CURRENT_LIST_DIR})

# The licence the install must hold, or none when it is left out.
if(LOCALE_INSTALL_LICENSE)
  set(installed_license ${PROJECT_SOURCE_DIR}/LICENSE)
else()
  set(installed_license none)
endif()
add_test(NAME install.installed_tree_matches_the_build
         COMMAND bash ${install_test_dir}/installed_tree.sh ${CMAKE_COMMAND}
                 ${PROJECT_BINARY_DIR} ${LOCALE_INSTALL_NAME} ${CMAKE_INSTALL_BINDIR}
                 ${CMAKE_INSTALL_MANDIR} ${CMAKE_INSTALL_DATADIR} ${CMAKE_INSTALL_DOCDIR}
                 ${installed_license})
# It rewrites the build tree's install manifest, which the test reads back.
set_tests_properties(install.installed_tree_matches_the_build PROPERTIES
                     RESOURCE_LOCK install_manifest)

add_test(NAME install.manual_page_documents_the_program
         COMMAND bash ${install_test_dir}/manual_page.sh
                 ${LOCALE_MANUAL_PAGE} ${LOCALE_INSTALL_NAME} $<TARGET_FILE:locale>
                 ${LOCALE_LOCALE_DIR} ${LOCALE_ARCHIVE_PATH}
                 ${LOCALE_ALIAS_PATH_LIST} ${LOCALE_CHARMAP_DIR}
                 ${PROJECT_SOURCE_DIR}/src)

# The manual page test reads the diagnostics from the sources with this
# lister; here it meets every form of message on sources of its own.
add_test(NAME install.diagnostics_lister_finds_every_message
         COMMAND bash ${install_test_dir}/diagnostics_list.sh)

add_test(NAME install.manual_page_names_configured_paths
         COMMAND bash ${install_test_dir}/configured_paths.sh ${CMAKE_COMMAND}
                 ${PROJECT_SOURCE_DIR} $<TARGET_FILE:locale>)

add_test(NAME install.completion_offers_what_the_program_accepts
         COMMAND bash ${install_test_dir}/completion.sh
                 ${LOCALE_COMPLETION_SCRIPT} ${LOCALE_INSTALL_NAME} $<TARGET_FILE:locale>)

add_test(NAME install.fish_completion_offers_what_the_program_accepts
         COMMAND bash ${install_test_dir}/fish_completion.sh
                 ${LOCALE_FISH_COMPLETION_SCRIPT} ${LOCALE_INSTALL_NAME} $<TARGET_FILE:locale>)
# Without fish the script says so and skips, except in CI.
set_tests_properties(install.fish_completion_offers_what_the_program_accepts PROPERTIES
                     SKIP_RETURN_CODE 77)

set_tests_properties(install.installed_tree_matches_the_build
                     install.manual_page_documents_the_program
                     install.manual_page_names_configured_paths
                     install.diagnostics_lister_finds_every_message
                     install.completion_offers_what_the_program_accepts
                     install.fish_completion_offers_what_the_program_accepts
                     PROPERTIES LABELS install TIMEOUT ${locale_timeout_short}
                                ${locale_takes_one_processor})
