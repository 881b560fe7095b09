/* Key capture; see capture.h. */
#include "capture/capture.h"

#include "capture/codetables.h"
#include "capture/kybisr.h"
#include "link/kbdcmds.h"
#include "link/kbdlink.h"
#include "model/config.h"
#include "platform/gfx/gfx.h"
#include "platform/pc.h"
#include "screen/draw.h"
#include "screen/geometry.h"

// The last keystroke word taken by READONEKEY1; READKEYAA sets it to 0 when no keystroke was
// waiting. DO_NUMBER compares the high byte with scan codes, and a byte of 0xE0 marks an extended
// key.
UINT16 KEY = 0;
// The code from READKEYCODE. Its low byte is what SEARCH looks up in SYSTEMCODE, after READKEYAA
// has corrected it for keypad / and *.
UINT16 KEY1 = 0;
UINT16 IAA[3] = {0, 0, 0};
INT16 K101 = 0;

// These have two writers: HASKEY stores what the handler reports, SHOW and CLEAR store the
// keyboard's shift state. The later call wins, so the order of the two matters in READKEYAA.
INT16 CAPS = 0, NUM = 0, SCROLL = 0;
INT16 ALT = 0, LALT = 0, RALT = 0;
INT16 CTRL = 0, LCTRL = 0, RCTRL = 0;
INT16 SHIFT = 0, LSHIFT = 0, RSHIFT = 0;
// PAUSE is 1 for Pause and another non-zero value for Break. CLEAR_STATE leaves all three alone;
// HASKEY refreshes them.
INT16 PAUSE = 0, PSCRN = 0, DELKEY = 0;

// Non-zero keeps SHOW and CLEAR from drawing on the screen; they still update the flags.
INT16 TESTFLAG = 0;

// Indexed like HOLDSTR and the HOLD_ enum, so the three must change together. A mask of two bits
// matches when either is set.
const UINT16 KEYHOLD[HOLD_LABELS] = {0x0080, 0x0040, 0x0020, 0x0010, 0x0208, 0x0104, 0x0003};
const char HOLDSTR[HOLD_LABELS][10] = {"INSERT", "CAPS", "NUM", "SCROLL", "ALT", "CTRL", "SHIFT"};
// Scan codes of the keypad's '.' and then '0' to '9', so the digit is the index less one.
const UINT8 NUMCODE[11] = {0x53, 0x52, 0x4F, 0x50, 0x51, 0x4B, 0x4C, 0x4D, 0x47, 0x48, 0x49};

void INIT_CAPTURE(void) {
    INIT_TABLES();
    INIT_KYBISR();
    SYMBOL[0] = 0;
    KEYCODE = ATRI = 0;
    POS = -1;
    KEY = KEY1 = 0;
    IAA[0] = IAA[1] = IAA[2] = 0;
    K101 = 0;
    CAPS = NUM = SCROLL = 0;
    ALT = LALT = RALT = 0;
    CTRL = LCTRL = RCTRL = 0;
    SHIFT = LSHIFT = RSHIFT = 0;
    PAUSE = PSCRN = DELKEY = 0;
    TESTFLAG = 0;
}

/* The labels' order in KEYHOLD and HOLDSTR. */
enum { HOLD_INSERT, HOLD_CAPS, HOLD_NUM, HOLD_SCROLL, HOLD_ALT, HOLD_CTRL, HOLD_SHIFT };

/* PC key indices of the keys the capture names itself. */
#define IX_CAPSLOCK 29
#define IX_LSHIFT 43
#define IX_RSHIFT 56
#define IX_LCTRL 57
#define IX_LALT 59
#define IX_RALT 61
#define IX_RCTRL 63
#define IX_NUMLOCK 89
#define IX_PRTSC 123
#define IX_SCRLOCK 124
#define IX_PAUSE 125

/* Set 2 codes of those keys. */
#define SET2_PAUSE 0x77   /* also Num Lock */
#define SET2_BREAK 0x7E   /* also Scroll Lock */
#define SET2_PRTSC 0x7C   /* also keypad * */
#define SET2_CAPSLOCK 0x58
#define SET2_LSHIFT 0x12
#define SET2_RSHIFT 0x59
#define SET2_ALT 0x11
#define SET2_CTRL 0x14

/* Keystroke words the placing looks at. */
#define WORD_PADSLASH 0xE02F
#define WORD_PADSTAR 0x372A
#define WORD_CTRLPADSTAR 0x9600
#define WORD_PADENTER 0xE00D
#define SET1_PADSLASH 0x35
#define SET1_PADSTAR 0x37
#define GRAY_BYTE 0xE0

