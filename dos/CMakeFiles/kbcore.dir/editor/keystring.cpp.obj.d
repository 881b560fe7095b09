CMakeFiles/kbcore.dir/editor/keystring.cpp.obj: \
 /work/wt/i17-help/editor/keystring.cpp \
 /work/wt/i17-help/editor/keystring.h /work/wt/i17-help/platform/clib.h \
 /usr/lib/gcc/x86_64-linux-gnu/12/include/stdarg.h \
 /usr/lib/gcc/x86_64-linux-gnu/12/include/stddef.h \
 /work/wt/i17-help/capture/capture.h /work/wt/i17-help/capture/captured.h \
 /work/wt/i17-help/capture/codetables.h \
 /work/wt/i17-help/capture/kybisr.h /work/wt/i17-help/platform/pc.h \
 /work/wt/i17-help/platform/dos/isr.h /work/wt/i17-help/editor/input.h \
 /work/wt/i17-help/model/layout.h /work/wt/i17-help/model/config.h \
 /work/wt/i17-help/platform/gfx/gfx.h /work/wt/i17-help/screen/draw.h
