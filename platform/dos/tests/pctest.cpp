/* PCTEST: the DOS platform on its own, run in DOSBox by tests/dos/dosbox-test.sh.
 *
 *   PCTEST [ARG...]   every check; one line per check ("ok NAME" or "FAIL NAME: ..."),
 *                     the arguments as the start-up code split them, and a last line
 *                     "pctest: N checks, M failed". The exit status is M (at most 99).
 *   PCTEST KBD        sends a fixed list of bytes to the keyboard, one line each with
 *                     its answer, for a look at what the emulator logs.
 *   PCTEST FONT       writes the video BIOS's 8 x 8 font (characters 0-127 from
 *                     function 1130h with BH = 3, 128-255 with BH = 4) to FONT8X8.BIN,
 *                     2048 bytes, so that the simulated PC can draw with the same one.
 */
#include "platform/dos/dosint.h"
#include "platform/pc.h"

static char LINE[160];
static int CHECKS, FAILED;

static void SAY(const char *FMT, ...) {
    va_list AP;
    va_start(AP, FMT);
    vsnprintf(LINE, sizeof LINE, FMT, AP);
    va_end(AP);
    DOS_PUTS(LINE);
}

/* One check: "ok NAME", or "FAIL NAME: " and the detail. */
static void CHECK(const char *NAME, int GOOD, const char *FMT = "", ...) {
    CHECKS++;
    if (GOOD) {
        SAY("ok %s\n", NAME);
        return;
    }
    FAILED++;
    char DETAIL[100];
    va_list AP;
    va_start(AP, FMT);
    vsnprintf(DETAIL, sizeof DETAIL, FMT, AP);
    va_end(AP);
    SAY("FAIL %s: %s\n", NAME, DETAIL);
}

static UINT16 READ_SS(void) {
    UINT16 V;
    asm volatile("movw %%ss, %w0" : "=r"(V));
    return V;
}

static UINT16 READ_DS(void) {
    UINT16 V;
    asm volatile("movw %%ds, %w0" : "=r"(V));
    return V;
}

static UINT16 READ_ES(void) {
    UINT16 V;
    asm volatile("movw %%es, %w0" : "=r"(V));
    return V;
}

static UINT32 READ_ESP(void) {
    UINT32 V;
    asm volatile("movl %%esp, %0" : "=r"(V));
    return V;
}

static UINT32 READ_EFLAGS(void) {
    UINT32 V;
    asm volatile("pushfl\n\tpopl %0" : "=r"(V));
    return V;
}

#define EFLAGS_DF 0x400

/* ---- software interrupt through a stub ------------------------------------ */

#define TEST_VECTOR 0x60 /* a vector for user programs */

extern "C" UINT8 DOS_ISR_STACK_BOTTOM[], DOS_ISR_STACK_TOP[];

/* What the handler saw, per nesting depth. */
static volatile int SOFT_CALLS, SOFT_DEPTH, SOFT_NEST;
static volatile UINT16 SEEN_SS[2], SEEN_DS[2], SEEN_ES[2];
static volatile UINT32 SEEN_ESP[2], SEEN_FLAGS[2];

DEFINE_ISR(PCTEST_SOFT) {
    int D = SOFT_DEPTH++;
    SOFT_CALLS++;
    if (D < 2) {
        SEEN_SS[D] = READ_SS();
        SEEN_DS[D] = READ_DS();
        SEEN_ES[D] = READ_ES();
        SEEN_ESP[D] = READ_ESP();
        SEEN_FLAGS[D] = READ_EFLAGS();
    }
    if (SOFT_NEST) {
        SOFT_NEST = 0;
        asm volatile("int %0" : : "i"(TEST_VECTOR) : "memory");
    }
    SOFT_DEPTH--;
}

static void SOFT_RESET(int NEST) {
    SOFT_CALLS = 0;
    SOFT_DEPTH = 0;
    SOFT_NEST = NEST;
    for (int I = 0; I < 2; I++) SEEN_SS[I] = SEEN_DS[I] = SEEN_ES[I] = 0, SEEN_ESP[I] = 0;
}