/* The texts that the 120-key builds shorten. */
enum { TXT_PAUSE, TXT_PRTSC, TXT_LSHIFT, TXT_RSHIFT, TXT_PADENTER, TXT_COUNT };
// Both tables follow the order of the TXT_ enum.
static const char *const FULLTEXT[TXT_COUNT] = {"Pause", "Print Scrn", "Shift (L)", "Shift (R)", "Enter (R)"};
static const char *const SHORTTEXT[TXT_COUNT] = {"Paus", "Prn Scrn", "Shft (L)", "Shft (R)", "CR (R)"};

static const char *BUILD_TEXT(INT16 WHICH) {
    return KBCFG->SHORT_NAMES ? SHORTTEXT[WHICH] : FULLTEXT[WHICH];
}

/* ---- the state labels ------------------------------------------------------------ */

void SHOW(INT16 WHO, UINT16 STATE) {
    // Index 0 is refused as well, so INSERT gets neither label nor flag, though SHOW_STATE passes
    // it.
    if (WHO < 1 || WHO >= HOLD_LABELS) return;
    if (!TESTFLAG) GFX_OUTTEXTXY(STATE_LABEL_X(WHO), STATE_LABEL_Y(WHO), HOLDSTR[WHO]);
    switch (WHO) {
    case HOLD_CAPS: CAPS = 1; break;
    case HOLD_NUM: NUM = 1; break;
    case HOLD_SCROLL: SCROLL = 1; break;
    case HOLD_ALT:
        ALT = 1;
        // Both bits mean the left key, one alone the right: 0x0208 sets LALT, 0x0008 sets RALT.
        // Flags are only added here, so a side set by an earlier call stays until CLEAR.
        if ((STATE & 0x0208) == 0x0208) LALT = 1;
        else RALT = 1;
        break;
    case HOLD_CTRL:
        CTRL = 1;
        if ((STATE & 0x0104) == 0x0104) LCTRL = 1;
        else RCTRL = 1;
        break;
    case HOLD_SHIFT:
        SHIFT = 1;
        // With both Shift keys down (0x0003) this call reports the right one.
        if (STATE & 0x0001) RSHIFT = 1;
        else LSHIFT = 1;
        break;
    }
}

void CLEAR(INT16 WHO) {
    if (WHO < 1 || WHO >= HOLD_LABELS) return;
    if (!TESTFLAG) {
        CHGCOLOR(31);
        BLANK(STATE_LABEL_X(WHO), STATE_LABEL_Y(WHO), GRID()->STATE_CELLS);
    }
    switch (WHO) {
    case HOLD_CAPS: CAPS = 0; break;
    case HOLD_NUM: NUM = 0; break;
    case HOLD_SCROLL: SCROLL = 0; break;
    case HOLD_ALT: ALT = LALT = RALT = 0; break;
    case HOLD_CTRL: CTRL = LCTRL = RCTRL = 0; break;
    case HOLD_SHIFT: SHIFT = LSHIFT = RSHIFT = 0; break;
    }
}

void SHOW_STATE(UINT16 STATE, INT16 JOB) {
    for (INT16 I = 0; I < HOLD_LABELS; I++) {
        // A test never clears a label, so keys pressed one after another stay shown after they are
        // released.
        if (STATE & KEYHOLD[I]) SHOW(I, STATE);
        else if (JOB != CAPTURE_TEST) CLEAR(I);
    }
}

void CLEAR_STATE(void) {
    for (INT16 I = 0; I < HOLD_LABELS; I++) CLEAR(I);
}

/* ---- services ---------------------------------------------------------------------- */

void ENTERKYBISR(void) { STARTKYBISR(); }

UINT16 KEYSTATUS(void) { return (UINT16)(BIOS_KBD_SHIFT() & 0x07FF); }

UINT16 READONEKEY1(void) { return READONEKEY(); }

INT16 HASKEY(void) {
    PAUSE = (INT16)READPAUSE();
    PSCRN = (INT16)READPSCRN();
    DELKEY = (INT16)READDELKEY();
    NUM = (INT16)READPNUML();
    CAPS = (INT16)READPCAPS();
    SCROLL = (INT16)READPSCRL();
    if (PAUSE || PSCRN || DELKEY || NUM || CAPS || SCROLL) return -1;
    return DOS_KBHIT();
}

