# SPDX-License-Identifier: MIT
# The locale listing with its file calls failing or refused, through the
# preloaded shim of the charmap limit tests, and under real address-space
# and descriptor limits.
# Neither can be mixed with the sanitizers' own interceptors and shadow
# memory, so these tests run in the uninstrumented builds only.
if(NOT LOCALE_INSTRUMENTED)
  add_executable(locales_limits_tests ${CMAKE_CURRENT_LIST_DIR}/cut_files_test.cpp
                                     ${CMAKE_CURRENT_LIST_DIR}/listing_failures_test.cpp
                                     ${CMAKE_CURRENT_LIST_DIR}/refused_descriptors_test.cpp)
  target_link_libraries(locales_limits_tests PRIVATE test_support test_main)
  target_compile_definitions(locales_limits_tests PRIVATE
                             FAILING_CALLS_LIBRARY="$<TARGET_FILE:failing_calls>")
  add_dependencies(locales_limits_tests failing_calls)
  gtest_discover_tests(locales_limits_tests DISCOVERY_TIMEOUT 60
                       PROPERTIES LABELS locales TIMEOUT ${locale_timeout_long}
                                  ${locale_takes_one_processor})
endif()
