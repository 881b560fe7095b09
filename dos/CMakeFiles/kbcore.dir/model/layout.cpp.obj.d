CMakeFiles/kbcore.dir/model/layout.cpp.obj: \
 /work/wt/i17-help/model/layout.cpp /work/wt/i17-help/model/layout.h \
 /work/wt/i17-help/model/config.h /work/wt/i17-help/platform/clib.h \
 /usr/lib/gcc/x86_64-linux-gnu/12/include/stdarg.h \
 /usr/lib/gcc/x86_64-linux-gnu/12/include/stddef.h \
 /work/wt/i17-help/model/history.h