/* The gray cursor block (PC key indices 74..88) shares its set 1 codes with the
 * numeric keypad; only a keystroke marked 0xE0 belongs to it. */
#define GRAY_FIRST 74
#define GRAY_LAST 88

// KEY is the keystroke's low byte. Without the 0xE0 mark the first match inside the gray block is
// passed over and the search goes on to the keypad's entry further down the table; with the mark
// the first match is taken. -1 when nothing matches.
INT16 SEARCH(UINT8 C, const UINT8 *WHICH, UINT8 KEY) {
    INT16 SKIP = KEY != GRAY_BYTE;
    for (INT16 I = 0; I < PCKEYS; I++) {
        if (WHICH[I] != C) continue;
        if (SKIP && I >= GRAY_FIRST && I <= GRAY_LAST) {
            SKIP = 0;
            continue;
        }
        return I;
    }
    return -1;
}

// Does more than return the bits: for Print Scrn it sets POS, and for Pause or Break also KEYCODE
// and SYMBOL. READKEYAA therefore calls it after SEARCH, whose POS it may replace.
UINT16 CREATE_ATRI(UINT16 KEY, UINT16 CODE) {
    UINT16 A = 0;
    if (CTRL == 1) A |= ATR_CTRL;
    if (ALT == 1) A |= ATR_ALT;
    if (SHIFT == 1) A |= ATR_SHIFT;
    if (PSCRN != 0) {
        A |= ATR_PRTSC;
        POS = IX_PRTSC;
    } else if (PAUSE != 0) {
        A |= ATR_PAUSE;
        if (PAUSE == 1) {
            // Pause loses the Ctrl bit set above, while Break keeps it and gains ATR_E0.
            A &= (UINT16)~ATR_CTRL;
            KEYCODE = SET2_PAUSE;
        } else {
            KEYCODE = SET2_BREAK;   /* Break */
            A |= ATR_E0;
        }
        POS = IX_PAUSE;
        SET_SYMBOL(BUILD_TEXT(TXT_PAUSE), SYMBOL_TEXT);
    } else if (CODE < 0xC0 && CAPS == 1) {
        UINT8 CH = (UINT8)KEY;
        // Only character keys get here, as named and unplaced keys have codes of 0xC0 and above.
        // With Caps on, 'A' gives ATR_CAPS; '1' or a small 'a' gives ATR_RALT.
        A |= (CH >= 'A' && CH <= 'Z') ? ATR_CAPS : ATR_RALT;
    }
    // The mark can stand in either byte: high in 0xE00D (keypad Enter), low in the gray cursor
    // keys' words.
    if ((KEY >> 8) == GRAY_BYTE || (KEY & 0xFF) == GRAY_BYTE) A |= ATR_E0;
    return A;
}

void DO_NUMBER(UINT16 KEY) {
    // A gray cursor key shares the keypad's scan code but is no digit, so its symbol stays.
    if ((KEY & 0xFF) == GRAY_BYTE) return;
    for (INT16 I = 0; I < 11; I++) {
        if (NUMCODE[I] != (KEY >> 8)) continue;
        // Scan code 0x4F is at index 2 and gives '0' + 2 - 1 = '1'.
        SYMBOL[0] = I == 0 ? '.' : (char)('0' + I - 1);
        SYMBOL[1] = 0;
        return;
    }
}

/* ---- the capture ---------------------------------------------------------------------- */

/* Bits 2 and 3 never stand together in a captured key. */
static void ALT_RULE(void) {
    // ATR_RALT wins. It can come from CREATE_ATRI or from K101, so this runs after both.
    if ((ATRI & (ATR_ALT | ATR_RALT)) == (ATR_ALT | ATR_RALT)) ATRI &= (UINT16)~ATR_ALT;
}

/* A capture that cannot place its key is empty, so no caller stores what an earlier
 * capture left. */
static void EMPTY_CAPTURE(void) {
    POS = -1;
    SYMBOL[0] = 0;
    KEYCODE = 0;
    ATRI = 0;
}

static void FIXED_RESULT(const char *S, UINT16 CODE, UINT16 A, INT16 WHERE) {
    SET_SYMBOL(S, SYMBOL_TEXT);
    KEYCODE = CODE;
    ATRI = A;
    POS = WHERE;
}

