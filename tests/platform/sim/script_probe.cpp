// A small program for the input-script tests: it reads characters through DOS and
// prints each in hexadecimal, one a line, until it reads 'q'.
#include "platform/pc.h"

int PROGRAM_ENTRY(int ARGC, char **ARGV) {
    (void)ARGC;
    (void)ARGV;
    DOS_PUTS("probe started\n");
    for (;;) {
        UINT8 C = DOS_GETCH();
        if (C == 'q') break;
        char LINE[8];
        snprintf(LINE, sizeof LINE, "%02X\n", C);
        DOS_PUTS(LINE);
    }
    DOS_PUTS("probe done\n");
    return 0;
}