static int ON_ISR_STACK(UINT32 ESP) {
    return ESP > (UINT32)DOS_ISR_STACK_BOTTOM && ESP <= (UINT32)DOS_ISR_STACK_TOP;
}

static void TEST_SOFT_INTERRUPTS(void) {
    FARPTR OLD = GETVECT(TEST_VECTOR);
    DISABLE();
    SETVECT(TEST_VECTOR, ISR_VECTOR(PCTEST_SOFT));
    ENABLE();
    CHECK("vector written", GETVECT(TEST_VECTOR) == ISR_VECTOR(PCTEST_SOFT), "%lx",
          (unsigned long)GETVECT(TEST_VECTOR));

    /* From our own stack, with ES elsewhere and the direction flag set: the handler
     * finds DS = ES = SS = ours and DF clear, stays on our stack, and every register
     * comes back. */
    SOFT_RESET(1);
    UINT16 DS = READ_DS();
    UINT32 A = 0x11112222, B = 0x33334444, C = 0x55556666, D = 0x77778888, S = 0x9999AAAA,
           DI = 0xBBBBCCCC;
    /* Static: the asm pushes ES first, so a stack operand's place would move. */
    static UINT16 ES_AFTER;
    UINT32 MAIN_ESP = READ_ESP();
    asm volatile("pushw %%es\n\t"
                 "pushw $0x40\n\t"
                 "popw %%es\n\t"
                 "std\n\t"
                 "int %[v]\n\t"
                 "cld\n\t"
                 "pushw %%es\n\t"
                 "popw %[esafter]\n\t"
                 "popw %%es"
                 : "+a"(A), "+b"(B), "+c"(C), "+d"(D), "+S"(S), "+D"(DI), [esafter] "=m"(ES_AFTER)
                 : [v] "i"(TEST_VECTOR)
                 : "memory", "cc");
    CHECK("soft: handler and nested handler ran", SOFT_CALLS == 2, "%d calls", SOFT_CALLS);
    CHECK("soft: registers kept",
          A == 0x11112222 && B == 0x33334444 && C == 0x55556666 && D == 0x77778888 &&
              S == 0x9999AAAA && DI == 0xBBBBCCCC,
          "%lx %lx %lx %lx %lx %lx", A, B, C, D, S, DI);
    CHECK("soft: ES given back", ES_AFTER == 0x40, "%x", ES_AFTER);
    CHECK("soft: DS = ES = SS = data segment in the handler",
          SEEN_DS[0] == DS && SEEN_ES[0] == DS && SEEN_SS[0] == DS && SEEN_DS[1] == DS &&
              SEEN_ES[1] == DS,
          "ds %x es %x ss %x", SEEN_DS[0], SEEN_ES[0], SEEN_SS[0]);
    CHECK("soft: direction flag clear in the handler", !(SEEN_FLAGS[0] & EFLAGS_DF), "%lx",
          (unsigned long)SEEN_FLAGS[0]);
    CHECK("soft: stays on the program's stack",
          SEEN_ESP[0] < MAIN_ESP && SEEN_ESP[0] > MAIN_ESP - 512 && SEEN_ESP[1] < SEEN_ESP[0],
          "main %lx handler %lx nested %lx", MAIN_ESP, SEEN_ESP[0], SEEN_ESP[1]);

    /* From a foreign stack (as when DOS or the BIOS runs): the handler runs on the
     * stubs' own stack, a nested interrupt stays there, the foreign stack receives
     * only the interrupt frame and the saved registers, and SS:ESP come back whole,
     * the high word of ESP included. */
    UINT16 FOREIGN = (UINT16)(DS + 0x1000);
    for (UINT16 O = 0x0E00; O < 0x1000; O++) POKEB(FOREIGN, O, 0x5A);
    SOFT_RESET(1);
    UINT32 FOREIGN_ESP_AFTER;
    UINT16 FOREIGN_SS_AFTER;
    asm volatile("movw %%ss, %%bx\n\t"
                 "movl %%esp, %%ecx\n\t"
                 "cli\n\t"
                 "movw %w[seg], %%ss\n\t"
                 "movl $0xABCD1000, %%esp\n\t"
                 "sti\n\t"
                 "int %[v]\n\t"
                 "cli\n\t"
                 "movl %%esp, %%edx\n\t"
                 "movw %%ss, %%ax\n\t"
                 "movw %%bx, %%ss\n\t"
                 "movl %%ecx, %%esp\n\t"
                 "sti"
                 : "=d"(FOREIGN_ESP_AFTER), "=a"(FOREIGN_SS_AFTER)
                 : [seg] "S"(FOREIGN), [v] "i"(TEST_VECTOR)
                 : "ebx", "ecx", "memory", "cc");
    CHECK("foreign: handler and nested handler ran", SOFT_CALLS == 2, "%d calls", SOFT_CALLS);
    CHECK("foreign: SS = data segment in the handler", SEEN_SS[0] == DS && SEEN_SS[1] == DS,
          "%x %x", SEEN_SS[0], SEEN_SS[1]);
    CHECK("foreign: handler on the stubs' stack, nested below it",
          ON_ISR_STACK(SEEN_ESP[0]) && ON_ISR_STACK(SEEN_ESP[1]) && SEEN_ESP[1] < SEEN_ESP[0],
          "%lx %lx", SEEN_ESP[0], SEEN_ESP[1]);
    CHECK("foreign: SS:ESP given back", FOREIGN_SS_AFTER == FOREIGN && FOREIGN_ESP_AFTER == 0xABCD1000,
          "%x:%lx", FOREIGN_SS_AFTER, FOREIGN_ESP_AFTER);
    int TOUCHED = 0;
    for (UINT16 O = 0x0E00; O < 0x1000 - 42; O++) TOUCHED += PEEKB(FOREIGN, O) != 0x5A;
    CHECK("foreign: only the frame and the saved registers on the foreign stack", TOUCHED == 0,
          "%d bytes below the frame changed", TOUCHED);

    DISABLE();
    SETVECT(TEST_VECTOR, OLD);
    ENABLE();
}

