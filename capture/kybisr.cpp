/* The replacement keyboard interrupt service; see kybisr.h. */
#include "capture/kybisr.h"

#include "link/kbdcmds.h"
#include "link/kbdlink.h"
#include "platform/ROMDAT.h"

// Serves the keyboard interrupt: one byte from the controller becomes a change of shift state, a
// capture flag or a BIOS keystroke word. KYBISR takes working copies of the shift bytes and
// K101FL, and ONE_BYTE sets capture flags, asks the BIOS intercept and passes the byte to ACT when
// CODELIST has it, otherwise to ORDINARY and the translation tables. The END_ value that comes
// back decides whether the copies are stored and whether the interrupt is still to be
// acknowledged. STARTKYBISR must run before ENDKYBISR, which restores the vectors saved there.
// Between the two, the capture polls the flags through the readers and resets them with CLEARPP.
volatile UINT8 PAUSEFL = 0;
volatile UINT8 PSCRNFL = 0;
volatile UINT8 DELFL = 0;
volatile UINT8 PNUMLFL = 0;
volatile UINT8 PCAPSFL = 0;
volatile UINT8 PSCRLFL = 0;
volatile UINT8 LASTSCAN = 0;
volatile UINT8 NOLOCKFL = 0;
volatile UINT8 K101FL = 0;
FARPTR OLDKYBVEC = 0;
FARPTR OLDPRNVEC = 0;

#define POST_KEYBOARD 0x9102 /* device post: a keystroke was stored */

/* SHFLGS bits */
#define SH_RSHIFT 0x01
#define SH_LSHIFT 0x02
#define SH_SHIFTS 0x03
#define SH_CTRL 0x04
#define SH_ALT 0x08
#define SH_LOCKS 0x70      /* Scroll, Num, Caps Lock on */
#define SH_CAPS 0x40
/* SHFLGS2 bits */
#define SH2_SYSRQ 0x04

/* ---- translation tables ------------------------------------------------------- */

