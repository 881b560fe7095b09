/* The PC of platform/pc.h on the real machine: each procedure one instruction, one
 * software interrupt or one far memory access. */
#include "platform/dos/dosint.h"

/* ---- CPU ---------------------------------------------------------------- */

UINT8 INPORTB(UINT16 PORT) {
    UINT8 V;
    asm volatile("inb %w1, %0" : "=a"(V) : "Nd"(PORT));
    return V;
}

void OUTPORTB(UINT16 PORT, UINT8 VALUE) {
    asm volatile("outb %0, %w1" : : "a"(VALUE), "Nd"(PORT));
}

void DISABLE(void) { asm volatile("cli" ::: "memory"); }

void ENABLE(void) { asm volatile("sti" ::: "memory"); }

/* A write to the unused diagnostic port takes about one ISA bus cycle. */
void IO_DELAY(void) { asm volatile("outb %%al, $0x80" ::: "eax"); }

/* ---- Real-mode memory ---------------------------------------------------- */
/* ES is loaded with the segment for one access and given back DS's value (the
 * compiled code takes ES = DS for its string instructions). An interrupt in between
 * is harmless: the stubs save and restore ES. The offset goes in a 32-bit base
 * register with its high word zero. */

UINT8 PEEKB(UINT16 SEG, UINT16 OFF) {
    UINT8 V;
    asm volatile("movw %w1, %%es\n\t"
                 "movb %%es:(%k2), %0\n\t"
                 "pushw %%ds\n\t"
                 "popw %%es"
                 : "=q"(V)
                 : "r"(SEG), "r"((UINT32)OFF)
                 : "memory");
    return V;
}

void POKEB(UINT16 SEG, UINT16 OFF, UINT8 VALUE) {
    asm volatile("movw %w0, %%es\n\t"
                 "movb %b2, %%es:(%k1)\n\t"
                 "pushw %%ds\n\t"
                 "popw %%es"
                 :
                 : "r"(SEG), "r"((UINT32)OFF), "q"(VALUE)
                 : "memory");
}

UINT16 PEEKW(UINT16 SEG, UINT16 OFF) {
    UINT16 V;
    asm volatile("movw %w1, %%es\n\t"
                 "movw %%es:(%k2), %w0\n\t"
                 "pushw %%ds\n\t"
                 "popw %%es"
                 : "=r"(V)
                 : "r"(SEG), "r"((UINT32)OFF)
                 : "memory");
    return V;
}

void POKEW(UINT16 SEG, UINT16 OFF, UINT16 VALUE) {
    asm volatile("movw %w0, %%es\n\t"
                 "movw %w2, %%es:(%k1)\n\t"
                 "pushw %%ds\n\t"
                 "popw %%es"
                 :
                 : "r"(SEG), "r"((UINT32)OFF), "r"(VALUE)
                 : "memory");
}

/* ---- Interrupt vectors --------------------------------------------------- */

FARPTR GETVECT(UINT8 N) {
    UINT16 OFF = PEEKW(0, (UINT16)(N * 4));
    return FARPTR_MAKE(PEEKW(0, (UINT16)(N * 4 + 2)), OFF);
}

void SETVECT(UINT8 N, FARPTR VALUE) {
    POKEW(0, (UINT16)(N * 4), FARPTR_OFF(VALUE));
    POKEW(0, (UINT16)(N * 4 + 2), FARPTR_SEG(VALUE));
}

UINT16 DOS_CODESEG(void) {
    UINT16 CS;
    asm("movw %%cs, %w0" : "=r"(CS));
    return CS;
}

/* ---- BIOS keyboard service (interrupt 0x16) ------------------------------ */

UINT8 BIOS_KBD_STORE(UINT16 WORD) {
    INTREGS R = {0x0500, 0, WORD, 0, 0, 0};
    INTCALL<0x16>(&R);
    return (UINT8)R.AX;
}

