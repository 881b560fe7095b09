platform/dos/CMakeFiles/kbdos.dir/start.cpp.obj: \
 /work/wt/i17-help/platform/dos/start.cpp \
 /work/wt/i17-help/platform/dos/dosint.h /work/wt/i17-help/platform/pc.h \
 /work/wt/i17-help/platform/clib.h \
 /usr/lib/gcc/x86_64-linux-gnu/12/include/stdarg.h \
 /usr/lib/gcc/x86_64-linux-gnu/12/include/stddef.h \
 /work/wt/i17-help/platform/dos/isr.h
