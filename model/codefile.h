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

/* Writes the layout to FILE: 0 when every byte was written and the file replaced,
 * -1 otherwise, with an existing FILE left as it was. A read-only FILE, or one that
 * is no plain file, is never replaced. */
INT16 WRITE_KEY(const char *FILE);

/* Reads FILE into the layout: 0, or CODEFILE_NOT_FOUND, or CODEFILE_WRONG_SIZE when
 * it is shorter than this build's code file or longer by more than padding. Both
 * are found before anything is read, and leave the layout as it was; a read that
 * fails after that (the disk's own error, or a file cut short meanwhile) also gives
 * CODEFILE_WRONG_SIZE, with the layout read only in part (there is no room for a
 * second copy of it). A symbol, key string or display text without
 * its zero byte is cut to what its array holds. The program's roads read through
 * READ_CODEFILE (capture/), which first completes the 120-key builds' key names. */
INT16 READ_KEY(const char *FILE);

/* ---- replacing a file safely --------------------------------------------------- */
/* 1 when FILE is missing, or a plain file that may be written: the read-only
 * attribute counts whoever runs the program (on the host the owner's write bit, for
 * root too), and opening it for writing also asks the host. A link that leads
 * nowhere, a directory or a device may not be replaced. */
INT16 MAY_REPLACE(const char *FILE);

/* Every file the program writes (code file, listing) goes into a work file beside
 * it, made new under a name that nothing else has (KBPROG00.$$$ .. KBPROG99.$$$),
 * and takes the file's place only when it is complete. A work name that is already
 * taken is passed over, and what stands there is never touched; a work file is never
 * written through a link (DOS_CREATE_NEW). */

#define WORKNAME_SIZE 160  /* FILE's directory part (DOS allows 67 bytes) and an 8.3 work name */

/* Opens a new work file for FILE, its name into WORK: the handle, or -1 when FILE
 * may not be replaced (read-only, a directory or device, not writable) or no work
 * file can be made. */
INT16 WORK_CREATE(const char *FILE, char *WORK);

/* Closes work file H; when GOOD and the close worked, it replaces FILE (the old one
 * moved aside under a free KBPROGnn.$$B name meanwhile, and brought back if the new
 * one cannot take its name). Otherwise the work file is removed. 0 when FILE now
 * holds the work file's contents, else -1 with FILE as it was. */
INT16 WORK_FINISH(INT16 H, INT16 GOOD, const char *WORK, const char *FILE);

#endif