UINT16 BIOS_KBD_READ(void) {
    INTREGS R = {0x1000, 0, 0, 0, 0, 0};
    INTCALL<0x16>(&R);
    return (UINT16)R.AX;
}

INT16 BIOS_KBD_PEEK(UINT16 *WORD) {
    UINT32 AX = 0x1100;
    UINT8 NONE;
    asm volatile("int $0x16" : "+a"(AX), "=@ccz"(NONE) : : "memory");
    if (NONE) return 0;
    *WORD = (UINT16)AX;
    return 1;
}

UINT16 BIOS_KBD_SHIFT(void) {
    INTREGS R = {0x1200, 0, 0, 0, 0, 0};
    INTCALL<0x16>(&R);
    return (UINT16)R.AX;
}

/* ---- BIOS system services (interrupt 0x15) ------------------------------- */

/* The carry flag goes in set: a BIOS without a hook returns it unchanged, which
 * keeps the code. */
INT16 BIOS_KBD_INTERCEPT(UINT8 *CODE) {
    UINT32 AX = 0x4F00 | *CODE;
    UINT8 KEEP;
    asm volatile("stc\n\t"
                 "int $0x15"
                 : "+a"(AX), "=@ccc"(KEEP)
                 :
                 : "ebx", "ecx", "edx", "esi", "edi", "memory");
    if (!KEEP) return 0;
    *CODE = (UINT8)AX;
    return 1;
}

void BIOS_SYSREQ(UINT8 AL) {
    INTREGS R = {(UINT32)(0x8500 | AL), 0, 0, 0, 0, 0};
    INTCALL<0x15>(&R);
}

void BIOS_DEVICE_POST(UINT16 AX) {
    INTREGS R = {AX, 0, 0, 0, 0, 0};
    INTCALL<0x15>(&R);
}

/* ---- BIOS video service (interrupt 0x10) --------------------------------- */

/* ES and BP go in as well (as on the simulated PC): a function that does not
 * exist leaves them as the caller set them, which is how the caller tells. */
void BIOS_VIDEO(PCREGS *R) {
    UINT32 AX = R->AX, BX = R->BX, CX = R->CX, DX = R->DX, ES = R->ES, BP = R->BP;
    asm volatile("pushl %%ebp\n\t"
                 "movw %%si, %%es\n\t"
                 "movl %%edi, %%ebp\n\t"
                 "int $0x10\n\t"
                 "movw %%es, %%si\n\t"
                 "movl %%ebp, %%edi\n\t"
                 "pushw %%ds\n\t"
                 "popw %%es\n\t"
                 "popl %%ebp"
                 : "+a"(AX), "+b"(BX), "+c"(CX), "+d"(DX), "+S"(ES), "+D"(BP)
                 :
                 : "memory");
    R->AX = (UINT16)AX;
    R->BX = (UINT16)BX;
    R->CX = (UINT16)CX;
    R->DX = (UINT16)DX;
    R->ES = (UINT16)ES;
    R->BP = (UINT16)BP;
}

void BIOS_SET_CURSOR(UINT8 ROW, UINT8 COL) {
    INTREGS R = {0x0200, 0, 0, (UINT32)((ROW << 8) | COL), 0, 0};
    INTCALL<0x10>(&R);
}

void BIOS_CLEAR_TEXT(void) {
    INTREGS R = {0x0600, 0x0700, 0, 0x184F, 0, 0};
    INTCALL<0x10>(&R);
    BIOS_SET_CURSOR(0, 0);
}

/* ---- DOS (interrupt 0x21) ------------------------------------------------ */

INT16 DOS_KBHIT(void) {
    INTREGS R = {0x0B00, 0, 0, 0, 0, 0};
    INTCALL<0x21>(&R);
    return (UINT8)R.AX ? -1 : 0;
}

UINT8 DOS_GETCH(void) {
    INTREGS R = {0x0700, 0, 0, 0, 0, 0};
    INTCALL<0x21>(&R);
    return (UINT8)R.AX;
}