/* Modes 1 and 2 with no keystroke: a lock key or a modifier alone is the key. */
static INT16 MODIFIER_ALONE(INT16 JOB) {
    // The first flag that is set decides, locks before modifiers. Left and right Alt share one
    // code, as do the Ctrl keys; ATR_E0 alone marks the right one. CLEAR_STATE has to follow the
    // chain because it zeroes the flags tested there.
    INT16 LOCK = 0;
    if (NUM) { FIXED_RESULT("Num Lock", SET2_PAUSE, 0, IX_NUMLOCK); LOCK = 1; }
    else if (CAPS) { FIXED_RESULT("Caps Lock", SET2_CAPSLOCK, 0, IX_CAPSLOCK); LOCK = 1; }
    else if (SCROLL) { FIXED_RESULT("Scrl Lock", SET2_BREAK, 0, IX_SCRLOCK); LOCK = 1; }
    else if (LSHIFT) FIXED_RESULT(BUILD_TEXT(TXT_LSHIFT), SET2_LSHIFT, 0, IX_LSHIFT);
    else if (RSHIFT) FIXED_RESULT(BUILD_TEXT(TXT_RSHIFT), SET2_RSHIFT, 0, IX_RSHIFT);
    else if (LALT) FIXED_RESULT("Alt (L)", SET2_ALT, 0, IX_LALT);
    else if (RALT) FIXED_RESULT("Alt (R)", SET2_ALT, ATR_E0, IX_RALT);
    else if (LCTRL) FIXED_RESULT("Ctrl (L)", SET2_CTRL, 0, IX_LCTRL);
    else if (RCTRL) FIXED_RESULT("Ctrl (R)", SET2_CTRL, ATR_E0, IX_RCTRL);
    else return 0;
    if (LOCK && JOB == CAPTURE_SINGLE) CLEARLOCK();
    CLEAR_STATE();
    return 1;
}

/* Whether the key at POS is named or shows a character is the US table's word: the
 * national tables differ from it only where characters stand, and hold characters
 * of 0xC0 and above there too (German sharp s 0xE1, French superscript two 0xFD). */
static UINT8 SYMBOL_CODE(INT16 WHERE) { return WHERE == -1 ? (UINT8)0xFF : USNORMLKEY[WHERE]; }

#define NO_CHAR 0xFF   /* a national table's "none" (French: Shift with the key left of 1) */

/* The symbol of the placed key at POS, by the shift and lock state. */
static void PLACED_SYMBOL(void) {
    // POS must be a valid index, since NORMLKEY is read with it; READKEYAA turns away -1 first.
    UINT8 CODE = SYMBOL_CODE(POS);
    if (CODE >= 0xC0 && CODE != 0xFF) {
        // Codes from 0xC0 up are name numbers: 0xC5 is NORMALSTR[5]. A number past the table gives
        // an empty symbol.
        if (CODE - 0xC0 < NORMAL_NAMES) SET_SYMBOL(NORMALSTR[CODE - 0xC0], NAME_SIZE);
        else SYMBOL[0] = 0;
        return;
    }
    UINT8 V = NORMLKEY[POS];
    // Only 'a' to 'z' follow Caps Lock. For them Shift and Caps cancel out; any other key takes
    // SHIFTKEY only with Shift, whatever Caps is.
    INT16 LETTER = V >= 'a' && V <= 'z';
    UINT8 CH;
    if (SHIFT == 1 && CAPS == 0) CH = SHIFTKEY[POS];
    else if (CAPS == 1 && LETTER) CH = SHIFT == 1 ? NORMLKEY[POS] : SHIFTKEY[POS];
    else if (CAPS == 1) CH = SHIFT == 1 ? SHIFTKEY[POS] : NORMLKEY[POS];
    else CH = NORMLKEY[POS];
    SYMBOL[0] = CH == NO_CHAR ? (char)0 : (char)CH;
    SYMBOL[1] = 0;
}

