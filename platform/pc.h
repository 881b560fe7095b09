/* The PC as the program sees it: ports, interrupts, memory, BIOS and DOS.
 *
 * This is the one header the core includes for hardware. Each procedure is a thin
 * layer over one machine operation: on DOS (platform/dos/) an in/out instruction, an
 * int call or a far memory access; on the host (platform/sim/) the same operation on
 * the simulated PC. Nothing here knows about the keyboard's programming protocol,
 * the layout or the editor.
 */
#ifndef PLATFORM_PC_H
#define PLATFORM_PC_H

#include "platform/clib.h"

/* ---- CPU ---------------------------------------------------------------- */

UINT8 INPORTB(UINT16 PORT);              /* in al, dx */
void OUTPORTB(UINT16 PORT, UINT8 VALUE); /* out dx, al */
void DISABLE(void);                      /* cli */
void ENABLE(void);                       /* sti */
void IO_DELAY(void);                     /* a short pause between two port accesses */

/* ---- Real-mode memory (segment:offset) ---------------------------------- */
/* The vector table (0000:0000), the BIOS data area (0040:0000) and display memory
 * (A000:0000 planar colour, B000:0000 Hercules) are reached through these. */

UINT8 PEEKB(UINT16 SEG, UINT16 OFF);
void POKEB(UINT16 SEG, UINT16 OFF, UINT8 VALUE);
UINT16 PEEKW(UINT16 SEG, UINT16 OFF);
void POKEW(UINT16 SEG, UINT16 OFF, UINT16 VALUE);

/* ---- Interrupt vectors --------------------------------------------------- */

typedef UINT32 FARPTR; /* segment in the high word, offset in the low word */
#define FARPTR_MAKE(SEG, OFF) ((FARPTR)(((UINT32)(UINT16)(SEG) << 16) | (UINT16)(OFF)))
#define FARPTR_SEG(P) ((UINT16)((P) >> 16))
#define FARPTR_OFF(P) ((UINT16)(P))

FARPTR GETVECT(UINT8 N);            /* the vector at 0000:4N */
void SETVECT(UINT8 N, FARPTR VALUE); /* caller disables interrupts around it */

/* Interrupt handlers are plain functions without arguments:
 *
 *     DEFINE_ISR(KYBISR1) { ...body... }      in one source file
 *     DECLARE_ISR(KYBISR1);                   wherever it is named
 *     SETVECT(9, ISR_VECTOR(KYBISR1));
 *
 * On DOS the definition also emits the entry stub (save registers, load DS, call,
 * restore, iretw) and ISR_VECTOR gives the stub's far address; the body sends its
 * own end-of-interrupt. On the host the simulated CPU calls the body directly. */
#ifdef KB_DOS
#include "platform/isr_dos.h"
#else
#define DECLARE_ISR(NAME) extern "C" void NAME(void)
#define DEFINE_ISR(NAME) DECLARE_ISR(NAME); extern "C" void NAME(void)
#define ISR_VECTOR(NAME) SIM_ISR_VECTOR(NAME, #NAME)
FARPTR SIM_ISR_VECTOR(void (*HANDLER)(void), const char *NAME);
#endif

/* ---- BIOS keyboard service (interrupt 0x16) ------------------------------ */

UINT8 BIOS_KBD_STORE(UINT16 WORD);     /* AH=05h: store a keystroke; 0 stored, 1 buffer full */
UINT16 BIOS_KBD_READ(void);            /* AH=10h: wait for and read an extended keystroke */
INT16 BIOS_KBD_PEEK(UINT16 *WORD);     /* AH=11h: 1 and the word when a keystroke waits, else 0 */
UINT16 BIOS_KBD_SHIFT(void);           /* AH=12h: extended shift status */

/* ---- BIOS system services (interrupt 0x15) ------------------------------- */

INT16 BIOS_KBD_INTERCEPT(UINT8 *CODE); /* AH=4Fh, carry set: 1 to keep *CODE (maybe changed), 0 to drop it */
void BIOS_SYSREQ(UINT8 AL);            /* AH=85h: SysRq pressed (AL=0) or released (AL=1) */
void BIOS_DEVICE_POST(UINT16 AX);      /* AH=91h: device post, AX=9102h for the keyboard */

