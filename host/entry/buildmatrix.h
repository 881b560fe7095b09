// The running build's matrix table, as the input script asks for it: the simulated
// PC knows nothing of the build, so its host entry (and the tests' fixture) hands it
// this lookup.
#pragma once

#include "model/config.h"

namespace host {

// The matrix code of key number N (1..the build's keys) of the active configuration,
// or -1 beyond them or before a configuration is chosen.
inline int build_matrix_code(int number) {
    if (!KBCFG || number < 1 || number > KBCFG->KEYS) return -1;
    return KBCFG->MATRIXTBL[number - 1] & 0x7F;
}

} // namespace host
