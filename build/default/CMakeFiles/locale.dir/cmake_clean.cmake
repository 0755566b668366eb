file(REMOVE_RECURSE
  "CMakeFiles/locale.dir/src/front/main.cpp.o"
  "CMakeFiles/locale.dir/src/front/main.cpp.o.d"
  "CMakeFiles/locale.dir/src/support/data_paths.cpp.o"
  "CMakeFiles/locale.dir/src/support/data_paths.cpp.o.d"
  "locale"
  "locale.pdb"
)

# Per-language clean rules from dependency scanning.
foreach(lang CXX)
  include(CMakeFiles/locale.dir/cmake_clean_${lang}.cmake OPTIONAL)
endforeach()
