/* Default layouts shared by the two builds of one key count (variants C and M differ
 * only in their matrix table). Used by the configuration files only. */
#ifndef MODEL_DEFAULTS_H
#define MODEL_DEFAULTS_H

#include "model/layout.h"

extern const UINT8 K120_DEFINEKEY[120], K120_FKYCODE[120], K120_KEYATRI[120];
extern const UINT8 K120_LDEFKEY[LOCK_ENTRIES], K120_LKYCODE[LOCK_ENTRIES], K120_LKEYATRI[LOCK_ENTRIES];
extern const char K120_KLOCK[LOCK_ENTRIES][5];

extern const UINT8 K78_DEFINEKEY[78], K78_FKYCODE[78], K78_KEYATRI[78];
extern const UINT8 K78_LDEFKEY[LOCK_ENTRIES], K78_LKYCODE[LOCK_ENTRIES], K78_LKEYATRI[LOCK_ENTRIES];
extern const char K78_KLOCK[LOCK_ENTRIES][5];

#endif
