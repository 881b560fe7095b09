// The DOS console's output. (Placeholder until the text screen lands: passes the
// characters straight to the host's standard output.)
#include <cstdio>

#include "platform/pc.h"
#include "platform/sim/dos.h"
#include "platform/sim/machine.h"

namespace sim {
void console_write(const char *s, size_t n) {
    fwrite(s, 1, n, stdout);
    fflush(stdout);
}
} // namespace sim

void DOS_PUTS(const char *S) {
    sim::spend_call();
    sim::console_write(S, strlen(S));
}