#define NO 0xFF
// An entry is the character byte of the keystroke word, except for codes 0x3B..0x44, 0x57 and
// 0x58, where TRANSLATE uses it as the scan byte and leaves the character 0.
const UINT8 LOWERTBL[XLAT_CODES] = {
    0x1B, 0x31, 0x32, 0x33, 0x34, 0x35, 0x36, 0x37, /* 01-08 */
    0x38, 0x39, 0x30, 0x2D, 0x3D, 0x08, 0x09, 0x71, /* 09-10 */
    0x77, 0x65, 0x72, 0x74, 0x79, 0x75, 0x69, 0x6F, /* 11-18 */
    0x70, 0x5B, 0x5D, 0x0D, NO,   0x61, 0x73, 0x64, /* 19-20 */
    0x66, 0x67, 0x68, 0x6A, 0x6B, 0x6C, 0x3B, 0x27, /* 21-28 */
    0x60, NO,   0x5C, 0x7A, 0x78, 0x63, 0x76, 0x62, /* 29-30 */
    0x6E, 0x6D, 0x2C, 0x2E, 0x2F, NO,   0x2A, NO,   /* 31-38 */
    0x20, NO,   0x3B, 0x3C, 0x3D, 0x3E, 0x3F, 0x40, /* 39-40 */
    0x41, 0x42, 0x43, 0x44, NO,   NO,   0x00, 0x00, /* 41-48 */
    0x00, 0x2D, 0x00, 0xF0, 0x00, 0x2B, 0x00, 0x00, /* 49-50 */
    0x00, 0x00, 0x00, NO,   NO,   0x5C, 0x85, 0x86, /* 51-58 */
};
const UINT8 UPPERTBL[XLAT_CODES] = {
    0x1B, 0x21, 0x40, 0x23, 0x24, 0x25, 0x5E, 0x26, /* 01-08 */
    0x2A, 0x28, 0x29, 0x5F, 0x2B, 0x08, 0x00, 0x51, /* 09-10 */
    0x57, 0x45, 0x52, 0x54, 0x59, 0x55, 0x49, 0x4F, /* 11-18 */
    0x50, 0x7B, 0x7D, 0x0D, NO,   0x41, 0x53, 0x44, /* 19-20 */
    0x46, 0x47, 0x48, 0x4A, 0x4B, 0x4C, 0x3A, 0x22, /* 21-28 */
    0x7E, NO,   0x7C, 0x5A, 0x58, 0x43, 0x56, 0x42, /* 29-30 */
    0x4E, 0x4D, 0x3C, 0x3E, 0x3F, NO,   NO,   NO,   /* 31-38 */
    0x20, NO,   0x54, 0x55, 0x56, 0x57, 0x58, 0x59, /* 39-40 */
    0x5A, 0x5B, 0x5C, 0x5D, NO,   NO,   0x37, 0x38, /* 41-48 */
    0x39, 0x2D, 0x34, 0x35, 0x36, 0x2B, 0x31, 0x32, /* 49-50 */
    0x33, 0x30, 0x2E, NO,   NO,   0x7C, 0x87, 0x88, /* 51-58 */
};
// The entries are read in several ways. TRANSLATE takes 0x60..0xDF as a scan byte with character
// 0, and other values outside the function keys as the character. KEYPAD takes 0..9 as a decimal
// digit of the Alt-keypad number.
const UINT8 ALTTBL[XLAT_CODES] = {
    0xF0, 0x78, 0x79, 0x7A, 0x7B, 0x7C, 0x7D, 0x7E, /* 01-08 */
    0x7F, 0x80, 0x81, 0x82, 0x83, 0xF0, 0xA5, 0x00, /* 09-10 */
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, /* 11-18 */
    0x00, 0xF0, 0xF0, 0xF0, NO,   0x00, 0x00, 0x00, /* 19-20 */
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xF0, 0xF0, /* 21-28 */
    0xF0, NO,   0xF0, 0x00, 0x00, 0x00, 0x00, 0x00, /* 29-30 */
    0x00, 0x00, 0xF0, 0xF0, 0xF0, NO,   0xF0, NO,   /* 31-38 */
    0x20, NO,   0x68, 0x69, 0x6A, 0x6B, 0x6C, 0x6D, /* 39-40 */
    0x6E, 0x6F, 0x70, 0x71, NO,   NO,   0x07, 0x08, /* 41-48 */
    0x09, 0xF0, 0x04, 0x05, 0x06, 0xF0, 0x01, 0x02, /* 49-50 */
    0x03, 0x00, NO,   NO,   NO,   NO,   0x8B, 0x8C, /* 51-58 */
};
/* keypad 0x47..0x53: 7 8 9 - 4 5 6 + 1 2 3 0 . */
const UINT8 CTRLTBL[PAD_LAST - PAD_FIRST + 1] = {
    0x77, 0x8D, 0x84, 0x8E, 0x73, 0x8F, 0x74, 0x90, 0x75, 0x91, 0x76, 0x92, 0x93,
};
// Used for the gray keys that share the keypad's codes, pressed with Alt; the entry is the scan
// byte of a word whose character is 0.
const UINT8 ALTPADTBL[PAD_LAST - PAD_FIRST + 1] = {
    0x97, 0x98, 0x99, NO, 0x9B, NO, 0x9D, NO, 0x9F, 0xA0, 0xA1, 0xA2, 0xA3,
};
#undef NO

/* ---- the code list -------------------------------------------------------------- */

enum {
    // ACT_MODMAKE is 0, the action a zero-filled CODELIST row would have.
    ACT_MODMAKE, ACT_MODBREAK, ACT_SHIFTMAKE, ACT_SHIFTBREAK, ACT_SYSRQMAKE,
    ACT_SYSRQBREAK, ACT_CAPSMAKE, ACT_NUMMAKE, ACT_SCROLLMAKE, ACT_LOCKBREAK,
    ACT_OVERRUN, ACT_RESEND, ACT_ACK, ACT_PREFIXE0, ACT_PREFIXE1, ACT_PRTSCMAKE
};

typedef struct CODEENTRY {
    UINT8 CODE;
    UINT8 MASK;   /* the state bit the code concerns (its complement for breaks) */
    UINT8 ACTION;
} CODEENTRY;

