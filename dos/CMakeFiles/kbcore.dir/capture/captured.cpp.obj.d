CMakeFiles/kbcore.dir/capture/captured.cpp.obj: \
 /work/wt/i17-help/capture/captured.cpp \
 /work/wt/i17-help/capture/captured.h /work/wt/i17-help/platform/clib.h \
 /usr/lib/gcc/x86_64-linux-gnu/12/include/stdarg.h \
 /usr/lib/gcc/x86_64-linux-gnu/12/include/stddef.h