/* ---- the keyboard interrupt ----------------------------------------------- */

static volatile UINT8 KBD_BYTE;
static volatile int KBD_CALLS;

DEFINE_ISR(PCTEST_KBD) {
    KBD_BYTE = INPORTB(0x60);
    KBD_CALLS++;
    OUTPORTB(0x20, 0x20);
}

static void WAIT_INPUT_EMPTY(void) {
    for (UINT16 W = 1; W && (INPORTB(0x64) & 2); W++) {
    }
}

static void TEST_KEYBOARD_INTERRUPT(void) {
    FARPTR OLD = GETVECT(9);
    KBD_CALLS = 0;
    KBD_BYTE = 0;
    DISABLE();
    SETVECT(9, ISR_VECTOR(PCTEST_KBD));
    ENABLE();
    WAIT_INPUT_EMPTY();
    OUTPORTB(0x60, 0xEC); /* no command of a PC keyboard: answered with 0xFA */
    for (int I = 0; I < 100 && !KBD_CALLS; I++) PAUSE_MS(1);
    DISABLE();
    SETVECT(9, OLD);
    ENABLE();
    CHECK("irq 1: vector 9 handler took the answer", KBD_CALLS == 1 && KBD_BYTE == 0xFA,
          "%d calls, byte %x", KBD_CALLS, KBD_BYTE);
}

/* ---- memory, BIOS and DOS ------------------------------------------------- */

