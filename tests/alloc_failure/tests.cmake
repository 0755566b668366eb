# SPDX-License-Identifier: MIT
# Allocation-failure sweeps: the program is run once per heap allocation it
# makes, with that allocation failing. A preloaded allocator cannot be mixed
# with the sanitizers' own, so the sweep runs in the ordinary build only.
if(NOT LOCALE_INSTRUMENTED)
  add_library(failing_malloc MODULE ${CMAKE_CURRENT_LIST_DIR}/failing_malloc.c)
  set_target_properties(failing_malloc PROPERTIES PREFIX "")
  add_executable(alloc_failure_tests ${CMAKE_CURRENT_LIST_DIR}/sweep_test.cpp)
  target_link_libraries(alloc_failure_tests PRIVATE test_support test_main)
  target_compile_definitions(alloc_failure_tests PRIVATE
                             FAILING_MALLOC_LIBRARY="$<TARGET_FILE:failing_malloc>")
  add_dependencies(alloc_failure_tests failing_malloc)
  gtest_discover_tests(alloc_failure_tests DISCOVERY_TIMEOUT 60
                       PROPERTIES LABELS alloc_failure TIMEOUT ${locale_timeout_long}
                                  ${locale_takes_one_processor})
endif()