/* ---- BIOS video service (interrupt 0x10) --------------------------------- */

typedef struct PCREGS {
    UINT16 AX, BX, CX, DX;
    UINT16 ES, BP;
} PCREGS;
void BIOS_VIDEO(PCREGS *R);            /* int 10h with AX..DX, ES, BP in and out */
void BIOS_SET_CURSOR(UINT8 ROW, UINT8 COL); /* AH=02h, page 0, both counted from 0 */
void BIOS_CLEAR_TEXT(void);            /* AH=06h over 80 x 25, attribute 07h, cursor to 0,0 */

/* ---- DOS (interrupt 0x21) ------------------------------------------------ */

INT16 DOS_KBHIT(void);                 /* AH=0Bh: -1 when a character is waiting, else 0 */
UINT8 DOS_GETCH(void);                 /* AH=07h: wait for a character, no echo */
void DOS_PUTS(const char *S);          /* the text to standard output (handle 1), '\n' as CR LF */

/* Files are plain files only: a device, a directory (or on the host a FIFO or a
 * socket) is never opened, so nothing waits on one. */
#define DOS_OPEN_READ 0
#define DOS_OPEN_WRITE 1
#define DOS_OPEN_READWRITE 2
INT16 DOS_CREATE(const char *NAME);    /* AH=3Ch, normal attribute: handle, or -1 */
INT16 DOS_CREATE_NEW(const char *NAME); /* AH=5Bh: handle of a file made new, or -1 when NAME exists */
INT16 DOS_OPEN(const char *NAME, UINT8 MODE); /* AH=3Dh: handle of a plain file, or -1 */
INT16 DOS_READ(INT16 H, void *BUF, UINT16 N);       /* AH=3Fh: bytes read, or -1 */
INT16 DOS_WRITE(INT16 H, const void *BUF, UINT16 N); /* AH=40h: bytes written, or -1; N = 0 cuts the file at the current position */
INT16 DOS_COMMIT(INT16 H);             /* AH=68h: what was written to H is on the disk: 0, or -1 */
#define DOS_SEEK_SET 0
#define DOS_SEEK_END 2
INT32 DOS_SEEK(INT16 H, INT32 OFFSET, UINT8 FROM); /* AH=42h: the new position, or -1 */
INT16 DOS_CLOSE(INT16 H);              /* AH=3Eh: 0, or -1 */
INT16 DOS_DELETE(const char *NAME);    /* AH=41h: 0, or -1 */
INT16 DOS_RENAME(const char *FROM, const char *TO); /* AH=56h: 0, or -1 (also when TO exists) */

#define DOS_ATTR_READONLY 0x01
#define DOS_ATTR_DIRECTORY 0x10
#define DOS_ATTR_DEVICE 0x40   /* no plain file: a device (on the host also a FIFO, socket or broken link) */
INT16 DOS_GETATTR(const char *NAME);   /* AX=4300h: the attributes, or -1 when NAME is no file */
INT16 DOS_SAME_FILE(const char *A, const char *B); /* 1 when A and B name one file (DOS: AH=60h true names), else 0 */

/* What a file is besides its bytes. DOS files have none of it (no links, no owners,
 * no modes): there the name is the file, and a new file can always stand in for an
 * old one. On the host a name can be a symbolic link, a file can have several names
 * (hard links) and has an owner and a mode. */
INT16 DOS_FOLLOW_LINK(const char *NAME, char *OUT, UINT16 SIZE); /* OUT: the name of the file NAME leads to (links followed; DOS: NAME); 0, or -1 when it does not fit or leads nowhere a file can be */
INT16 DOS_TAKE_OVER(INT16 H, const char *NAME); /* the new file H gets the owner and mode of the file NAME: 0 when H can then take NAME's place unnoticed (or there is no NAME), -1 when not (NAME has other names, or H cannot have its owner); DOS: 0 */

/* ---- Time ------------------------------------------------------------------ */

void PAUSE_MS(UINT16 MS);              /* busy pause; interrupts go on meanwhile */

/* ---- The machine asked to stop -------------------------------------------- */

INT16 STOP_REQUESTED(void);            /* 1 once the machine has been asked to stop (on the host:
                                          SIGINT, SIGTERM or SIGHUP), else 0; always 0 on DOS */

#endif
