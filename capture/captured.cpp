/* The captured key: written by the capture, read by the edit commands, the key-string
 * input and the tests. */
#include "capture/captured.h"

char SYMBOL[SYMBOL_TEXT];
UINT16 KEYCODE = 0;
UINT16 ATRI = 0;
INT16 POS = -1;

void SET_SYMBOL(const char *S, INT16 MAX) {
    INT16 I;
    for (I = 0; I < MAX && I < SYMBOL_TEXT - 1 && S[I] != 0; I++) SYMBOL[I] = S[I];
    SYMBOL[I] = 0;
}
