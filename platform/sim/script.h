// Input scripts: a whole-program run fed from a file instead of a person.
//
//   KBPROG_SIM_SCRIPT=FILE   the run is headless and its keyboard input comes from
//                            FILE, one command per line (docs/simulated-pc.md: "Input scripts")
//
// The script drives exactly what a person drives: keys of the external PC keyboard
// (pckeyboard.h), matrix keys and the key lock of the programmable keyboard
// (progkbd_keys.h). Each keyboard event reaches the controller no sooner than 20 ms
// after the previous one, and only when the program asks for a key or whether one is
// waiting (bios.h, input_asked).
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace sim {

constexpr uint64_t SCRIPT_EVENT_SPACING = 20000000ull;  // 20 ms between keyboard events
constexpr uint64_t SCRIPT_IDLE_LIMIT = 10000000000ull;  // 10 s of waiting once used up
constexpr int EXIT_SCRIPT_REFUSED = 2;                  // unknown command or key name
constexpr int EXIT_SCRIPT_USED_UP = 3;                  // the program waits for more

// One step of a script, as parsed.
struct ScriptStep {
    enum Kind { Down, Up, MatrixDown, MatrixUp, Lock, Wait, Snap } kind;
    int value = 0;      // PC key (pckeyboard.h), key number, lock position, milliseconds
    std::string name;   // snapshot name
    int line = 0;       // line of the script it came from
};

// Parses a script; false with "line N: ..." in *error at the first bad line.
bool script_parse(const std::string &text, std::vector<ScriptStep> *steps, std::string *error);

// Runs STEPS from now on (replacing any script); the run is headless from then on.
void script_start(const std::vector<ScriptStep> &steps);
bool script_active();    // a script was started since power-on: no window
bool script_used_up();   // every step has been carried out

// What the script did, for tests: each keyboard event with its time and bytes.
struct ScriptEvent {
    uint64_t at_ns;
    int line;
    std::vector<uint8_t> bytes; // set 2, as the keyboard line got them
};
const std::vector<ScriptEvent> &script_events();

// How the run ends when the script is used up and the program has waited 10 s (the
// default prints the message, runs the power-off hooks and exits with status 3).
void script_set_end(std::function<void()> end);

// How the running build maps key number N to its matrix code (-1 beyond its keys),
// for `matrix N`: the simulated PC knows nothing of the build, so the host entry
// hands it in. Without it every `matrix` step ends the run as beyond the build.
void script_set_matrix(int (*matrix_of)(int number));

void script_install(); // registers the reset hook that reads KBPROG_SIM_SCRIPT (once)

} // namespace sim
