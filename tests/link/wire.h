// Test helpers around the programmable keyboard: its settings, the bytes on the
// wire.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "tests/support/hextext.h"
#include "tests/support/simfixture.h"

namespace kbtest {

std::string hex2(int v); // one byte: "0A"

// The six key-lock commands of the model's key-lock arrays, each " EB P CC AA F4".
std::string lock_commands();

// The wire since power-on as tokens: "<EA >FA <00 >FA ..." ("<" to the keyboard).
std::string wire_tokens();
// The bytes the keyboard received, as hex text.
std::string received_text();

// The bytes the keyboard received, as a list.
std::vector<uint8_t> received_bytes();

// The REST_BYTES 0xF4 that bring the keyboard to rest before a confirmed reset, as
// hex text: "F4 F4 ... F4".
std::string rest_text();

// 1-based position of the first occurrence of BYTES in STREAM at or after FROM
// (1-based), 0 when none.
int find_bytes(const std::vector<uint8_t> &stream, const std::vector<uint8_t> &bytes, int from = 1);

// KBPROG_SIM_ANSWERS that give byte OFFSET (from 0) of COMMAND (hex text) the answer
// ANSWER ("FE" refused, "-" unanswered) at all three attempts of each of its first
// SENDS sends. RUN programs with the answers given and returns the bytes the keyboard
// received; each send is found in the run with the sends before it already refused,
// as the next whole COMMAND after the one before.
std::string refuse_sends(const std::function<std::vector<uint8_t>(const std::string &)> &run,
                         const std::string &command, int offset, int sends, const char *answer = "FE");

// Key index I a key-string key (attribute I + 1, its own slot) with the code bytes
// CODES (the first 16; the rest of the slot zero).
void key_string_key(int i, const std::vector<uint8_t> &codes);
// Every key of the build a key-string key of 16 code bytes: the longest run.
void full_layout();

// One programming run in batch text mode: the keyboard answering as ANSWERS say, the
// layout LAYOUT makes (it starts the program's state, INIT_PROGRAM); DO_PROGRAM's
// result, and what the console showed into *SHOWN.
INT16 program_with(const std::string &answers, const std::function<void()> &layout, std::string *shown);

// What the keyboard must hold for the model's layout to work, in the form of
// progkbd_memory_text: the options, every key, the string of every key-string key, the
// whole delay record, the six key-lock positions. Slots that no key uses and matrix
// codes of keys the keyboard does not have are left out: nothing ever sends them.
std::string layout_memory();
// The same parts as the simulated keyboard holds them now.
std::string held_memory();

// Powers the PC on afresh with exactly these KBPROG_SIM_* variables set.
void set_keyboard_env(const std::map<std::string, std::string> &vars);
void clear_keyboard_env(); // none set, PC on afresh

// A 128-key machine whose programmable keyboard runs with the given settings; the
// settings are cleared when the test ends.
class KeyboardTest : public SimTest {
protected:
    void TearDown() override;
    // Powers the machine on again with these KBPROG_SIM_* settings and the
    // configuration CFG in its program-start state (the console mirror back on
    // standard output).
    void keyboard(const std::map<std::string, std::string> &vars, const KBCONFIG *cfg = &CONFIG_K128C);
};

// Row ROW (1..25) of the simulated text screen, 80 characters.
std::string text_row(int row);
// Everything the console shows from now on also goes into *SINK as plain text.
void capture_console(std::string *sink);

// Seconds of machine time.
double machine_seconds();

// The mean machine time of one poll of the link's waits (AWAIT_KYBFLG) on this
// machine, measured over a few thousand of them. Waits of the link are counted in
// polls; the model's poll is 94 timer clocks, about 79 us.
double poll_seconds();

} // namespace kbtest
