// The machine asked to stop: SIGINT, SIGTERM and SIGHUP to a host program.
//
// A signal does not end the program where it stands, which could be between two
// bytes of a programming command (a keyboard left inside a command takes whatever
// comes next as its data). It only raises a flag, which the program reads through
// pc.h's STOP_REQUESTED():
//   - the programming run sends no more parts, closes the command in hand, makes
//     sure of a reset, writes "Program interrupted" and returns a failure (the batch
//     road then ends with exit status 2), within about a second;
//   - a program that waits for a key (the editor, a capture, the key tests) is
//     switched off there: the power-off hooks run, nothing of the layout is written,
//     and the program ends as killed by that signal, since it stands between two
//     commands then.
// A line on stderr says which signal stopped the machine.
//
// stop_catch_signals() catches the three signals (the host entry does, for the built
// programs); a signal that was ignored when the program started (nohup, a
// background job of a script) stays ignored: whoever started it asked for the run to
// go on. SIGPIPE is ignored: an output pipe that closes must not cut a command in
// two (the writes fail instead). The flag is cleared at every power-on. Tests set it
// with stop_request().
#pragma once

namespace sim {

void stop_install();           // the power-on and power-off hooks (once; install_devices)
void stop_catch_signals();     // the handlers of the built programs (once)
int stop_signal();             // the signal that asked the machine to stop, 0 for none
void stop_request(int signal); // as the signal's arrival does
// Called where the program asks for a key: switches the machine off when it has
// been asked to stop (does not return then).
void stop_at_key_wait();

} // namespace sim