// Must equal the number of rows below. A larger count would add zero-filled rows, and code 0 would
// then match one of them and run as ACT_MODMAKE.
#define CODELIST_LEN 22
static const CODEENTRY CODELIST[CODELIST_LEN] = {
    {0x1D, 0x04, ACT_MODMAKE},     /* Ctrl make */
    {0x2A, 0x02, ACT_SHIFTMAKE},   /* left Shift make */
    {0x36, 0x01, ACT_SHIFTMAKE},   /* right Shift make */
    {0x38, 0x08, ACT_MODMAKE},     /* Alt make */
    {0x54, 0x04, ACT_SYSRQMAKE},   /* SysRq make */
    {0x3A, 0x40, ACT_CAPSMAKE},    /* Caps Lock make */
    {0x45, 0x20, ACT_NUMMAKE},     /* Num Lock make */
    {0x46, 0x10, ACT_SCROLLMAKE},  /* Scroll Lock make */
    {0x9D, 0xFB, ACT_MODBREAK},    /* Ctrl break */
    {0xAA, 0xFD, ACT_SHIFTBREAK},  /* left Shift break */
    {0xB6, 0xFE, ACT_SHIFTBREAK},  /* right Shift break */
    {0xB8, 0xF7, ACT_MODBREAK},    /* Alt break, then the Alt-keypad value */
    {0xD4, 0xFB, ACT_SYSRQBREAK},  /* SysRq break */
    {0xBA, 0xBF, ACT_LOCKBREAK},   /* Caps Lock break */
    {0xC5, 0xDF, ACT_LOCKBREAK},   /* Num Lock break */
    {0xC6, 0xEF, ACT_LOCKBREAK},   /* Scroll Lock break */
    {0xFF, 0x00, ACT_OVERRUN},     /* overrun */
    {0xFE, 0x00, ACT_RESEND},      /* the keyboard asks for the last byte again */
    {0xFA, 0x00, ACT_ACK},         /* the keyboard took a byte */
    {0xE0, 0x00, ACT_PREFIXE0},    /* prefix of the gray keys */
    {0xE1, 0x00, ACT_PREFIXE1},    /* prefix of the Pause key */
    {0x37, 0x00, ACT_PRTSCMAKE},   /* keypad * / Print Screen make */
};

/* ---- the handler ------------------------------------------------------------------ */

/* How one byte's work ends. */
enum { END_WRITEBACK, END_KEEPPREFIX, END_EXIT, END_RETURNED };

/* The handler's working copies of the shift bytes and K101FL. They live on the
 * stack: a keyboard interrupt can nest once the end-of-interrupt is sent. */
typedef struct WORKCOPY {
    UINT8 SH, SH2, K101;
} WORKCOPY;
// These short names need a WORKCOPY pointer called W in scope, which is why the helpers that use
// them take it under that name.
#define WSH (W->SH)
#define WSH2 (W->SH2)
#define WK101 (W->K101)

// Changes to the working copies are lost unless this runs. KYBISR calls it for END_WRITEBACK and
// END_KEEPPREFIX; a path that ends in END_EXIT or END_RETURNED has to call it itself if its
// changes are to last.
static void STORE_COPIES(WORKCOPY *W) {
    POKEB(BIOSDATA_SEG, SHFLGS, WSH);
    POKEB(BIOSDATA_SEG, SHFLGS2, WSH2);
    K101FL = WK101;
}

/* Stores a keystroke word in the BIOS buffer (a full buffer drops it) and posts it. */
static INT16 STORE_KEY(UINT16 WORD) {
    BIOS_KBD_STORE(WORD);
    BIOS_DEVICE_POST(POST_KEYBOARD);
    // END_EXIT skips the write-back, so K101FL keeps the prefix bit that belongs to the stored key
    // and the capture can still read it.
    return END_EXIT;
}

/* The 0xE0 rule: a gray key's word carries 0xE0 in its character or its scan byte. */
static UINT16 GRAY_RULE(WORKCOPY *W, UINT16 WORD) {
    // With 0xE0 pending, a word without a character gets it there: 0x4700 becomes 0x47E0. A word
    // with a character gets it as scan byte: 0x1C0D becomes 0xE00D.
    if (!(WK101 & K101_E0)) return WORD;
    if ((WORD & 0xFF) == 0) return (UINT16)(WORD | 0x00E0);
    return (UINT16)(0xE000 | (WORD & 0xFF));
}

