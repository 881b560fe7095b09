// The machine asked to stop; see stop.h.
#include "platform/sim/stop.h"

#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "platform/pc.h"
#include "platform/sim/machine.h"

namespace sim {
namespace {

// The handler writes this while ordinary code may be reading it, hence the type that C guarantees
// for that use.
volatile sig_atomic_t asked = 0;

void on_signal(int sig) {
    // The first signal wins: a SIGTERM arriving after a SIGINT leaves SIGINT as the one reported
    // and raised.
    if (!asked) asked = sig;
}

const int STOP_SIGNALS[] = {SIGINT, SIGTERM, SIGHUP};

} // namespace

void stop_install() {
    static bool installed = false;
    if (installed) return;
    installed = true;
    on_reset([] { asked = 0; });
    on_power_off([] {
        if (!asked) return;
        fflush(stdout);
        fprintf(stderr, "kbprog (simulated PC): stopped by signal %d (%s)\n", int(asked), strsignal(asked));
        fflush(stderr);
    });
}

void stop_catch_signals() {
    static bool caught = false;
    if (caught) return;
    caught = true;
    for (int sig : STOP_SIGNALS) {
        struct sigaction old {};
        if (sigaction(sig, nullptr, &old) == 0 && old.sa_handler == SIG_IGN) continue;
        struct sigaction sa {};
        sa.sa_handler = on_signal;
        // SA_RESTART lets interrupted system calls that can be restarted carry on instead of
        // failing with EINTR.
        sa.sa_flags = SA_RESTART;
        sigemptyset(&sa.sa_mask);
        sigaction(sig, &sa, nullptr);
    }
    signal(SIGPIPE, SIG_IGN);
}

int stop_signal() { return asked; }

void stop_request(int sig) { on_signal(sig); }

void stop_at_key_wait() {
    int sig = asked;
    if (!sig) return;
    power_off();
    // Ends as killed by the signal, as its sender expects.
    signal(sig, SIG_DFL);
    // A blocked signal would stay pending after raise, so it is unblocked first. Should raise
    // still return, the exit status follows the shell's convention, such as 143 for SIGTERM (15).
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, sig);
    sigprocmask(SIG_UNBLOCK, &set, nullptr);
    raise(sig);
    _exit(128 + sig);
}

} // namespace sim

INT16 STOP_REQUESTED(void) { return sim::stop_signal() != 0; }
