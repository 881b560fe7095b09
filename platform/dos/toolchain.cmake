# The DOS target: the system's g++ in 16-bit mode and GNU ld, no C library.
#   cmake -S . -B build-dos -DKB_TARGET=DOS -DCMAKE_TOOLCHAIN_FILE=platform/dos/toolchain.cmake
# The code needs a 386 or later: gcc's 16-bit mode keeps 32-bit registers and operands.
set(CMAKE_SYSTEM_NAME Generic)
set(CMAKE_SYSTEM_PROCESSOR i386)
set(CMAKE_C_COMPILER gcc)
set(CMAKE_CXX_COMPILER g++)
# The compilers cannot link a program without our start-up code and linker script.
set(CMAKE_TRY_COMPILE_TARGET_TYPE STATIC_LIBRARY)

execute_process(COMMAND g++ -m16 -print-file-name=include
                OUTPUT_VARIABLE KB_DOS_GCC_INCLUDE OUTPUT_STRIP_TRAILING_WHITESPACE)
# -nostdinc with the compiler's own freestanding headers (stdarg.h, stddef.h) only:
# anything of the host's C library fails to compile. For size (the code segment is
# the tight one): sections per function and object for the linker to drop, a 4-byte
# stack alignment (no padding code), the first three arguments in registers (every
# object of a program is compiled alike, the C subset included; the assembly stubs
# call only functions without arguments), no frame pointer (nothing walks the stack;
# the inline assembly saves EBP itself and takes no stack operands). Measured on the
# 128-key program when the editor first linked: 46512 bytes of code without the
# stack alignment and register arguments, 42320 with them; later 44016 with the frame
# pointer and 41552 without it.
set(KB_DOS_FLAGS "-m16 -march=i386 -Os -ffreestanding -fno-exceptions -fno-rtti -fno-threadsafe-statics -fno-pic -fno-asynchronous-unwind-tables -nostdlib -nostdinc -isystem ${KB_DOS_GCC_INCLUDE} -fno-stack-protector -ffunction-sections -fdata-sections -mpreferred-stack-boundary=2 -mregparm=3 -fomit-frame-pointer -DKB_DOS")
set(CMAKE_C_FLAGS_INIT "${KB_DOS_FLAGS}")
set(CMAKE_CXX_FLAGS_INIT "${KB_DOS_FLAGS}")
# A program is linked by GNU ld in two steps: a relocatable link that drops every
# section no one reaches from _start (ld cannot collect garbage when it writes a flat
# binary), then the final link with the memory model's script, which writes the DOS
# file itself and a map (platform/dos/sizes.sh reads the sizes from it).
set(CMAKE_LINKER ld)
set(CMAKE_CXX_LINK_EXECUTABLE
    "<CMAKE_LINKER> -m elf_i386 -r --gc-sections -e _start <OBJECTS> --start-group <LINK_LIBRARIES> --end-group -o <TARGET>.o"
    "<CMAKE_LINKER> -m elf_i386 --no-check-sections <LINK_FLAGS> -Map=<TARGET>.map <TARGET>.o -o <TARGET>")
