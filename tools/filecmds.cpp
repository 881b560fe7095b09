/* The file commands of the File menu and their shortcuts. */
#include "tools/filecmds.h"

#include "capture/codetables.h"
#include "editor/grid.h"
#include "editor/input.h"
#include "editor/menus.h"
#include "model/codefile.h"
#include "model/history.h"
#include "model/layout.h"
#include "platform/gfx/gfx.h"
#include "platform/pc.h"
#include "screen/draw.h"
#include "tools/listing.h"

#define ERASE_BAR 17         /* bar colour that erases to the background */
#define NAME_BUFFER 300

/* The name typed last in open or save as; kept from one input to the next. */
static char BBB[NAME_BUFFER];

static const char NAME_PROMPT[] = "File name =              ";
static const char SAVE_FAILED[] = "Save key code at %s failed !";
static const char PRINT_FAILED[] = "Print to %s failed !";
static const char PRINT_OVER[] = "Print to %s refused , it is the code file !";
static const char NOT_CODEFILE[] = "File name %s Not a %d keys code file !";
static const char TORN[] = "File name %s read in part only !";
static const char UNREADABLE[] = "File name %s cannot be read !";
static const char LEFT_BEHIND[] = "A save cut short left a layout in %s !";

void INIT_FILECMDS(void) { memset(BBB, 0, sizeof BBB); }

/* Drawing colour 15, the plain block colour, both status lines blank. */
static void CLEAR_STATUS(void) {
    GFX_SETCOLOR(15);
    CHGCOLOR(PLAIN);
    BLANK(0, UPPER_LINE, LINE_CELLS);
    BLANK(0, LOWER_LINE, LINE_CELLS);
}

/* A failure on the lower status line for a second. */
static void SHOW_FAILURE(const char *FORMAT, const char *NAME) {
    CHGCOLOR(PLAIN);
    BLANK(0, LOWER_LINE, LINE_CELLS);
    PRINTG(0, LOWER_LINE, FORMAT, PROMPT_COLOR, NAME);
    PAUSE_MS(MESSAGE_MS);
}

void SHOW_NOT_CODEFILE(const char *NAME) {
    CHGCOLOR(PLAIN);
    BLANK(0, LOWER_LINE, LINE_CELLS);
    PRINTG(0, LOWER_LINE, NOT_CODEFILE, PROMPT_COLOR, NAME, NKEYS);
    PAUSE_MS(MESSAGE_MS);
}

void SHOW_READ_FAILED(const char *NAME, INT16 RESULT) {
    if (RESULT == CODEFILE_WRONG_SIZE) SHOW_NOT_CODEFILE(NAME);
    else SHOW_FAILURE(RESULT == CODEFILE_TORN ? TORN : UNREADABLE, NAME);
}

void SHOW_LEFT_BEHIND(const char *WORK) {
    CHGCOLOR(PLAIN);
    BLANK(0, UPPER_LINE, LINE_CELLS);
    PRINTG(0, UPPER_LINE, LEFT_BEHIND, PROMPT_COLOR, WORK);
}

/* A name into BBB on the lower status line: -1 on Esc. The line is cleared first,
 * or the end of a longer text there (a key string's) would stay beside the prompt. */
static INT16 ASK_NAME(void) {
    CHGCOLOR(PLAIN);
    BLANK(0, LOWER_LINE, LINE_CELLS);
    PRINTG(0, LOWER_LINE, NAME_PROMPT, PROMPT_COLOR);
    return GGETS(NAME_FIELD_X, LOWER_LINE, BBB, NAME_LIMIT);
}

void DO_FILE(INT16 WHICH) {
    INT16 R;
    if (WHICH >= 1 && WHICH <= FILEI_ITEMS) PRINTG(0, LOWER_LINE, "%s", PROMPT_COLOR, FILEI[WHICH - 1]);
    switch (WHICH) {
    case 1: DO_OPEN(); break;
    case 2: DO_SAVE(); break;
    case 3: DO_SAVEAS(); break;
    case 4:
        R = DO_PRINT();
        if (R != 0) {
            SHOW_FAILURE(R == PRINT_OVER_CODEFILE ? PRINT_OVER : PRINT_FAILED, LISTING_FILE);
            CHGCOLOR(PLAIN);
            BLANK(0, LOWER_LINE, LINE_CELLS);
        }
        break;
    default: break;
    }
    PRINTG(0, LOWER_LINE, "                   ", ERASE_BAR);
    CLEAR_LAST();
}

void DO_OPEN(void) {
    if (HAS_EDIT) {
        /* The layout is about to be replaced: unsaved edits are offered for saving. */
        DO_QUITSAVE();
        CHGCOLOR(PLAIN);
        BLANK(0, UPPER_LINE, LINE_CELLS);
    }
    if (ASK_NAME() != -1) {
        INT16 R = READ_CODEFILE(BBB);
        if (R == CODEFILE_TORN) {
            /* Part of the layout is the file's, part what was there: no file's, and
             * changed, so that no save puts it over a file unasked. */
            FILENAME[0] = 0;
            HAS_EDIT = 1;
            HISTORY_CLEAR();
            REDRAW();
        }
        if (R == CODEFILE_WRONG_SIZE || R == CODEFILE_TORN || R == CODEFILE_UNREADABLE) {
            SHOW_READ_FAILED(BBB, R);
        } else if (R != 0) {
            PRINTG(0, LOWER_LINE, "File name %s Not found !", PROMPT_COLOR, BBB);
            PAUSE_MS(MESSAGE_MS);
        } else {
            COPY_TEXT(FILENAME, (INT16)sizeof FILENAME, BBB, (INT16)sizeof BBB);
            HAS_EDIT = 0;
            HISTORY_CLEAR(); /* the changes were to the layout that is gone */
            REDRAW(); /* the cursor's saved cell is taken afresh too */
        }
    }
    CLEAR_STATUS();
}

INT16 DO_SAVE(void) {
    INT16 RESULT;
    PRINTG(0, LOWER_LINE, "Save key code at %s ", PROMPT_COLOR, FILENAME);
    RESULT = WRITE_KEY(FILENAME);
    if (RESULT != 0) SHOW_FAILURE(SAVE_FAILED, FILENAME);
    else PAUSE_MS(MESSAGE_MS);
    CLEAR_STATUS();
    if (RESULT == 0) {
        HAS_EDIT = 0;
        HISTORY_SAVED();
    }
    return RESULT == 0 ? 0 : -1;
}

void DO_SAVEAS(void) {
    if (ASK_NAME() != -1) {
        if (WRITE_KEY(BBB) == 0) {
            COPY_TEXT(FILENAME, (INT16)sizeof FILENAME, BBB, (INT16)sizeof BBB);
            HAS_EDIT = 0;
            HISTORY_SAVED();
        } else {
            SHOW_FAILURE(SAVE_FAILED, BBB);
        }
    }
    CLEAR_STATUS();
    CLEAR_LAST();
}

void DO_QUITSAVE(void) {
    if (HAS_EDIT == 0) return;
    for (;;) {
        INT16 ANSWER;
        CHGCOLOR(PLAIN);
        BLANK(0, UPPER_LINE, LINE_CELLS);
        PRINTG(0, UPPER_LINE, "You have make some change , Do you want to Save ? Y/n", PROMPT_COLOR);
        ANSWER = (INT16)toupper(DOS_GETCH());
        if (ANSWER == 'Y') {
            if (DO_SAVE() == 0) return;
            continue; /* not saved: the question stands */
        }
        if (ANSWER == 'N') return;
        DOS_PUTS("\007");
    }
}