// Waits for a key, then leaves it in POS, SYMBOL, KEYCODE and ATRI. JOB decides when the wait
// ends: CAPTURE_SINGLE at the first change of shift state, CAPTURE_TEST when all held keys are
// released, CAPTURE_COMBINATION only when HASKEY reports a key. HASKEY ends the wait in the other
// two as well.
void READKEYAA(INT16 JOB) {
    // A lock bit left on would keep the state from returning to 0, which is what ends a test's
    // wait.
    if (JOB == CAPTURE_TEST) CLEARLOCK();
    ATRI = 0;
    CLEARPP();
    CLEAR_STATE();
    CLEAR_SHIFT();
    GFX_SETCOLOR(15);
    GFX_SETBKCOLOR(1);

    UINT16 LAST = KEYSTATUS();
    UINT16 NOW = LAST;
    SHOW_STATE(LAST, JOB);
    while (HASKEY() != -1) {
        NOW = KEYSTATUS();
        if (NOW == LAST) continue;
        SHOW_STATE(NOW, JOB);
        if (JOB == CAPTURE_SINGLE) {
            LAST = NOW;
            break;
        }
        if (JOB == CAPTURE_TEST) {
            // Collects every key held during the test: Ctrl (0x0104), then Alt added (0x030C),
            // then release (0) leaves LAST at 0x030C.
            LAST |= NOW;
            if (NOW == 0 && LAST != 0) break;
            NOW = LAST;
        } else {
            SHOW_STATE(NOW, CAPTURE_COMBINATION);
            LAST = NOW;
        }
    }
    // Called for its flags, not its answer: the loop may have ended on a break, with the special
    // keys last polled before the state changed.
    HASKEY();

    // In a combination these keys go on to CREATE_ATRI instead, which adds the modifiers held with
    // them.
    if (JOB != CAPTURE_COMBINATION && (PAUSE == 1 || PSCRN == 1)) {
        // Takes the waiting keystroke so that the next capture does not find it.
        if (DOS_KBHIT()) KEY = READONEKEY1();
        READKEYCODE();
        CLEAR_STATE();
        if (PAUSE == 1) {
            ATRI |= ATR_PAUSE;
            FIXED_RESULT(BUILD_TEXT(TXT_PAUSE), SET2_PAUSE, ATRI, IX_PAUSE);
        } else {
            ATRI |= ATR_PRTSC;
            FIXED_RESULT(BUILD_TEXT(TXT_PRTSC), SET2_PRTSC, ATRI, IX_PRTSC);
        }
        return;
    }

    // HASKEY has just overwritten the lock flags, so the state is put back from LAST before
    // MODIFIER_ALONE and PLACED_SYMBOL use it.
    SHOW_STATE(LAST, JOB);
    KEY1 = READKEYCODE();
    GET_SHIFT(IAA);
    K101 = (INT16)IAA[2];

    if (DOS_KBHIT()) {
        KEY = READONEKEY1();
    } else {
        ATRI = 0;
        KEY = 0;
        // A combination goes on with KEY 0 and is placed by KEY1 alone.
        if (JOB != CAPTURE_COMBINATION && MODIFIER_ALONE(JOB)) return;
    }

    /* placing the key */
    if (KEY == WORD_PADSLASH) KEY1 = SET1_PADSLASH;   /* leaves no code in the handler */
    if (KEY == WORD_PADSTAR || KEY == WORD_CTRLPADSTAR) {
        KEY1 = SET1_PADSTAR;
        KEYCODE = SET2_PRTSC;
        SET_SYMBOL("*", SYMBOL_TEXT);
    }
    POS = SEARCH((UINT8)KEY1, SYSTEMCODE, (UINT8)KEY);
    // This assigns ATRI, so the K101 bits have to be added after it.
    ATRI = CREATE_ATRI(KEY, SYMBOL_CODE(POS));
    if (K101 & K101_E0) ATRI |= ATR_E0;
    if (K101 & K101_RALT) ATRI |= ATR_RALT;
    // CREATE_ATRI has already filled in the key; the table lookups below would replace its code
    // and symbol.
    if (PAUSE != 0) {
        CLEAR_STATE();
        ALT_RULE();
        return;
    }
    // -1 is tested first, so NORMCODE is never read before its start.
    if (POS == -1 || NORMCODE[POS] == 0xFF) {
        CLEAR_STATE();
        EMPTY_CAPTURE();
        return;
    }
    KEYCODE = NORMCODE[POS];
    PLACED_SYMBOL();
    // Num Lock or Shift alone turns a keypad key into its digit, both together cancel out. It has
    // to follow PLACED_SYMBOL, whose symbol it replaces, and precede CLEAR_STATE, which zeroes
    // both flags.
    if (NUM ^ SHIFT) DO_NUMBER(KEY);
    if (KEY == WORD_PADENTER) SET_SYMBOL(BUILD_TEXT(TXT_PADENTER), SYMBOL_TEXT);
    CLEAR_STATE();
    ALT_RULE();
}

// Clears the shift state and the handler's key reports again afterwards, on every way out of
// READKEYAA.
void READKEY(INT16 JOB) {
    READKEYAA(JOB);
    CLEAR_SHIFT();
    CLEARPP();
}
