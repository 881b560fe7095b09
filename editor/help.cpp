/* The help screen; see help.h. */
#include "editor/help.h"

#include "link/kbdcmds.h"
#include "model/layout.h"
#include "platform/gfx/gfx.h"
#include "platform/pc.h"
#include "screen/draw.h"

// Draws a modal help box over the editor screen and restores the screen after one key. HELP_SCREEN
// saves the area and drawing state, has DRAW_HELP paint the box, then waits and puts everything
// back. Both take the left edge from HELP_LEFT, so the area kept and the area painted coincide.
const char *const HELPTEXT[HELP_LINES] = {
    "ALT-F  File menu              ALT-E  Edit menu",
    "ALT-C  Code redefine          ALT-U  Function redefine",
    "ALT-L  Key Lock redefine      ALT-K  Key String define",
    "ALT-T  Test Keys              ALT-Y  Test Key LOCK",
    "ALT-N  Null Key define        ALT-Z  Undo the last change",
    "ALT-O  Open                   ALT-S  Save",
    "ALT-P  Program the keyboard   ALT-X  Quit",
    "F1     This help",
    "",
    "Menu   Up, Down: an item   Enter: run it   Esc: close it",
    "Grid   Left, Right, Up, Down, Home, End: move the cursor",
    "       Enter: take the key   Esc: end the command",
    "Tests  Test Keys ends with Esc twice, Test Key LOCK with Esc",
};

#define HELP_FRAME 14        /* yellow, as the menus' frames */
#define FRAME_INSET 3
#define TITLE_DY 8           /* the title's line below the top edge */
#define TEXT_DY 24           /* the first help line's */
#define TEXT_DX 16
#define NAME_CELLS 40        /* of FILENAME shown */
#define CLOSING "Esc or any key closes the help"

// Division comes before the mask, which rounds down to a multiple of 8: a GFX_MAXX of 639 gives
// (640 - 512) / 2 = 64.
INT16 HELP_LEFT(void) { return (INT16)((GFX_MAXX() + 1 - 8 * HELP_CELLS) / 2 & ~7); }

/* Text on the box's background, centred in it. */
static void CENTRED(INT16 Y, const char *TEXT, INT16 COLOR) {
    INT16 LEN = (INT16)strlen(TEXT);
    // Whole cells only, so an odd remainder leans left; the 30 characters of CLOSING start 17
    // cells in. TEXT must not exceed HELP_CELLS.
    PRINTG((INT16)(HELP_LEFT() + 8 * ((HELP_CELLS - LEN) / 2)), Y, "%s", COLOR, TEXT);
}

static void DRAW_HELP(void) {
    INT16 LEFT = HELP_LEFT(), RIGHT = (INT16)(LEFT + 8 * HELP_CELLS - 1);
    INT16 BOTTOM = (INT16)(HELP_TOP + HELP_ROWS - 1), X = (INT16)(LEFT + TEXT_DX), Y, I;
    char NAME[NAME_CELLS + 1];
    char TITLE[80];
    CHGCOLOR(PLAIN);
    // Bars start at 16, 24, ... 216: 26 of them, ending at BOTTOM, 223.
    for (Y = HELP_TOP; Y < BOTTOM; Y = (INT16)(Y + 8)) BLANK(LEFT, Y, HELP_CELLS);
    // The text fields leave the write mode at XOR, which would mix the frame with the background.
    GFX_SETWRITEMODE(GFX_COPY);
    GFX_SETCOLOR(HELP_FRAME);
    GFX_RECTANGLE((INT16)(LEFT + FRAME_INSET), (INT16)(HELP_TOP + FRAME_INSET), (INT16)(RIGHT - FRAME_INSET),
                  (INT16)(BOTTOM - FRAME_INSET));
    snprintf(TITLE, sizeof TITLE, " Help : %s ", KBCFG->TITLE);
    CENTRED((INT16)(HELP_TOP + TITLE_DY), TITLE, PROMPT_COLOR);
    Y = (INT16)(HELP_TOP + TEXT_DY);
    // Leaves Y at 170, so the file lines fall on 180 and 190, above the closing line at 206.
    for (I = 0; I < HELP_LINES; I++, Y = (INT16)(Y + HELP_LINE_STEP)) PRINTG(X, Y, "%s", 0, HELPTEXT[I]);
    COPY_TEXT(NAME, (INT16)sizeof NAME, FILENAME, (INT16)sizeof FILENAME);
    Y = (INT16)(Y + HELP_LINE_STEP);
    PRINTG(X, Y, "Files  code file %s", 0, NAME);
    Y = (INT16)(Y + HELP_LINE_STEP);
    PRINTG(X, Y, "       read at start %s , listing (File, print) %s", 0, KBCFG->DEFFILE, LISTING_FILE);
    CENTRED((INT16)(BOTTOM - FRAME_INSET - 14), CLOSING, 0);
}

INT16 HELP_SHOWN = 0;

void HELP_SCREEN(void) {
    INT16 COLOR = GFX_GETCOLOR(), MODE = GFX_GETWRITEMODE(), BLOCK = BLOCK_COLOR;
    UINT16 WORD;
    // Nothing has been changed yet, so returning here needs no restoring.
    if (GFX_KEEPAREA(HELP_LEFT(), HELP_TOP, (INT16)(HELP_LEFT() + 8 * HELP_CELLS - 1),
                     (INT16)(HELP_TOP + HELP_ROWS - 1)) != 0)
        return;
    DRAW_HELP();
    HELP_SHOWN = 1;
    // Peeking leaves the key in the buffer; READONEKEY then removes it, so the caller doesn't act
    // on it.
    while (!BIOS_KBD_PEEK(&WORD)) {
    }
    READONEKEY();
    HELP_SHOWN = 0;
    GFX_PUTBACKAREA();
    CHGCOLOR(BLOCK); /* first: on Hercules it sets the drawing colour too */
    GFX_SETCOLOR(COLOR);
    GFX_SETWRITEMODE(MODE);
}
