CMakeFiles/locale.dir/src/support/data_paths.cpp.o: \
 /work/main/src/support/data_paths.cpp /usr/include/stdc-predef.h \
 /work/main/src/support/data_paths.h \
 /work/main/build/default/generated/build_config.h
