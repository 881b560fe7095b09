/* Selecting a configuration by name, for the programs that carry all five. */
#include "model/config.h"

static const KBCONFIG *const ALLCONFIGS[] = {&CONFIG_K128C, &CONFIG_K120M, &CONFIG_K120C, &CONFIG_K78M, &CONFIG_K78C};

const KBCONFIG *FIND_CONFIG(const char *NAME) {
    UINT16 I;
    for (I = 0; I < sizeof ALLCONFIGS / sizeof ALLCONFIGS[0]; I++)
        if (strcmp(ALLCONFIGS[I]->NAME, NAME) == 0) return ALLCONFIGS[I];
    return 0;
}
