/* The code file: one complete layout of one build, three sections back to back,
 * no header, size fixed by the key count (15 N + 90 + 98 N bytes). */
#ifndef MODEL_CODEFILE_H
#define MODEL_CODEFILE_H

#include "platform/clib.h"

#define CODEFILE_RECORD 15                 /* one KEYSTRU */
#define CODEFILE_SLOT 18                   /* bytes 0..17 of a key-string slot */
#define CODEFILE_SIZE(N) (15 * (N) + 90 + 98 * (N))

/* Writes the layout to FILE: 0 when every byte was written and the file replaced,
 * -1 otherwise, with an existing FILE left as it was. */
INT16 WRITE_KEY(const char *FILE);

/* Reads FILE into the layout: 0, or -1 when it cannot be opened (layout unchanged). */
INT16 READ_KEY(const char *FILE);

#endif
