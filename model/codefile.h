/* The code file: one complete layout of one build, three sections back to back,
 * no header, size fixed by the key count (15 N + 90 + 98 N bytes). */
#ifndef MODEL_CODEFILE_H
#define MODEL_CODEFILE_H

#include "platform/clib.h"

#define CODEFILE_RECORD 15                 /* one KEYSTRU */
#define CODEFILE_SLOT 18                   /* bytes 0..17 of a key-string slot */
#define CODEFILE_SIZE(N) (15 * (N) + 90 + 98 * (N))

/* A file copied over a serial line may arrive padded to its last block: up to
 * CODEFILE_PAD_MAX bytes of CODEFILE_PAD after the layout are taken as no part of it
 * (XMODEM pads its 128- or 1024-byte blocks with 0x1A, as CP/M did). Anything else
 * after the layout (another build's file, for one) makes it no code file. */
#define CODEFILE_PAD 0x1A
#define CODEFILE_PAD_MAX 1023

/* READ_KEY's failures. */
#define CODEFILE_NOT_FOUND (-1)   /* no plain file of that name can be opened */
#define CODEFILE_WRONG_SIZE (-2)  /* a file, but no code file of this build */
#define CODEFILE_TORN (-3)        /* a read failed after the layout began to change: it holds part of the file */
#define CODEFILE_UNREADABLE (-4)  /* a seek or read failed before anything changed (a disk error, a file cut short meanwhile) */

/* Writes the layout to FILE: 0 when every byte was written, committed to the disk
 * and the file replaced, -1 otherwise. A read-only FILE, or one that is no plain
 * file (a link that leads nowhere among them), is never written. The file keeps what
 * it is besides its bytes (WORK_CREATE). */
INT16 WRITE_KEY(const char *FILE);

/* Reads FILE into the layout: 0, or CODEFILE_NOT_FOUND, or CODEFILE_WRONG_SIZE when
 * it is shorter than this build's code file or longer by more than padding, or
 * CODEFILE_UNREADABLE. The whole layout is read once before anything of it goes
 * into the model, so a file that is no code file, or that cannot be read to its end,
 * leaves the layout as it was (there is no room for a second copy of it). Only a
 * read that fails on the second pass leaves the layout in part read: CODEFILE_TORN,
 * and the caller must treat the layout as changed and as no file's. A symbol, key
 * string or display text without its zero byte is cut to what its array holds. The
 * program's roads read through READ_CODEFILE (capture/), which first completes the
 * 120-key builds' key names. */
INT16 READ_KEY(const char *FILE);

/* ---- replacing a file safely --------------------------------------------------- */
/* 1 when FILE is missing, or a plain file that may be written: the read-only
 * attribute counts whoever runs the program (on the host the owner's write bit, for
 * root too), and opening it for writing also asks the host. A link that leads
 * nowhere, a directory or a device may not be replaced. */
INT16 MAY_REPLACE(const char *FILE);

/* Every file the program writes (code file, listing) is written so that the old one
 * is never put at risk. The bytes go into a work file beside it, made new under a
 * name that nothing else has (KBPROG00.$$$ .. KBPROG99.$$$), which takes its place
 * only when complete and on the disk. A work name that is taken is passed over, and
 * what stands there is never touched; a work file is never written through a link
 * (DOS_CREATE_NEW).
 *
 * A listing (SAFE_NEW) is a new file under its name, whatever stood there: a link
 * there is replaced, not followed, and a file that had other names keeps its bytes
 * under them. A layout (SAFE_KEEP: a code file, a layout's text) is the user's file
 * and stays what it is:
 *
 * - A link is followed: the file it leads to is written, in its own folder.
 * - The work file gets the old file's owner and mode before it takes its place.
 * - A file that a new one cannot stand in for (it has other names, or the new file
 *   cannot have its owner), and a file in a folder where no file can be made (not
 *   one whose every work name is taken: that is refused), is written in place: first its old bytes are copied to a free KBPROGnn.$$B beside it
 *   where one can be made, then a zero byte goes after its end, so that until the
 *   write is complete it is no code file of any build; at the end it is cut to its new
 *   length and the copy removed. A write that fails puts the old bytes back from the
 *   copy. Without a copy a failure leaves the file marked as no code file (the
 *   layout is still in memory, and the failure is reported).
 *
 * Should the machine go off meanwhile (after any one DOS call), the name holds the
 * old file or the new one whole, or (between the two renames of a replace, or in the
 * middle of a write in place) it holds none or no code file and the layout is whole
 * under a work name beside it, where FIND_LEFT_BEHIND finds it at the next start.
 * Only a write in place without a copy can lose the old layout then (the file is
 * marked as no code file, never read as a mixed layout). */

#define WORKNAME_SIZE 256  /* FILE's directory part (DOS allows 67 bytes; a host link's target more) and an 8.3 work name */

typedef struct SAFE_FILE {
    INT16 H;                   /* where the bytes go */
    INT16 IN_PLACE;            /* 1: H is the file itself */
    char FILE[WORKNAME_SIZE];  /* the file, its links followed */
    char WORK[WORKNAME_SIZE];  /* the work file; in place the copy of the old bytes, or "" */
} SAFE_FILE;

#define SAFE_NEW 0   /* WORK_CREATE: a new file under the name (a listing) */
#define SAFE_KEEP 1  /* WORK_CREATE: the file stays what it is (a layout) */

/* Opens FILE for a safe write HOW into S: the handle to write to (from its start), or
 * -1 when FILE may not be replaced (read-only, a directory or device, a link that
 * leads nowhere), or nothing can be written. */
INT16 WORK_CREATE(const char *FILE, SAFE_FILE *S, INT16 HOW);

/* Ends the write of S: when GOOD, and the commit and close worked, the file holds
 * what was written: 0. Otherwise -1 with the file as it was (a work file is removed;
 * in place the old bytes put back where a copy of them was kept). */
INT16 WORK_FINISH(SAFE_FILE *S, INT16 GOOD);

/* 1 when a save cut short (the machine off) left a whole code file of this build
 * under a work name beside FILE (its links followed), and that name into OUT (cut to
 * SIZE); else 0. KBPROGnn.$$$ (a new layout) are looked at before KBPROGnn.$$B (an
 * old one). */
INT16 FIND_LEFT_BEHIND(const char *FILE, char *OUT, INT16 SIZE);

#endif
