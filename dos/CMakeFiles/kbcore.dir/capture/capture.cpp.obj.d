CMakeFiles/kbcore.dir/capture/capture.cpp.obj: \
 /work/wt/i17-help/capture/capture.cpp \
 /work/wt/i17-help/capture/capture.h /work/wt/i17-help/capture/captured.h \
 /work/wt/i17-help/platform/clib.h \
 /usr/lib/gcc/x86_64-linux-gnu/12/include/stdarg.h \
 /usr/lib/gcc/x86_64-linux-gnu/12/include/stddef.h \
 /work/wt/i17-help/capture/codetables.h \
 /work/wt/i17-help/capture/kybisr.h /work/wt/i17-help/platform/pc.h \
 /work/wt/i17-help/platform/dos/isr.h /work/wt/i17-help/link/kbdcmds.h \
 /work/wt/i17-help/link/kbdlink.h /work/wt/i17-help/model/config.h \
 /work/wt/i17-help/platform/gfx/gfx.h /work/wt/i17-help/screen/draw.h \
 /work/wt/i17-help/screen/geometry.h