static INT16 TRANSLATE(WORKCOPY *W, UINT8 CODE) {
    UINT8 ALTHELD = WSH & SH_ALT;
    // A key translated here discards the Alt-keypad number built so far: 6, A, 5 typed with Alt
    // held leaves 5, not 65.
    POKEB(BIOSDATA_SEG, ALTDATA, 0);
    if (WK101 & K101_E0) {
        /* gray / and gray Enter: stored as they are, LASTSCAN untouched */
        if (CODE == 0x35) {
            if (ALTHELD) return STORE_KEY(0xA400);
            if (WSH & SH_CTRL) return STORE_KEY(0x9500);
            return STORE_KEY(0xE02F);
        }
        if (CODE == 0x1C && ALTHELD) return STORE_KEY(0xA600);
    }
    // Alt wins over Shift when both are held.
    const UINT8 *TBL = ALTHELD ? ALTTBL : (WSH & SH_SHIFTS) ? UPPERTBL : LOWERTBL;
    // Recorded before the code is checked, so a key that gives no keystroke still shows up in
    // READKEYCODE. A frozen Num Lock is seen this way as 0x45.
    LASTSCAN = CODE;
    if (CODE == 0 || CODE > XLAT_CODES) return END_EXIT;
    UINT8 V = TBL[CODE - 1];
    if (V == 0xFF) return END_EXIT;
    UINT16 WORD;
    // Function keys: the entry replaces the scan code. F1, code 0x3B, gives 0x3B00 alone and
    // 0x5400 with Shift.
    if (CODE >= 0x57 || (CODE >= 0x3B && CODE <= 0x44)) {
        WORD = (UINT16)(V << 8);
    } else if (CODE >= 0x45) {
        // Keypad codes and 0x56 keep their own scan code and skip the Caps Lock step: Shift with
        // keypad 7 gives 0x4737.
        WORD = (UINT16)((CODE << 8) | V);
    } else if (ALTHELD && V >= 0x60 && V <= 0xDF) {
        // Alt with a key such as 1 takes its scan byte from the table: code 0x02, entry 0x78, word
        // 0x7800. Alt with A has entry 0 and falls through to 0x1E00.
        WORD = (UINT16)(V << 8);
    } else {
        // Flipping bit 0x20 swaps the case, so Caps Lock and Shift cancel out: 0x41 from UPPERTBL
        // becomes 0x61.
        if ((WSH & SH_CAPS) && ((V >= 'A' && V <= 'Z') || (V >= 'a' && V <= 'z'))) V ^= 0x20;
        WORD = (UINT16)((CODE << 8) | V);
    }
    return STORE_KEY(GRAY_RULE(W, WORD));
}

static INT16 KEYPAD(WORKCOPY *W, UINT8 CODE) {
    // Index into the two keypad tables; the caller has already checked that CODE lies in
    // PAD_FIRST..PAD_LAST.
    UINT8 N = (UINT8)(CODE - PAD_FIRST);
    if (WSH & SH_ALT) {
        if (WK101 & K101_E0) {
            LASTSCAN = CODE;
            if (ALTPADTBL[N] == 0xFF) return END_EXIT;
            return STORE_KEY((UINT16)(ALTPADTBL[N] << 8));
        }
        if (CODE == 0x53) {
            // The decimal point key with Alt restarts the number, so the release of Alt then
            // stores nothing.
            POKEB(BIOSDATA_SEG, ALTDATA, 0);
            return END_EXIT;
        }
        LASTSCAN = CODE;
        UINT8 V = ALTTBL[CODE - 1];
        if (V <= 9) {
            // Digits build up in decimal and wrap at one byte: 6 then 5 gives 65, while 3, 0, 0
            // gives 300 - 256 = 44. The release of Alt turns the value into a keystroke.
            POKEB(BIOSDATA_SEG, ALTDATA, (UINT8)(PEEKB(BIOSDATA_SEG, ALTDATA) * 10 + V));
            return END_EXIT;
        }
        if (V == 0xF0) return STORE_KEY((UINT16)((CODE << 8) | 0xF0));
        return END_EXIT;
    }
    if (WSH & SH_CTRL) {
        LASTSCAN = CODE;
        return STORE_KEY(GRAY_RULE(W, (UINT16)(CTRLTBL[N] << 8)));
    }
    return TRANSLATE(W, CODE);
}

