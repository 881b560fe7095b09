platform/dos/tests/CMakeFiles/GFXTEST.dir/__/__/__/tests/dos/gfxtest.cpp.obj: \
 /work/wt/i17-help/tests/dos/gfxtest.cpp \
 /work/wt/i17-help/platform/gfx/gfx.h /work/wt/i17-help/platform/pc.h \
 /work/wt/i17-help/platform/clib.h \
 /usr/lib/gcc/x86_64-linux-gnu/12/include/stdarg.h \
 /usr/lib/gcc/x86_64-linux-gnu/12/include/stddef.h \
 /work/wt/i17-help/platform/dos/isr.h