static void TEST_MEMORY_AND_VIDEO(void) {
    POKEB(0xB800, 0, 'Q');
    POKEB(0xB800, 1, 0x1E);
    CHECK("text memory byte", PEEKB(0xB800, 0) == 'Q' && PEEKB(0xB800, 1) == 0x1E, "%x %x",
          PEEKB(0xB800, 0), PEEKB(0xB800, 1));
    POKEW(0xB800, 2, 0x4F52);
    CHECK("text memory word", PEEKW(0xB800, 2) == 0x4F52 && PEEKB(0xB800, 2) == 0x52, "%x",
          PEEKW(0xB800, 2));
    CHECK("BIOS data area: 80 columns", PEEKW(0x40, 0x4A) == 80, "%u", PEEKW(0x40, 0x4A));

    PCREGS R = {0x0012, 0, 0, 0, 0, 0};
    BIOS_VIDEO(&R);
    CHECK("video mode 12h", PEEKB(0x40, 0x49) == 0x12, "mode %x", PEEKB(0x40, 0x49));
    POKEB(0xA000, 100, 0xA5);
    POKEW(0xA000, 0xFFFE, 0x1234);
    CHECK("planar display memory",
          PEEKB(0xA000, 100) == 0xA5 && PEEKW(0xA000, 0xFFFE) == 0x1234, "%x %x",
          PEEKB(0xA000, 100), PEEKW(0xA000, 0xFFFE));

    /* The 8 x 8 font: characters 0-127 (BH = 3) and 128-255 (BH = 4). */
    static const UINT8 LETTER_A[8] = {0x30, 0x78, 0xCC, 0xCC, 0xFC, 0xCC, 0xCC, 0x00};
    static const UINT8 C_CEDILLA[8] = {0x78, 0xCC, 0xC0, 0xCC, 0x78, 0x18, 0x0C, 0x78};
    for (int HALF = 0; HALF < 2; HALF++) {
        PCREGS F = {0x1130, (UINT16)(HALF ? 0x0400 : 0x0300), 0, 0, 0, 0};
        BIOS_VIDEO(&F);
        const UINT8 *WANT = HALF ? C_CEDILLA : LETTER_A;
        UINT16 BASE = (UINT16)(F.BP + (HALF ? 0 : 'A' * 8));
        int SAME = 1;
        for (int I = 0; I < 8; I++) SAME &= PEEKB(F.ES, (UINT16)(BASE + I)) == WANT[I];
        CHECK(HALF ? "font 128-255 (BH=4)" : "font 0-127 (BH=3)", SAME && F.ES != 0,
              "at %x:%x %02x %02x %02x", F.ES, F.BP, PEEKB(F.ES, BASE), PEEKB(F.ES, BASE + 1),
              PEEKB(F.ES, BASE + 2));
    }
    CHECK("ES kept across the video call", READ_ES() == READ_DS(), "%x", READ_ES());
    PCREGS U = {0xFF00, 0, 0, 0, 0x1234, 0x5678}; /* no such function */
    BIOS_VIDEO(&U);
    CHECK("ES and BP go in to the video call", U.ES == 0x1234 && U.BP == 0x5678, "%x:%x", U.ES, U.BP);
    R.AX = 0x0003;
    BIOS_VIDEO(&R);
    CHECK("back to text mode", PEEKB(0x40, 0x49) == 3, "mode %x", PEEKB(0x40, 0x49));
    BIOS_SET_CURSOR(5, 7);
    CHECK("cursor position", PEEKW(0x40, 0x50) == 0x0507, "%x", PEEKW(0x40, 0x50));
    BIOS_CLEAR_TEXT();
    CHECK("text cleared, cursor home", PEEKB(0xB800, 0) == ' ' && PEEKW(0x40, 0x50) == 0, "%x %x",
          PEEKB(0xB800, 0), PEEKW(0x40, 0x50));
}