static INT16 ORDINARY(WORKCOPY *W, UINT8 CODE) {
    // The release of a key without a CODELIST row does nothing but end the pending prefix through
    // the write-back.
    if (CODE & 0x80) return END_WRITEBACK;
    if (NOLOCKFL) {
        if (CODE == 0x45) PNUMLFL = 1;
        if (CODE == 0x3A) PCAPSFL = 1;
        if (CODE == 0x46) PSCRLFL = 1;
    }
    if (CODE >= PAD_FIRST && CODE <= PAD_LAST) return KEYPAD(W, CODE);
    return TRANSLATE(W, CODE);
}

/* Caps, Num and Scroll Lock in normal mode: toggle once per press, not with Ctrl. */
static INT16 LOCK_TOGGLE(WORKCOPY *W, UINT8 MASK) {
    // The bit in SHFLGS2 means the key is still down. Typematic repeats find it set and leave the
    // lock alone until ACT_LOCKBREAK clears it.
    if ((WSH2 & MASK) || (WSH & SH_CTRL)) return END_WRITEBACK;
    WSH2 |= MASK;
    WSH ^= MASK;
    return END_WRITEBACK;
}

/* Break (Ctrl+Pause, Ctrl+Scroll Lock): no keystroke, only the device post. */
static INT16 BREAK_ACTION(void) {
    ENBKYB();
    OUTPORTB(PIC_CMD, PIC_EOI);
    BIOS_DEVICE_POST(POST_KEYBOARD);
    // The acknowledgement and the interface enable are already done here, so KYBISR must return
    // without repeating them.
    return END_RETURNED;
}

/* SysRq press or release: the system request hook with the interrupt acknowledged. */
static INT16 SYSRQ_ACTION(WORKCOPY *W, UINT8 AL, UINT8 CALL) {
    OUTPORTB(PIC_CMD, PIC_EOI);
    ENBKYB();
    // CALL is 0 for the repeats of a held key, so the hook hears of one press (0) and one release
    // (1).
    if (CALL) BIOS_SYSREQ(AL);
    if (AL == 0) WSH2 |= SH2_SYSRQ;
    WK101 &= (UINT8)~(K101_E0 | K101_E1);
    // END_RETURNED bypasses KYBISR's write-back, so the copies are stored here, before LEDCHG
    // reads SHFLGS.
    STORE_COPIES(W);
    LEDCHG();
    return END_RETURNED;
}