/* A file call: AX's result, or -1 when DOS reports a failure (carry set). */
static INT16 DOS_FILECALL(INTREGS *R) {
    if (INTCALL<0x21>(R)) return -1;
    return (INT16)(UINT16)R->AX;
}

static INT16 DOS_WRITE_ALL(INT16 H, const char *S, UINT16 N) {
    INTREGS R = {0x4000, (UINT32)(UINT16)H, N, (UINT32)S, 0, 0};
    return DOS_FILECALL(&R);
}

/* The program writes lines ending in '\n'; the DOS console and its files want
 * CR LF. */
void DOS_PUTS(const char *S) {
    while (*S) {
        UINT16 N = 0;
        while (S[N] && S[N] != '\n') N++;
        if (N) DOS_WRITE_ALL(1, S, N);
        S += N;
        if (*S == '\n') {
            DOS_WRITE_ALL(1, "\r\n", 2);
            S++;
        }
    }
}

/* A call on the file name NAME (DS:DX) with AX, R's registers out: AX's result, or
 * -1 when DOS reports a failure. Kept out of line: one copy of the register set-up
 * for every call on a name. */
static __attribute__((noinline)) INT16 DOS_NAMECALL(UINT16 AX, const char *NAME, INTREGS *R) {
    *R = {AX, 0, 0, (UINT32)NAME, 0, 0};
    return DOS_FILECALL(R);
}

INT16 DOS_CREATE(const char *NAME) {
    INTREGS R;
    return DOS_NAMECALL(0x3C00, NAME, &R);
}

INT16 DOS_CREATE_NEW(const char *NAME) {
    INTREGS R;
    return DOS_NAMECALL(0x5B00, NAME, &R);
}

/* A device name (CON, AUX, ...) opens too: IOCTL 4400h tells it by bit 7 of DX, and
 * it is closed again before anything reads from it. */
INT16 DOS_OPEN(const char *NAME, UINT8 MODE) {
    INTREGS R;
    INT16 H = DOS_NAMECALL((UINT16)(0x3D00 | MODE), NAME, &R);
    if (H < 0) return -1;
    R.AX = 0x4400;
    R.BX = (UINT16)H;
    if (INTCALL<0x21>(&R) || (R.DX & 0x80)) {
        DOS_CLOSE(H);
        return -1;
    }
    return H;
}

INT16 DOS_READ(INT16 H, void *BUF, UINT16 N) {
    INTREGS R = {0x3F00, (UINT32)(UINT16)H, N, (UINT32)BUF, 0, 0};
    return DOS_FILECALL(&R);
}

INT16 DOS_WRITE(INT16 H, const void *BUF, UINT16 N) {
    return DOS_WRITE_ALL(H, (const char *)BUF, N);
}

INT32 DOS_SEEK(INT16 H, INT32 OFFSET, UINT8 FROM) {
    INTREGS R = {(UINT32)(0x4200 | FROM), (UINT32)(UINT16)H, (UINT32)OFFSET >> 16, (UINT16)OFFSET, 0, 0};
    if (INTCALL<0x21>(&R)) return -1;
    return (INT32)((R.DX << 16) | (UINT16)R.AX);
}

/* DOS before 3.3 has no commit (AX = 1, invalid function): its files reach the disk
 * at the close. */
INT16 DOS_COMMIT(INT16 H) {
    INTREGS R = {0x6800, (UINT32)(UINT16)H, 0, 0, 0, 0};
    if (!INTCALL<0x21>(&R)) return 0;
    return (UINT16)R.AX == 1 ? 0 : -1;
}

INT16 DOS_CLOSE(INT16 H) {
    INTREGS R = {0x3E00, (UINT32)(UINT16)H, 0, 0, 0, 0};
    return DOS_FILECALL(&R) < 0 ? -1 : 0;
}

