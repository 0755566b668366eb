# SPDX-License-Identifier: MIT
# The charmap listing at the machine's limits, run through the fixture
# binary: real process, descriptor and address-space limits, and a
# preloaded shim that makes the k-th call for a descriptor, a process or a
# worker fail. The shim cannot be mixed with the sanitizers' own
# interceptors, so its tests run in the uninstrumented builds only.
set(charmaps_limits_sources ${CMAKE_CURRENT_LIST_DIR}/limits_test.cpp
                            ${CMAKE_CURRENT_LIST_DIR}/ending_test.cpp)
if(NOT LOCALE_INSTRUMENTED)
  add_library(failing_calls MODULE ${CMAKE_CURRENT_LIST_DIR}/failing_calls.c)
  set_target_properties(failing_calls PROPERTIES PREFIX "")
  list(APPEND charmaps_limits_sources ${CMAKE_CURRENT_LIST_DIR}/failing_calls_test.cpp
       ${CMAKE_CURRENT_LIST_DIR}/unreadable_directory_test.cpp
       ${CMAKE_CURRENT_LIST_DIR}/single_processor_test.cpp
       ${CMAKE_CURRENT_LIST_DIR}/waiting_test.cpp
       ${CMAKE_CURRENT_LIST_DIR}/write_error_test.cpp)
endif()
add_executable(charmaps_limits_tests ${charmaps_limits_sources})
target_link_libraries(charmaps_limits_tests PRIVATE test_support test_main)
if(TARGET failing_calls)
  target_compile_definitions(charmaps_limits_tests PRIVATE
                             FAILING_CALLS_LIBRARY="$<TARGET_FILE:failing_calls>")
  add_dependencies(charmaps_limits_tests failing_calls)
endif()
# A shortage that passes only passes while the other user's children get
# the processors to end: beside the rest of the suite on a machine of two
# processors, the moments without one can grow longer than any wait fit for
# a listing. The test that makes one therefore runs alone.
set(passing_shortage_tests "charmap_limits.passing_shortage_*")
gtest_discover_tests(charmaps_limits_tests DISCOVERY_TIMEOUT 60
                     TEST_FILTER "-${passing_shortage_tests}"
                     PROPERTIES LABELS charmaps TIMEOUT ${locale_timeout_long}
                                ${locale_takes_one_processor})
gtest_discover_tests(charmaps_limits_tests DISCOVERY_TIMEOUT 60
                     TEST_FILTER "${passing_shortage_tests}"
                     PROPERTIES LABELS charmaps RUN_SERIAL TRUE
                                TIMEOUT ${locale_timeout_long} ${locale_takes_one_processor})
