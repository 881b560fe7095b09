/* Start-up: from DOS's entry to PROGRAM_ENTRY and back to DOS.
 *
 * DOS enters with DS = ES = the PSP. For the .EXE, DOS has already set SS:SP from the
 * header to our data segment; for a .COM, SS = CS = DS. Either way SS is the data
 * segment, so the start-up code takes DS and ES from it, sets the 32-bit stack
 * pointer (its high word must be 0: the compiled code addresses through ESP), keeps
 * the data segment in the code segment for the interrupt stubs, clears the BSS and
 * builds the argument list from the PSP's command tail. */
#include "platform/dos/dosint.h"

extern int PROGRAM_ENTRY(int ARGC, char **ARGV);

asm(".pushsection .text.start,\"ax\",@progbits\n"
    ".globl _start\n"
    "_start:\n"
    "  cli\n"
    "  movw %ss, %ax\n"
    "  movw %ax, %ds\n"
    "  movl $__stack_top, %esp\n"
    "  sti\n"
    "  movw %es, %bx\n"           /* the PSP, kept until the BSS is clear */
    "  movw %ax, %es\n"
    "  movw %ax, %cs:DOS_DATASEG\n"
    "  movw $__bss_start, %di\n"
    "  movw $__bss_end, %cx\n"
    "  subw %di, %cx\n"
    "  xorw %ax, %ax\n"
    "  cld\n"
    "  rep stosb\n"
    "  movw %bx, DOS_PSPSEG\n"
    "  calll DOS_START\n"
    ".globl DOS_DATASEG\n"
    "DOS_DATASEG: .word 0\n"
    ".popsection\n");

extern "C" {
UINT16 DOS_PSPSEG;
void DOS_START(void) __attribute__((noreturn, used));
}

/* The program's name (argument 0) and the command tail, split at blanks and tabs. */
static char ARG_BUFFER[DOS_PATH_MAX + 1 + 128];
static char *ARG_LIST[2 + 64];

/* DOS 3 and later put the program's full name after the environment's strings
 * (which end with an empty string) and a word count. */
static UINT16 PROGRAM_NAME(char *D, UINT16 ROOM) {
    UINT16 ENV = PEEKW(DOS_PSPSEG, 0x2C);
    UINT16 OFF = 0;
    while (OFF < 0x7FF0 && (PEEKB(ENV, OFF) || PEEKB(ENV, OFF + 1))) OFF++;
    OFF += 4; /* the two zeros and the count */
    UINT16 N = 0;
    if (ENV && OFF < 0x7FF0) {
        for (; N < ROOM; N++) {
            D[N] = (char)PEEKB(ENV, OFF + N);
            if (!D[N]) break;
        }
    }
    D[N < ROOM ? N : ROOM] = 0;
    return N;
}

static int BUILD_ARGS(void) {
    char *P = ARG_BUFFER;
    int ARGC = 0;
    UINT16 N = PROGRAM_NAME(P, DOS_PATH_MAX);
    ARG_LIST[ARGC++] = P;
    P += N + 1;
    UINT8 LEN = PEEKB(DOS_PSPSEG, 0x80);
    if (LEN > 127) LEN = 127;
    UINT8 I = 0;
    while (I < LEN) {
        char C = (char)PEEKB(DOS_PSPSEG, 0x81 + I);
        if (C == '\r') break;
        if (C == ' ' || C == '\t') {
            I++;
            continue;
        }
        ARG_LIST[ARGC++] = P;
        while (I < LEN) {
            C = (char)PEEKB(DOS_PSPSEG, 0x81 + I);
            if (C == '\r' || C == ' ' || C == '\t') break;
            *P++ = C;
            I++;
        }
        *P++ = 0;
    }
    ARG_LIST[ARGC] = 0;
    return ARGC;
}

/* DOS's Ctrl-C (and Ctrl-Break) handler, vector 0x23, would end the program at the
 * next console call after the key, even while vectors 9 and 0x17 point into it.
 * Ctrl-C is a key like any other here; DOS puts the old vector back at the exit. */
DEFINE_ISR(DOS_BREAK) {}

void DOS_START(void) {
    DISABLE();
    SETVECT(0x23, ISR_VECTOR(DOS_BREAK));
    ENABLE();
    int ARGC = BUILD_ARGS();
    DOS_EXIT((UINT8)PROGRAM_ENTRY(ARGC, ARG_LIST));
}
