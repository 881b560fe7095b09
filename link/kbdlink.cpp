/* The keyboard controller link: controller routines, the timer pause, KBDCMD, the
 * acknowledgement handler KYBISR1 and the keyboard reset. */
#include "link/kbdlink.h"

#include "platform/ROMDAT.h"

volatile UINT8 KYBFLG = 0;

/* Vector 9 as KYBISR1 found it; apart from the save area of the replacement service,
 * so a command can hook KYBISR1 while that service is installed. */
static FARPTR KYBISR1_SAVED = 0;

/* The polls left to the waits once the machine was asked to stop. */
static UINT16 STOP_POLLS_LEFT = STOP_WAIT_POLLS;

void INIT_LINK(void) {
    KYBFLG = 0;
    KYBISR1_SAVED = 0;
    STOP_POLLS_LEFT = STOP_WAIT_POLLS;
}

/* 1 when a wait for the keyboard may poll once more: always, until the machine is
 * asked to stop; then while the shared allowance lasts. */
static INT16 MAY_POLL(void) {
    if (!STOP_REQUESTED()) return 1;
    if (STOP_POLLS_LEFT == 0) return 0;
    STOP_POLLS_LEFT--;
    return 1;
}

#define DLY100_HALFCOUNTS 94 /* half-counts of the timer in one DLY100, about 79 us */
#define LOOKS_PER_READ 32    /* looks at KYBFLG, an I/O delay apart, between two timer
                                reads of a wait (a read holds interrupts off) */

INT16 VWFIBE_I(UINT32 *COUNT) {
    UINT32 N = *COUNT ? *COUNT : KBC_WAIT_READS;
    while (N) {
        N--;
        if (!(INPORTB(KBC_STATUS) & KBC_STAT_IBF)) {
            *COUNT = N;
            return 1;
        }
    }
    *COUNT = 0;
    return 0;
}

INT16 VWFIBE(UINT32 *COUNT) {
    DISABLE();
    return VWFIBE_I(COUNT);
}

void DSBKYB(void) {
    UINT32 COUNT = 0;
    if (!VWFIBE_I(&COUNT)) return; /* controller stuck: give up */
    /* Check once more with interrupts off, so nothing slips in before the command. */
    if (VWFIBE(&COUNT)) OUTPORTB(KBC_STATUS, KBC_CMD_DISABLE);
    ENABLE();
    COUNT = 0;
    VWFIBE_I(&COUNT); /* the command taken */
}

void ENBKYB(void) {
    UINT32 COUNT = 0;
    VWFIBE_I(&COUNT);
    OUTPORTB(KBC_STATUS, KBC_CMD_ENABLE);
}

UINT16 GETTICKETTE(void) {
    UINT8 LO, HI;
    DISABLE();
    OUTPORTB(PIT_CTRL, PIT_LATCH_CH0);
    IO_DELAY();
    LO = INPORTB(PIT_CH0);
    IO_DELAY();
    HI = INPORTB(PIT_CH0);
    ENABLE();
    return (UINT16)((((UINT16)HI << 8) | LO) >> 1);
}

/* Channel 0 counts down by 2 per input clock in its square-wave mode, so half the
 * count drops by one per clock (1.193182 MHz); a reload shows as a rise. The target
 * is kept in 32 bits: when the last read before a reload was still above the target
 * and the next one already follows the reload, the pause is over, and a 16-bit sum
 * would wrap negative and hold the pause for a whole timer period. */
void DLY100(void) {
    INT16 T0 = (INT16)GETTICKETTE();
    INT32 TARGET = (INT32)T0 - DLY100_HALFCOUNTS;
    INT16 PREVIOUS = T0;
    INT16 T;
    do {
        T = (INT16)GETTICKETTE();
        if (T > PREVIOUS) TARGET += T;
        PREVIOUS = T;
    } while (T > TARGET);
}

/* The waits for the keyboard count their polls (DLY100's length each) on one running
 * sum of the timer, and look at KYBFLG between two reads of it with interrupts on (a
 * timer read holds them off): an answer is taken as soon as it comes, not a pause or
 * a read later. A reload of the count (a rise) counts as the way down to 0. */
INT16 AWAIT_KYBFLG(UINT8 BITS, UINT16 POLLS) {
    INT16 PREVIOUS = (INT16)GETTICKETTE(), T, LOOK;
    INT32 ELAPSED = 0, DUE = 0;
    UINT16 POLL;
    for (POLL = 0; POLL < POLLS && MAY_POLL(); POLL++) {
        DUE += DLY100_HALFCOUNTS;
        while (ELAPSED < DUE) {
            for (LOOK = 0; LOOK < LOOKS_PER_READ; LOOK++) {
                if (KYBFLG & BITS) return 1;
                IO_DELAY();
            }
            T = (INT16)GETTICKETTE();
            ELAPSED += T > PREVIOUS ? PREVIOUS : PREVIOUS - T;
            PREVIOUS = T;
        }
    }
    return (KYBFLG & BITS) != 0;
}

