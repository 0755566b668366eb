
# Consider dependencies only in project.
set(CMAKE_DEPENDS_IN_PROJECT_ONLY OFF)

# The set of languages for which implicit dependencies are needed:
set(CMAKE_DEPENDS_LANGUAGES
  )

# The set of dependency files which are needed:
set(CMAKE_DEPENDS_DEPENDENCY_FILES
  "/work/main/src/front/main.cpp" "CMakeFiles/locale.dir/src/front/main.cpp.o" "gcc" "CMakeFiles/locale.dir/src/front/main.cpp.o.d"
  "/work/main/src/support/data_paths.cpp" "CMakeFiles/locale.dir/src/support/data_paths.cpp.o" "gcc" "CMakeFiles/locale.dir/src/support/data_paths.cpp.o.d"
  )

# Targets to which this target links.
set(CMAKE_TARGET_LINKED_INFO_FILES
  "/work/main/build/default/CMakeFiles/locale_core.dir/DependInfo.cmake"
  )

# Fortran module output directory.
set(CMAKE_Fortran_TARGET_MODULE_DIR "")