INT16 DOS_DELETE(const char *NAME) {
    INTREGS R;
    return DOS_NAMECALL(0x4100, NAME, &R) < 0 ? -1 : 0;
}

INT16 DOS_RENAME(const char *FROM, const char *TO) {
    INTREGS R = {0x5600, 0, 0, (UINT32)FROM, 0, (UINT32)TO};
    return DOS_FILECALL(&R) < 0 ? -1 : 0;
}

INT16 DOS_GETATTR(const char *NAME) {
    INTREGS R;
    if (DOS_NAMECALL(0x4300, NAME, &R) < 0) return -1;
    return (INT16)(UINT8)R.CX;
}

/* The true names (AH=60h: drive, full path, upper case) of both, compared. */
INT16 DOS_SAME_FILE(const char *A, const char *B) {
    char T[2][128];
    INT16 I;
    for (I = 0; I < 2; I++) {
        INTREGS R = {0x6000, 0, 0, 0, (UINT32)(I ? B : A), (UINT32)T[I]};
        if (INTCALL<0x21>(&R)) return 0;
    }
    return strcmp(T[0], T[1]) == 0;
}

/* DOS has no links: a name is the file. */
INT16 DOS_FOLLOW_LINK(const char *NAME, char *OUT, UINT16 SIZE) {
    UINT16 N = (UINT16)strlen(NAME);
    if (N >= SIZE) return -1;
    memcpy(OUT, NAME, (size_t)N + 1);
    return 0;
}

/* Nor owners or modes: a new file stands in for an old one as it is. */
INT16 DOS_TAKE_OVER(INT16 H, const char *NAME) {
    (void)H;
    (void)NAME;
    return 0;
}

void DOS_EXIT(UINT8 STATUS) {
    INTREGS R = {(UINT32)(0x4C00 | STATUS), 0, 0, 0, 0, 0};
    INTCALL<0x21>(&R);
    for (;;) {
    }
}

/* ---- Time ------------------------------------------------------------------ */
/* The timer's channel 0 runs in mode 3 (square wave) as the BIOS sets it: its count
 * falls by 2 at every input clock of 1.193182 MHz and starts again from 65536, so the
 * count read twice, at most one turn (27 ms) apart, tells the clocks in between.
 * Latch and read go with interrupts off: a handler reading the timer in between
 * would take one of our two bytes. */

#define PIT_CONTROL 0x43      /* mode/command register */
#define PIT_CHANNEL0 0x40     /* channel 0 data */
#define PIT_LATCH_CHANNEL0 0x00 /* counter latch command for channel 0 */
#define PIT_COUNTS_PER_MS 2386 /* 1193.182 clocks per ms, 2 counts per clock in mode 3 */

static UINT16 PIT_READ(void) {
    UINT32 FLAGS;
    asm volatile("pushfl\n\tpopl %0\n\tcli" : "=r"(FLAGS) : : "memory");
    OUTPORTB(PIT_CONTROL, PIT_LATCH_CHANNEL0);
    UINT8 LO = INPORTB(PIT_CHANNEL0);
    UINT8 HI = INPORTB(PIT_CHANNEL0);
    asm volatile("pushl %0\n\tpopfl" : : "r"(FLAGS) : "memory", "cc");
    return (UINT16)((HI << 8) | LO);
}

void PAUSE_MS(UINT16 MS) {
    UINT32 LEFT = (UINT32)MS * PIT_COUNTS_PER_MS;
    UINT16 LAST = PIT_READ();
    while (LEFT) {
        UINT16 NOW = PIT_READ();
        UINT16 GONE = (UINT16)(LAST - NOW);
        LAST = NOW;
        LEFT = GONE >= LEFT ? 0 : LEFT - GONE;
    }
}

/* ---- The machine asked to stop -------------------------------------------- */

/* DOS has no signals: a run ends only by itself. */
INT16 STOP_REQUESTED(void) { return 0; }