static INT16 ACT(WORKCOPY *W, const CODEENTRY *E, UINT8 CODE) {
    UINT8 MASK = E->MASK;
    switch (E->ACTION) {
    case ACT_MODMAKE:
        // Only the first make of Alt clears the number; typematic repeats of Alt must not wipe
        // digits already typed.
        if (MASK == SH_ALT && !(WSH & SH_ALT)) POKEB(BIOSDATA_SEG, ALTDATA, 0);
        if (WK101 & K101_E1) return END_KEEPPREFIX;  /* 0xE1 0x1D 0x45: Pause */
        // MASK fits both places: Ctrl is 0x04 in SHFLGS and in K101FL, Alt is 0x08 in both.
        // Shifted right by two it gives the left key's bit in SHFLGS2, 0x01 or 0x02.
        if (WK101 & K101_E0) WK101 |= MASK;          /* right side */
        else WSH2 |= (UINT8)(MASK >> 2);             /* left side */
        WSH |= MASK;
        return END_WRITEBACK;
    case ACT_MODBREAK: {
        UINT8 BIT = (UINT8)~MASK;
        // The 0x9D inside the Pause key's release sequence is no real Ctrl release. The prefix
        // stays pending for the 0xC5 that follows.
        if (BIT == SH_CTRL && (WK101 & K101_E1)) return END_KEEPPREFIX;
        if (WK101 & K101_E0) WK101 &= MASK;
        else WSH2 &= (UINT8)~(BIT >> 2);
        // The common bit falls only when neither side is held: with both Ctrl keys down, releasing
        // the right one leaves SH_CTRL set because the left bit 0x01 is still in SHFLGS2.
        if (!(WK101 & BIT) && !(WSH2 & (BIT >> 2))) WSH &= MASK;
        if (BIT == SH_ALT) {
            UINT8 VALUE = PEEKB(BIOSDATA_SEG, ALTDATA);
            WK101 &= (UINT8)~(K101_E0 | K101_E1);
            // Stored here because both exits below are END_EXIT; otherwise Alt would remain set in
            // the BIOS shift byte.
            STORE_COPIES(W);
            if (VALUE != 0) {
                POKEB(BIOSDATA_SEG, ALTDATA, 0);
                // The number becomes the character with scan byte 0, so 65 is stored as 0x0041. A
                // total of 0 stores nothing.
                return STORE_KEY(VALUE);
            }
            return END_EXIT;
        }
        return END_WRITEBACK;
    }
    case ACT_SHIFTMAKE:
        if (!(WK101 & K101_E0)) WSH |= MASK;   /* else a gray key's added Shift */
        return END_WRITEBACK;
    case ACT_SHIFTBREAK:
        if (!(WK101 & K101_E0)) WSH &= MASK;
        return END_WRITEBACK;
    case ACT_SYSRQMAKE:
        // With Ctrl held the hook is not called; the code has no keystroke in the tables, so it
        // only reaches LASTSCAN.
        if (WSH & SH_CTRL) return ORDINARY(W, CODE);
        return SYSRQ_ACTION(W, 0, (UINT8)!(WSH2 & SH2_SYSRQ));
    case ACT_SYSRQBREAK:
        WSH2 &= MASK;
        return SYSRQ_ACTION(W, 1, 1);
    case ACT_CAPSMAKE:
        // Frozen lock keys are treated as plain keys: ORDINARY sets their capture flag, and
        // neither the lock state nor the LEDs change.
        if (NOLOCKFL) return ORDINARY(W, CODE);
        return LOCK_TOGGLE(W, MASK);
    case ACT_NUMMAKE:
        if (WK101 & K101_E1) {
            PAUSEFL = 1;
            return END_EXIT;
        }
        if (NOLOCKFL) return ORDINARY(W, CODE);
        if (WSH & SH_CTRL) {
            PAUSEFL = 1;
            return END_EXIT;
        }
        return LOCK_TOGGLE(W, MASK);
    case ACT_SCROLLMAKE:
        if (NOLOCKFL) return ORDINARY(W, CODE);
        if ((WK101 & K101_E0) || (WSH & SH_CTRL)) {
            // With Alt held as well, neither the Break post nor a lock toggle takes place.
            if (WSH & SH_ALT) return END_WRITEBACK;
            return BREAK_ACTION();
        }
        return LOCK_TOGGLE(W, MASK);
    case ACT_LOCKBREAK:
        WSH2 &= MASK;
        return END_WRITEBACK;
    case ACT_OVERRUN:
        return END_EXIT;
    case ACT_RESEND:
        KYBFLG |= KYBFLG_RESEND;
        return END_EXIT;
    case ACT_ACK:
        KYBFLG |= KYBFLG_ACK;
        return END_EXIT;
    case ACT_PREFIXE0:
        WK101 |= K101_E0;
        return END_KEEPPREFIX;
    case ACT_PREFIXE1:
        WK101 |= K101_E1;
        return END_KEEPPREFIX;
    case ACT_PRTSCMAKE:
        if ((WSH & SH_SHIFTS) && !(WSH & (SH_CTRL | SH_ALT))) {
            // Cleared in K101FL itself, since END_EXIT does not write the working copies back.
            K101FL &= (UINT8)~(K101_E0 | K101_E1);
            ACKINT();
            PSCRNFL = 1;
            return END_EXIT;
        }
        return ORDINARY(W, CODE);
    }
    return END_EXIT;
}