static void TEST_BIOS_KEYBOARD(void) {
    UINT16 W = 0;
    while (BIOS_KBD_PEEK(&W)) BIOS_KBD_READ();
    CHECK("keyboard buffer empty", !BIOS_KBD_PEEK(&W) && DOS_KBHIT() == 0, "");
    CHECK("store a keystroke", BIOS_KBD_STORE(0x1E61) == 0, "");
    W = 0;
    CHECK("keystroke waiting", BIOS_KBD_PEEK(&W) == 1 && W == 0x1E61, "%x", W);
    CHECK("extended read", BIOS_KBD_READ() == 0x1E61, "");
    BIOS_KBD_STORE(0x3062);
    CHECK("DOS sees the key", DOS_KBHIT() == -1, "");
    CHECK("DOS reads it without echo", DOS_GETCH() == 'b', "");
    /* Ctrl-C is a key like any other: DOS's break handler (vector 0x23) must not end
     * the program while it may have vectors of its own installed. */
    BIOS_KBD_STORE(0x2E03);
    CHECK("Ctrl-C seen as a key", DOS_KBHIT() == -1, "");
    CHECK("Ctrl-C read as a key", DOS_GETCH() == 3, "");
    asm volatile("int $0x23" ::: "memory"); /* DOS's own handler would end the program */
    CHECK("the break handler returns", 1, "");
    POKEB(0x40, 0x17, 0x43);
    POKEB(0x40, 0x18, 0x00);
    UINT16 SHIFT = BIOS_KBD_SHIFT();
    CHECK("extended shift status", (SHIFT & 0xFF) == 0x43, "%x", SHIFT);
    POKEB(0x40, 0x17, 0);
    UINT8 CODE = 0x1E;
    CHECK("keyboard intercept keeps the code", BIOS_KBD_INTERCEPT(&CODE) == 1 && CODE == 0x1E,
          "%x", CODE);
    BIOS_SYSREQ(0);
    BIOS_SYSREQ(1);
    BIOS_DEVICE_POST(0x9102);
    CHECK("SysRq and device post return", 1, "");
}

