# SPDX-License-Identifier: MIT
# The seed corpora of the fuzz targets are made by the same fixture writers
# the tests use: `build/default/tests/make_fuzz_corpus fuzz/corpus`
# rewrites them.
add_executable(make_fuzz_corpus ${CMAKE_CURRENT_LIST_DIR}/make_corpus.cpp)
target_link_libraries(make_fuzz_corpus PRIVATE test_support)
