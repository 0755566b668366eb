# SPDX-License-Identifier: MIT
# Charmaps and archives larger than a 32-bit offset, made sparse in each
# test's own directory and read through the fixture binary.
add_executable(large_files_tests ${CMAKE_CURRENT_LIST_DIR}/large_files_test.cpp)
target_link_libraries(large_files_tests PRIVATE test_support test_main)
gtest_discover_tests(large_files_tests DISCOVERY_TIMEOUT 60
                     PROPERTIES LABELS large_files TIMEOUT ${locale_timeout_short}
                                ${locale_takes_one_processor})