static void TEST_FILES(void) {
    DOS_DELETE("PCTEST.A");
    DOS_DELETE("PCTEST.B");
    INT16 H = DOS_CREATE("PCTEST.A");
    CHECK("create", H >= 0, "%d", H);
    CHECK("write", DOS_WRITE(H, "data 123", 8) == 8, "");
    CHECK("close", DOS_CLOSE(H) == 0, "");
    CHECK("close again fails", DOS_CLOSE(H) == -1, "");
    H = DOS_OPEN("PCTEST.A", DOS_OPEN_READWRITE);
    char BUF[16];
    INT16 N = DOS_READ(H, BUF, sizeof BUF - 1);
    BUF[N < 0 ? 0 : N] = 0;
    CHECK("read back", N == 8 && !strcmp(BUF, "data 123"), "%d [%s]", N, BUF);
    CHECK("read at the end", DOS_READ(H, BUF, 4) == 0, "");
    DOS_CLOSE(H);
    CHECK("open a missing file", DOS_OPEN("NOSUCH.FIL", DOS_OPEN_READ) == -1, "");
    CHECK("rename", DOS_RENAME("PCTEST.A", "PCTEST.B") == 0, "");
    CHECK("rename a missing file", DOS_RENAME("PCTEST.A", "PCTEST.C") == -1, "");
    H = DOS_CREATE("PCTEST.A");
    DOS_CLOSE(H);
    CHECK("rename onto an existing file", DOS_RENAME("PCTEST.A", "PCTEST.B") == -1, "");
    CHECK("delete", DOS_DELETE("PCTEST.A") == 0 && DOS_DELETE("PCTEST.B") == 0, "");
    CHECK("delete a missing file", DOS_DELETE("PCTEST.B") == -1, "");

    /* What the code file and the listing are saved with: a work file made new, its
     * size, the target's attributes, and whether two names are one file. (DOSBox's
     * drive C: keeps no read-only attribute: that one is tested on the host's DOS.) */
    H = DOS_CREATE_NEW("PCTEST.N");
    CHECK("create new", H >= 0, "%d", H);
    DOS_WRITE(H, "0123456789", 10);
    CHECK("seek to the end: the size", DOS_SEEK(H, 0, DOS_SEEK_END) == 10, "");
    CHECK("seek into the file", DOS_SEEK(H, 7, DOS_SEEK_SET) == 7 && DOS_READ(H, BUF, 5) == 3 && BUF[0] == '7', "");
    DOS_CLOSE(H);
    CHECK("create new over an existing name fails", DOS_CREATE_NEW("PCTEST.N") == -1, "");
    INTREGS DIR = {0x3900, 0, 0, (UINT32) "PCDIR", 0, 0};
    INTCALL<0x21>(&DIR);
    INT16 PLAIN = DOS_GETATTR("PCTEST.N"), FOLDER = DOS_GETATTR("PCDIR");
    CHECK("attributes of a plain file", PLAIN >= 0 && !(PLAIN & (DOS_ATTR_READONLY | DOS_ATTR_DIRECTORY | DOS_ATTR_DEVICE)),
          "%d", PLAIN);
    CHECK("attributes of a directory", FOLDER >= 0 && (FOLDER & DOS_ATTR_DIRECTORY), "%d", FOLDER);
    CHECK("attributes of a missing file", DOS_GETATTR("NOSUCH.FIL") == -1, "");
    CHECK("a directory is not opened", DOS_OPEN("PCDIR", DOS_OPEN_READ) == -1, "");
    CHECK("a device is not opened", DOS_OPEN("NUL", DOS_OPEN_READ) == -1 && DOS_OPEN("CON", DOS_OPEN_READ) == -1, "");
    CHECK("one file under other names",
          DOS_SAME_FILE("PCTEST.N", ".\\pctest.n") == 1 && DOS_SAME_FILE("PCTEST.N", "C:\\PCTEST.N") == 1 &&
              DOS_SAME_FILE("pctest.n", "PCDIR\\..\\PCTEST.N") == 1,
          "");
    CHECK("two files are not one", DOS_SAME_FILE("PCTEST.N", "PCTEST.B") == 0, "");

    /* A write in place: the end cut by a write of no bytes, committed to the disk;
     * DOS's names have no links to follow, and a new file stands in for an old one. */
    H = DOS_OPEN("PCTEST.N", DOS_OPEN_READWRITE);
    CHECK("a write of no bytes cuts the file",
          DOS_SEEK(H, 4, DOS_SEEK_SET) == 4 && DOS_WRITE(H, BUF, 0) == 0 && DOS_SEEK(H, 0, DOS_SEEK_END) == 4, "");
    CHECK("commit", DOS_WRITE(H, "45", 2) == 2 && DOS_COMMIT(H) == 0, "");
    DOS_CLOSE(H);
    H = DOS_OPEN("PCTEST.N", DOS_OPEN_READ);
    N = DOS_READ(H, BUF, sizeof BUF - 1);
    BUF[N < 0 ? 0 : N] = 0;
    CHECK("the committed file", N == 6 && !strcmp(BUF, "012345"), "%d [%s]", N, BUF);
    CHECK("commit a closed handle fails", DOS_CLOSE(H) == 0 && DOS_COMMIT(H) == -1, "");
    char REAL[16];
    CHECK("a name leads to itself", DOS_FOLLOW_LINK("PCDIR\\A.COD", REAL, sizeof REAL) == 0 && !strcmp(REAL, "PCDIR\\A.COD"),
          "[%s]", REAL);
    CHECK("a name too long for the room", DOS_FOLLOW_LINK("PCDIR\\A.COD", REAL, 5) == -1, "");
    H = DOS_CREATE_NEW("PCTEST.B");
    CHECK("a new file stands in for an old one", DOS_TAKE_OVER(H, "PCTEST.N") == 0, "");
    DOS_CLOSE(H);
    DOS_DELETE("PCTEST.B");
    DIR = {0x3A00, 0, 0, (UINT32) "PCDIR", 0, 0};
    INTCALL<0x21>(&DIR);
    DOS_DELETE("PCTEST.N");
}

