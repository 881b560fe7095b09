/* The text field and the emptying of the keyboard buffer. */
#include "editor/input.h"

#include "platform/gfx/gfx.h"
#include "platform/pc.h"
#include "screen/draw.h"

// Edits one line of text on the screen and empties the keyboard buffer. GGETS keeps the count N,
// the zero-ended text and the underline cursor in step at each key, which it takes from DOS
// through WAIT_CHAR; CLEAR_KBUF works on the BIOS buffer.
#define CHAR_H 8             /* the height of "H": the underline runs just below */
#define FIRST_TAKEN 0x20
#define LAST_TAKEN 0x7D

/* The underline under character place X, drawn in MODE. */
static void UNDERLINE(INT16 X, INT16 Y, INT16 MODE) { CUR_GO(X, (INT16)(X + CHAR_W), (INT16)(Y + CHAR_H), MODE); }

static UINT8 WAIT_CHAR(void) {
    while (!DOS_KBHIT()) {
    }
    return DOS_GETCH();
}

INT16 GGETS(INT16 X, INT16 Y, char *STR, INT16 LEN) {
    INT16 N = 0;
    GFX_SETCOLOR(15);
    CHGCOLOR(FIELD_COLOR);
    BLANK(X, Y, LEN);
    UNDERLINE(X, Y, LINE_NORMAL);
    for (;;) {
        UINT8 C = WAIT_CHAR();
        INT16 AT = (INT16)(X + CHAR_W * N);
        if (C == CH_ENTER || C == CH_ESC) {
            UNDERLINE(AT, Y, LINE_XOR);
            // Enter pressed at once returns 0 and leaves STR's earlier text in place.
            return C == CH_ENTER ? N : -1;
        }
        if (C == CH_EXTENDED) {
            // Up arrives as 0, 0x48; without this read the 0x48 would be typed as "H".
            WAIT_CHAR();
        } else if (C == CH_BACKSPACE) {
            if (N > 0) {
                // XOR removes the underline only at the place it was drawn, so this precedes the
                // change of N.
                UNDERLINE(AT, Y, LINE_XOR);
                N--;
                ERASE((INT16)(X + CHAR_W * N), Y);
                UNDERLINE((INT16)(X + CHAR_W * N), Y, LINE_NORMAL);
                STR[N] = 0;
            }
        } else if (C >= FIRST_TAKEN && C <= LAST_TAKEN && N < LEN) {
            char ONE[2];
            STR[N] = (char)C;
            // N is below LEN here, so the zero lands at STR[LEN] at the furthest.
            STR[N + 1] = 0;
            UNDERLINE(AT, Y, LINE_XOR);
            ONE[0] = (char)C;
            ONE[1] = 0;
            GFX_OUTTEXTXY(AT, Y, ONE);
            N++;
            UNDERLINE((INT16)(AT + CHAR_W), Y, LINE_NORMAL);
        }
    }
}

void CLEAR_KBUF(void) {
    UINT16 WORD;
    while (BIOS_KBD_PEEK(&WORD)) BIOS_KBD_READ();
}
