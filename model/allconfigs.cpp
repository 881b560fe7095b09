/* Selecting a configuration by name, for the programs that carry all five. */
#include "model/config.h"

static const KBCONFIG *const ALLCONFIGS[] = {&CONFIG_K128C, &CONFIG_K120M, &CONFIG_K120C, &CONFIG_K78M, &CONFIG_K78C};

#define CONFIG_COUNT ((INT16)(sizeof ALLCONFIGS / sizeof ALLCONFIGS[0]))

const KBCONFIG *FIND_CONFIG(const char *NAME) {
    INT16 I;
    for (I = 0; I < CONFIG_COUNT; I++)
        if (strcmp(ALLCONFIGS[I]->NAME, NAME) == 0) return ALLCONFIGS[I];
    return 0;
}

const KBCONFIG *CONFIG_AT(INT16 I) { return I >= 0 && I < CONFIG_COUNT ? ALLCONFIGS[I] : 0; }