static void TEST_PAUSE(void) {
    /* 18.2 ticks a second: 550 ms are 10 ticks, give or take one. */
    UINT16 T0 = PEEKW(0x40, 0x6C);
    while (PEEKW(0x40, 0x6C) == T0) {
    }
    T0 = PEEKW(0x40, 0x6C);
    PAUSE_MS(550);
    UINT16 TICKS = (UINT16)(PEEKW(0x40, 0x6C) - T0);
    CHECK("pause 550 ms", TICKS >= 9 && TICKS <= 11, "%u ticks", TICKS);
    T0 = PEEKW(0x40, 0x6C);
    PAUSE_MS(0);
    CHECK("pause 0 ms", (UINT16)(PEEKW(0x40, 0x6C) - T0) <= 1, "");
}

static void TEST_FORMAT(void) {
    char B[64];
    snprintf(B, sizeof B, "[%5d|%-5d|%05d|%x|%X|%04lx|%ld|%c|%-6s|%3s|%%]", 42, -7, -42, 0xBEEF,
             0xbeef, 0x12345678L, -100000L, 'Z', "ab", "long");
    CHECK("formatted output", !strcmp(B, "[   42|-7   |-0042|beef|BEEF|12345678|-100000|Z|ab    |long|%]"),
          "%s", B);
}

/* ---- the keyboard's log, for a look ----------------------------------------- */

static void SEND_KEYBOARD(void) {
    static const UINT8 B[] = {0xEC, 0x55, 0xF4, 0xEA, 0x20, 0xE9, 0x05, 0x02, 0xF4, 0xED, 0x07,
                              0xF3, 0x20, 0xF0, 0x02, 0xEE, 0xF2, 0xF5, 0xF6, 0xFF, 0x00, 0xFE, 0x01};
    DISABLE();
    for (unsigned I = 0; I < sizeof B; I++) {
        WAIT_INPUT_EMPTY();
        OUTPORTB(0x60, B[I]);
        UINT8 A = 0;
        for (UINT16 W = 1; W; W++) {
            if (INPORTB(0x64) & 1) {
                A = INPORTB(0x60);
                break;
            }
        }
        SAY("-> %02X <- %02X\n", B[I], A);
    }
    ENABLE();
}

static int WRITE_FONT(void) {
    static UINT8 FONT[256 * 8];
    for (int HALF = 0; HALF < 2; HALF++) {
        PCREGS F = {0x1130, (UINT16)(HALF ? 0x0400 : 0x0300), 0, 0, 0, 0};
        BIOS_VIDEO(&F);
        for (int I = 0; I < 128 * 8; I++) FONT[HALF * 128 * 8 + I] = PEEKB(F.ES, (UINT16)(F.BP + I));
    }
    INT16 H = DOS_CREATE("FONT8X8.BIN");
    if (H < 0 || DOS_WRITE(H, FONT, sizeof FONT) != (INT16)sizeof FONT) return 1;
    return DOS_CLOSE(H) ? 1 : 0;
}

int PROGRAM_ENTRY(int ARGC, char **ARGV) {
    if (ARGC > 1 && !strcmp(ARGV[1], "FONT")) return WRITE_FONT();
    if (ARGC > 1 && !strcmp(ARGV[1], "KBD")) {
        SEND_KEYBOARD();
        return 0;
    }
    for (int I = 1; I < ARGC; I++) SAY("arg %d [%s]\n", I, ARGV[I]);
    int L = (int)strlen(ARGV[0]);
    CHECK("program name", L >= 10 && !strcmp(ARGV[0] + L - 10, "PCTEST.EXE"), "[%s]", ARGV[0]);
    TEST_FORMAT();
    TEST_SOFT_INTERRUPTS();
    TEST_KEYBOARD_INTERRUPT();
    TEST_MEMORY_AND_VIDEO();
    TEST_BIOS_KEYBOARD();
    TEST_FILES();
    TEST_PAUSE();
    SAY("pctest: %d checks, %d failed\n", CHECKS, FAILED);
    return FAILED > 99 ? 99 : FAILED;
}
