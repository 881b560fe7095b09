/* The captured key: written by the capture, read by the edit commands, the key-string
 * input and the tests. */
#include "capture/captured.h"

char SYMBOL[SYMBOL_TEXT];
UINT16 KEYCODE = 0;
UINT16 ATRI = 0;
INT16 POS = -1;