static INT16 ONE_BYTE(WORKCOPY *W, UINT8 CODE) {
    /* capture flags, before anything else */
    if (CODE == 0x53 && (WSH & (SH_CTRL | SH_ALT)) == (SH_CTRL | SH_ALT)) {
        CODE = 0xFF;   /* never a restart: the combination ends as an overrun */
        DELFL = 1;
    }
    if (CODE == 0x46 && (WK101 & K101_E0)) PAUSEFL = 2;
    if (CODE == 0x45 && (WK101 & K101_E1)) PAUSEFL = 1;
    if (CODE == 0x37 && (WK101 & K101_E0)) PSCRNFL = (WSH & (SH_SHIFTS | SH_CTRL)) ? 2 : 1;
    if (CODE == 0x54 && (WSH & SH_ALT)) PSCRNFL = 3;

    // The hook may consume the byte or replace it. A consumed byte also ends the prefix, cleared
    // directly in K101FL because nothing is written back on this exit.
    if (!BIOS_KBD_INTERCEPT(&CODE)) {
        K101FL &= (UINT8)~(K101_E0 | K101_E1);
        return END_EXIT;
    }
    // Read again after the hook, so the write-back does not overwrite shift bits that changed in
    // the meantime.
    WSH = PEEKB(BIOSDATA_SEG, SHFLGS);
    WSH2 = PEEKB(BIOSDATA_SEG, SHFLGS2);

    for (INT16 I = 0; I < CODELIST_LEN; I++)
        if (CODELIST[I].CODE == CODE) return ACT(W, &CODELIST[I], CODE);
    return ORDINARY(W, CODE);
}

DEFINE_ISR(KYBISR) {
    ENABLE();   /* the timer keeps running */
    DSBKYB();
    // The interface is switched off first, so the byte is taken before the keyboard can deliver
    // another.
    UINT8 CODE = INPORTB(KBC_DATA);
    WORKCOPY COPY;
    WORKCOPY *W = &COPY;
    WSH = PEEKB(BIOSDATA_SEG, SHFLGS);
    WSH2 = PEEKB(BIOSDATA_SEG, SHFLGS2);
    WK101 = K101FL;

    INT16 END = ONE_BYTE(W, CODE);
    if (END == END_RETURNED) return;
    if (END == END_WRITEBACK) {
        // Ends a prefix while keeping the right Ctrl and right Alt bits, which last until those
        // keys are released.
        WK101 &= (UINT8)~(K101_E0 | K101_E1);
        STORE_COPIES(W);
    } else if (END == END_KEEPPREFIX) {
        STORE_COPIES(W);
    }
    DISABLE();
    // Once this is sent another keyboard interrupt can be served. LEDCHG relies on that, because
    // the keyboard's reply to the LED command arrives as a nested KYBISR.
    OUTPORTB(PIC_CMD, PIC_EOI);
    // When LEDCHG returns 1 it has already enabled the interface.
    if (!LEDCHG()) ENBKYB();
}

DEFINE_ISR(PRNRET) {}

/* ---- installation ------------------------------------------------------------------ */

void INIT_KYBISR(void) {
    PAUSEFL = PSCRNFL = DELFL = PNUMLFL = PCAPSFL = PSCRLFL = 0;
    LASTSCAN = 0;
    NOLOCKFL = 0;
    K101FL = 0;
    OLDKYBVEC = OLDPRNVEC = 0;
}

// Not to be called twice without ENDKYBISR in between: the second call would save KYBISR and
// PRNRET as the old vectors, and the BIOS ones would be lost.
void STARTKYBISR(void) {
    OLDKYBVEC = GETVECT(9);
    OLDPRNVEC = GETVECT(0x17);
    DISABLE();
    SETVECT(9, ISR_VECTOR(KYBISR));
    SETVECT(0x17, ISR_VECTOR(PRNRET));
    CLEAR_SHIFT();
    ENABLE();
}