INT16 KBDCMD_ONCE(UINT8 B) {
    UINT32 COUNT = 0;
    KYBFLG &= (UINT8)~(KYBFLG_ACK | KYBFLG_RESEND);
    VWFIBE_I(&COUNT); /* written whether or not the buffer emptied */
    OUTPORTB(KBC_DATA, B);
    AWAIT_KYBFLG(KYBFLG_ACK | KYBFLG_RESEND, KBDCMD_POLLS);
    /* A refusal, and the byte's own acknowledgement may still follow it: then one
     * of the two answered no byte, and which cannot be told. */
    if ((KYBFLG & (KYBFLG_ACK | KYBFLG_RESEND)) == KYBFLG_RESEND) AWAIT_KYBFLG(KYBFLG_ACK, SECOND_ANSWER_POLLS);
    if (KYBFLG & KYBFLG_ACK) return 1;
    KYBFLG &= (UINT8)~(KYBFLG_ACK | KYBFLG_RESEND);
    return 0;
}

INT16 KBDCMD(UINT8 B) {
    INT16 ATTEMPT;
    for (ATTEMPT = 0; ATTEMPT < KBDCMD_ATTEMPTS; ATTEMPT++) {
        if (KBDCMD_ONCE(B)) return 1;
        if (STOP_REQUESTED()) break; /* no more attempts: the run is ending */
    }
    return 0;
}

/* Catches the keyboard's answers while a programming command runs, and its self-test
 * result; every other byte (keys pressed meanwhile) is dropped. An answer that comes
 * while the last one is still unclaimed (KBDCMD clears both bits before each send)
 * answers no byte: it is marked as stray. */
DEFINE_ISR(KYBISR1) {
    UINT8 B;
    ENABLE(); /* the timer keeps running; IRQ 1 stays in service until the EOI */
    DSBKYB();
    B = INPORTB(KBC_DATA);
    if ((B == KB_ACK || B == KB_RESEND) && (KYBFLG & (KYBFLG_ACK | KYBFLG_RESEND))) KYBFLG |= KYBFLG_STRAY;
    if (B == KB_ACK) {
        KYBFLG |= KYBFLG_ACK;
    } else if (B == KB_RESEND) {
        AWAIT_KYBFLG(0, RESEND_PAUSE);
        KYBFLG |= KYBFLG_RESEND;
    } else if (B == KB_SELF_TEST_OK) {
        KYBFLG |= KYBFLG_SELFTEST;
    }
    ENBKYB();
    OUTPORTB(PIC_CMD, PIC_EOI);
}

void HOOK_KYBISR1(void) {
    KYBISR1_SAVED = GETVECT(9);
    DISABLE();
    SETVECT(9, ISR_VECTOR(KYBISR1));
    ENABLE();
}

void UNHOOK_KYBISR1(void) {
    DISABLE();
    SETVECT(9, KYBISR1_SAVED);
    ENABLE();
}

/* No wait for the self-test: the reset that ends a run. */
void RESET_KEYBOARD(void) {
    HOOK_KYBISR1();
    KBDCMD_ONCE(KB_CMD_RESET);
    ENBKYB();
    UNHOOK_KYBISR1();
}

/* The reset before a part is sent again. The 0xF4 first: after an abandoned command
 * the keyboard may still be inside it, where it would take 0xFF as a value. */
INT16 RESET_CONFIRMED(void) {
    INT16 TRY, I, TESTED = 0;
    HOOK_KYBISR1();
    for (I = 0; I < REST_BYTES; I++)
        if (!KBDCMD(KB_CMD_ENABLE)) break;
    for (TRY = 0; TRY < RESET_ATTEMPTS && !TESTED && MAY_POLL(); TRY++) {
        if (!KBDCMD_ONCE(KB_CMD_RESET)) continue;
        KYBFLG &= (UINT8)~KYBFLG_SELFTEST; /* only a result after this acknowledgement */
        TESTED = AWAIT_KYBFLG(KYBFLG_SELFTEST, SELF_TEST_POLLS);
    }
    KYBFLG &= (UINT8)~(KYBFLG_SELFTEST | KYBFLG_STRAY);
    ENBKYB();
    UNHOOK_KYBISR1();
    return TESTED;
}

void CLEAR_SHIFT(void) {
    POKEB(BIOSDATA_SEG, SHFLGS, 0);
    POKEB(BIOSDATA_SEG, SHFLGS2, 0);
    POKEB(BIOSDATA_SEG, ALTDATA, 0);
}
