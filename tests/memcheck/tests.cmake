# SPDX-License-Identifier: MIT
# Every mode under valgrind's memcheck, on fixture trees. Instrumented
# builds bring allocators of their own, so this runs in the ordinary build.
if(NOT LOCALE_INSTRUMENTED)
  find_program(VALGRIND valgrind)
  if(VALGRIND)
    add_executable(memcheck_tests ${CMAKE_CURRENT_LIST_DIR}/memcheck_test.cpp)
    target_link_libraries(memcheck_tests PRIVATE test_support test_main)
    target_compile_definitions(memcheck_tests PRIVATE VALGRIND_PROGRAM="${VALGRIND}")
    gtest_discover_tests(memcheck_tests DISCOVERY_TIMEOUT 60
                         PROPERTIES LABELS memcheck TIMEOUT ${locale_timeout_long}
                                    ${locale_takes_two_processors})
  endif()
endif()