// Needs an earlier STARTKYBISR, since INIT_KYBISR leaves both saved vectors 0.
void ENDKYBISR(void) {
    DISABLE();
    SETVECT(9, OLDKYBVEC);
    SETVECT(0x17, OLDPRNVEC);
    CLEAR_SHIFT();
    ENABLE();
}

/* ---- readers ------------------------------------------------------------------------ */

UINT16 READKEYCODE(void) {
    UINT16 C = LASTSCAN;
    LASTSCAN = 0;
    return C;
}

UINT16 READPAUSE(void) { return PAUSEFL; }
UINT16 READPSCRN(void) { return PSCRNFL; }
UINT16 READDELKEY(void) { return DELFL; }
UINT16 READPNUML(void) { return PNUMLFL; }
UINT16 READPCAPS(void) { return PCAPSFL; }
UINT16 READPSCRL(void) { return PSCRLFL; }

// Interrupts are off so that the handler cannot set a flag halfway through, and they are on at
// return whatever they were before. K101FL also loses the right Ctrl and right Alt bits, even if
// those keys are still down.
void CLEARPP(void) {
    DISABLE();
    PAUSEFL = 0;
    PSCRNFL = 0;
    DELFL = 0;
    PNUMLFL = 0;
    PCAPSFL = 0;
    PSCRLFL = 0;
    K101FL = 0;
    ENABLE();
}

// P must have room for three words.
void GET_SHIFT(UINT16 *P) {
    P[0] = PEEKB(BIOSDATA_SEG, SHFLGS);
    P[1] = PEEKB(BIOSDATA_SEG, SHFLGS2);
    P[2] = K101FL;
}

void CLEARLOCK(void) {
    POKEB(BIOSDATA_SEG, SHFLGS, (UINT8)(PEEKB(BIOSDATA_SEG, SHFLGS) & ~SH_LOCKS));
    if (!NOLOCKFL) {
        DSBKYB();
        LEDCHG();
        ENBKYB();
    }
    // Needed because LEDCHG returns with interrupts off once it is past its frozen check.
    ENABLE();
}

void NOLOCK(void) { NOLOCKFL = 1; }
void HASLOCK(void) { NOLOCKFL = 0; }

// Leaves interrupts off; the caller or the return from the interrupt has to turn them on again.
void ACKINT(void) {
    DISABLE();
    OUTPORTB(PIC_CMD, PIC_EOI);
    ENBKYB();
}

/* The LED byte of the keyboard's 0xED command, from SHFLGS:
 *
 *   SHFLGS   7   6    5    4    3..0          LED byte   2    1    0
 *          +---+----+----+----+------+                 +----+----+----+
 *          |Ins|Caps|Num |Scrl| ...  |   >> 4, & 7 ->  |Caps|Num |Scrl|
 *          +---+----+----+----+------+                 +----+----+----+ */
INT16 LEDCHG(void) {
    if (NOLOCKFL) return 0;
    DISABLE();
    // The busy bit is tested and set with interrupts off, so two levels of the handler cannot both
    // start an update.
    if (KYBFLG & KYBFLG_LEDBUSY) return 0;   /* the update this interrupt nests in */
    KYBFLG |= KYBFLG_LEDBUSY;
    // Caps and Num Lock on, 0x60 in SHFLGS, give 6.
    UINT8 NEW = (UINT8)((PEEKB(BIOSDATA_SEG, SHFLGS) >> 4) & KYBFLG_LEDS);
    if (NEW == (KYBFLG & KYBFLG_LEDS)) {
        KYBFLG &= (UINT8)~KYBFLG_LEDBUSY;
        return 0;
    }
    // The reply to KBDCMD comes in by interrupt, through ACT_ACK or ACT_RESEND, so interrupts must
    // be on while the commands are sent.
    ENABLE();
    DSBKYB();
    if (KBDCMD(KB_CMD_LED)) KBDCMD(NEW);
    else KBDCMD(KB_CMD_ENABLE);
    ENBKYB();
    DISABLE();
    // The mask 0xB8 drops bit 6 and the old LED bits 0..2 and keeps the rest; NEW then becomes the
    // state the next call compares with.
    KYBFLG = (UINT8)((KYBFLG & 0xB8) | NEW);
    return 1;
}
