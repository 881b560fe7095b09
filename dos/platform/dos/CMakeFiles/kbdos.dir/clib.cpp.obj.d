platform/dos/CMakeFiles/kbdos.dir/clib.cpp.obj: \
 /work/wt/i17-help/platform/dos/clib.cpp \
 /work/wt/i17-help/platform/clib.h \
 /usr/lib/gcc/x86_64-linux-gnu/12/include/stdarg.h \
 /usr/lib/gcc/x86_64-linux-gnu/12/include/stddef.h
