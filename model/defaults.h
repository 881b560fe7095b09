/* Default layouts shared by the two builds of one key count (variants C and M differ
 * only in their matrix table), and the shape every configuration's default tables
 * have. Used by the configuration files only. */
#ifndef MODEL_DEFAULTS_H
#define MODEL_DEFAULTS_H

#include "model/layout.h"

/* One key count's default layout: the same seven tables for each (the legend code,
 * code and attribute of every key; the same three of the key-lock positions; the
 * key-lock labels), named by its prefix: K120_DEFINEKEY ... K120_KLOCK. */
#define DEFAULT_TABLES(PREFIX, N)                                                       \
    extern const UINT8 PREFIX##_DEFINEKEY[N], PREFIX##_FKYCODE[N], PREFIX##_KEYATRI[N]; \
    extern const UINT8 PREFIX##_LDEFKEY[LOCK_ENTRIES], PREFIX##_LKYCODE[LOCK_ENTRIES],  \
        PREFIX##_LKEYATRI[LOCK_ENTRIES];                                                \
    extern const char PREFIX##_KLOCK[LOCK_ENTRIES][5]

/* The seven tables in the order of their fields in KBCONFIG. */
#define DEFAULTS_OF(PREFIX)                                                     \
    PREFIX##_DEFINEKEY, PREFIX##_FKYCODE, PREFIX##_KEYATRI, PREFIX##_LDEFKEY, \
        PREFIX##_LKYCODE, PREFIX##_LKEYATRI, PREFIX##_KLOCK

DEFAULT_TABLES(K120, 120);
DEFAULT_TABLES(K78, 78);

#endif
