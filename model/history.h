/* The history of changes to the layout, so that they can be taken back one by one
 * (the editor's undo, ALT-Z). Before a command changes the definition of a key or of
 * a key-lock position it notes the definition as it stands (HISTORY_NOTE_KEY,
 * HISTORY_NOTE_LOCK); once the change is made it keeps the note as the last change
 * (HISTORY_KEEP). HISTORY_TAKE_BACK puts the last change's definition back.
 *
 * A change of a key takes its symbol, code and attribute byte, and the key-string
 * slot the command writes or frees: its 21 bytes (the in-use byte among them) and its
 * display text. A change of a key-lock position takes its symbol, code and attribute.
 *
 * Fixed memory: the last HISTORY_DEPTH changes in a ring; a further one drops the
 * oldest.
 *
 * HAS_EDIT follows the history: it knows the point at which the layout is the one in
 * its file (the start, a file opened, a save). Taking changes back to that point
 * clears HAS_EDIT; any other point sets it. Once that point cannot be reached any
 * more (its changes were dropped as the oldest, or taken back and replaced by a new
 * change), every point sets it. */
#ifndef MODEL_HISTORY_H
#define MODEL_HISTORY_H

#include "model/layout.h"

#define HISTORY_DEPTH 16
#define HISTORY_NO_SLOT 0xFF   /* a change that touches no key-string slot */

typedef struct HISTREC {
    UINT8 WHAT;                 /* the caller's name for the change (its command) */
    UINT8 LOCK;                 /* 1: INDEX is a key-lock index, 0: a key index */
    UINT8 INDEX;
    UINT8 CODE, ATRI;           /* FKYCODE and KEYATRI (LKYCODE, LKEYATRI) before */
    char SYMB[SYMBOL_SIZE];     /* SYMBL (LSYMBOL) before */
    UINT8 SLOT;                 /* the key-string slot kept, or HISTORY_NO_SLOT */
    UINT8 SLOTBYTES[KEYSTR_SIZE];
    char REAL[REALSTR_SIZE];    /* KREALSTR of that slot */
} HISTREC;

/* The definition of key index K (0..N-1) as it stands, and slot SLOT (0..N-1, else
 * none), waiting to be kept as change WHAT. */
void HISTORY_NOTE_KEY(INT16 WHAT, INT16 K, INT16 SLOT);
/* The same for key-lock index J (0..5). */
void HISTORY_NOTE_LOCK(INT16 WHAT, INT16 J);
/* The definition noted last becomes the last change. */
void HISTORY_KEEP(void);

/* The last change taken back: its definition restored, HAS_EDIT as the point now
 * reached says. The change (valid until the next change is kept), or 0 when there
 * is none. */
const HISTREC *HISTORY_TAKE_BACK(void);

/* The changes kept (0..HISTORY_DEPTH). */
INT16 HISTORY_COUNT(void);

/* The layout is in its file now (a save). */
void HISTORY_SAVED(void);

/* No changes: a layout read from a file, or the program's start. The layout is in its
 * file unless HAS_EDIT says otherwise. */
void HISTORY_CLEAR(void);

#endif
