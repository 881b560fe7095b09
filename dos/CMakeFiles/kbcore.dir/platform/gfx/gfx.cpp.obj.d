CMakeFiles/kbcore.dir/platform/gfx/gfx.cpp.obj: \
 /work/wt/i17-help/platform/gfx/gfx.cpp \
 /work/wt/i17-help/platform/gfx/gfx.h /work/wt/i17-help/platform/pc.h \
 /work/wt/i17-help/platform/clib.h \
 /usr/lib/gcc/x86_64-linux-gnu/12/include/stdarg.h \
 /usr/lib/gcc/x86_64-linux-gnu/12/include/stddef.h \
 /work/wt/i17-help/platform/dos/isr.h \
 /work/wt/i17-help/platform/gfx/adapters.h \
 /work/wt/i17-help/platform/gfx/gfx_adapter.h
