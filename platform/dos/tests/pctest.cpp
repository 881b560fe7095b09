/* The smallest DOS test program: start-up, argument list, formatted output through
 * DOS, a file written and read back, the pause, and an exit status (3). */
#include "platform/pc.h"

static char LINE[120];

int PROGRAM_ENTRY(int ARGC, char **ARGV) {
    for (int I = 0; I < ARGC; I++) {
        snprintf(LINE, sizeof LINE, "arg %d [%s]\n", I, I == 0 ? "name" : ARGV[I]);
        DOS_PUTS(LINE);
    }
    snprintf(LINE, sizeof LINE, "fmt [%5d|%-5d|%05d|%x|%X|%04lx|%ld|%c|%-6s|%3s|%%]\n", 42, -7,
             -42, 0xBEEF, 0xbeef, 0x12345678L, -100000L, 'Z', "ab", "long");
    DOS_PUTS(LINE);
    INT16 H = DOS_CREATE("HELLO.TMP");
    DOS_WRITE(H, "data 123", 8);
    DOS_CLOSE(H);
    H = DOS_OPEN("HELLO.TMP", DOS_OPEN_READ);
    char BUF[16];
    INT16 N = DOS_READ(H, BUF, sizeof BUF - 1);
    DOS_CLOSE(H);
    BUF[N < 0 ? 0 : N] = 0;
    snprintf(LINE, sizeof LINE, "file %d [%s] missing %d\n", N, BUF, DOS_OPEN("NOSUCH.FIL", 0));
    DOS_PUTS(LINE);
    UINT16 T0 = PEEKW(0x40, 0x6C);
    PAUSE_MS(550);
    UINT16 T1 = PEEKW(0x40, 0x6C);
    snprintf(LINE, sizeof LINE, "ticks in 550 ms: %u\n", (UINT16)(T1 - T0));
    DOS_PUTS(LINE);
    return 3;
}
