// Scripted editor sessions of the Edit menu's commands, the key-string input and the
// key tests: each runs a built deliverable headless with the input script given here,
// in a scratch directory, and checks the code file it saves (byte for byte against
// the file the model writes for the layout the session must leave), the programmable
// keyboard's log and memory, and its snapshots against reference images in
// tests/golden/ (e2e-editcmds-*; rewrite with KB_REGOLDEN=1 and look at them).
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>

#include "capture/codetables.h"
#include "link/program.h"
#include "model/codefile.h"
#include "model/layout.h"
#include "platform/sim/console.h"
#include "platform/sim/progkbd.h"
#include "platform/sim/romfont.h"
#include "platform/sim/snapshot.h"
#include "tests/e2e/session.h"
#include "tests/support/golden.h"
#include "tests/support/simfixture.h"
#include "tests/support/wirelog.h"

namespace fs = std::filesystem;
using namespace kbtest;

namespace {

// Runs the deliverable of CFG with SCRIPT, with the keyboard's log in wire.log and its
// memory in memory.txt.
Outcome run_script(const KBCONFIG *cfg, const std::string &script, const std::string &display = "vga") {
    write_file("session.script", script);
    return run_deliverable(cfg->PROGRAM, "session.script", display,
                           "KBPROG_SIM_LOG=wire.log KBPROG_SIM_MEMORY=memory.txt");
}

::testing::AssertionResult golden(const std::string &name, const std::string &snapshot) {
    return matches_golden("e2e-editcmds-" + name, snap(snapshot));
}

// The text of COUNT character places at (X, Y) of a snapshot, read as the glyphs
// whose pixels are the white ones; '?' where no glyph matches. A picture that lacks
// those places (no snapshot was taken) has no text: "(no picture)".
std::string snap_text(const sim::Screen &s, int x, int y, int count) {
    if (x < 0 || y < 0 || x + 8 * count > s.width || y + 8 > s.height) return "(no picture)";
    const sim::Font8x8 &f = sim::rom_font();
    std::string out;
    for (int i = 0; i < count; i++) {
        uint8_t rows[8] = {};
        for (int r = 0; r < 8; r++)
            for (int c = 0; c < 8; c++) {
                const uint8_t *p = s.at(x + 8 * i + c, y + r);
                if (p[0] > 200 && p[1] > 200 && p[2] > 200) rows[r] |= uint8_t(0x80 >> c);
            }
        char found = '?';
        for (int g = 0x20; g < 0x7F && found == '?'; g++)
            if (memcmp(&f[size_t(g) * 8], rows, 8) == 0) found = char(g);
        out += found;
    }
    while (!out.empty() && out.back() == ' ') out.pop_back();
    return out;
}

std::string upper_line(const std::string &snapshot) { return snap_text(snap(snapshot), 0, 106 - 18, 70); }
std::string lower_line(const std::string &snapshot) { return snap_text(snap(snapshot), 0, 106 - 10, 80); }

// The layout of CFG as the editor starts it when it finds no code file.
void editor_start_layout(const KBCONFIG *cfg) {
    fresh_machine(cfg);
    ASSERT_EQ(READ_CODEFILE("missing.cod"), -1);
    DEFAULT_SYMBOLS();
}

// The code file the model writes for that layout changed by EDIT.
std::string expected_file(const KBCONFIG *cfg, const std::function<void()> &edit) {
    editor_start_layout(cfg);
    edit();
    EXPECT_EQ(WRITE_KEY("expected.cod"), 0);
    std::string bytes = read_file("expected.cod");
    fs::remove("expected.cod");
    return bytes;
}

// Two code files byte for byte; the first difference when they are not the same.
::testing::AssertionResult same_file(const std::string &saved, const std::string &expected) {
    if (saved == expected) return ::testing::AssertionSuccess();
    if (saved.size() != expected.size())
        return ::testing::AssertionFailure() << "saved " << saved.size() << " bytes, expected " << expected.size();
    size_t i = 0;
    while (saved[i] == expected[i]) i++;
    return ::testing::AssertionFailure() << "first difference at offset " << i << ": saved " << int(uint8_t(saved[i]))
                                         << ", expected " << int(uint8_t(expected[i]));
}

void set_key(int k, const char *symbol, int code, int atri) {
    snprintf(SYMBL[k], SYMBOL_SIZE, "%s", symbol);
    FKYCODE[k] = UINT8(code);
    KEYATRI[k] = UINT8(atri);
}

void set_string(int k, std::initializer_list<int> codes, const char *text) {
    snprintf(SYMBL[k], SYMBOL_SIZE, "%.12s", KEYSTRS);
    FKYCODE[k] = 0;
    KEYATRI[k] = UINT8(k + 1);
    memset(KEYSTR[k], 0, KEYSTR_CODES);
    int n = 0;
    for (int c : codes) KEYSTR[k][n++] = UINT8(c);
    KEYSTR[k][KEYSTR_INUSE] = 1;
    snprintf(KREALSTR[k], REALSTR_SIZE, "%s", text);
}

void set_null(int k) {
    snprintf(SYMBL[k], SYMBOL_SIZE, "%s", "NULL");
    FKYCODE[k] = 0;
    KEYATRI[k] = NULLKEY_ATRI;
}

// The script lines that leave the start screen (any key) ...
const std::string START = "wait 300\npress Space\n";
// ... and that save with ALT-S and quit with ALT-X.
const std::string SAVE_AND_QUIT = "press LAlt+S\npress LAlt+X\n";

class EditSession : public SimTest {};

// ---- the defining commands ---------------------------------------------------------------

TEST_F(EditSession, FunctionRedefineShiftF1OnKeyNumber5) {
    Outcome r = run_script(&CONFIG_K128C, START + R"(
press LAlt+U
press Right
press Right
press Right
press Right
press Enter
snap press
press LShift+F1
snap defined
press Esc
)" + SAVE_AND_QUIT);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(upper_line("press"), "Press one key , for key number 5");
    EXPECT_TRUE(golden("function-press", "press"));
    EXPECT_TRUE(golden("function-defined", "defined"));
    EXPECT_TRUE(same_file(read_file("k128.cod"), expected_file(&CONFIG_K128C, [] { set_key(4, "F1", 0x05, 0x02); })));
}

TEST_F(EditSession, CodeRedefineWithTheLockKeysFrozenThenQuitSaves) {
    Outcome r = run_script(&CONFIG_K128C, START + R"(
press LAlt+C
press Enter
press CapsLock
press Right
press Enter
press LShift
press Right
press Enter
press KPEnter
press Esc
snap defined
press LAlt+X
snap question
press Y
)");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(upper_line("question"), "You have make some change , Do you want to Save ? Y/n");
    EXPECT_TRUE(golden("code-defined", "defined"));
    EXPECT_TRUE(same_file(read_file("k128.cod"), expected_file(&CONFIG_K128C, [] {
                    set_key(0, "Caps Lock", 0x58, 0);
                    set_key(1, "Shift (L)", 0x12, 0);
                    set_key(2, "Enter (R)", 0x5A, 0x80);
                })));
}

TEST_F(EditSession, KeyLockRedefineAsksAgainFor7And0And3ChangesEntry2) {
    Outcome r = run_script(&CONFIG_K128C, START + R"(
press LAlt+L
type 7
press Enter
snap after-7
type 0
press Enter
snap after-0
type 3
press Enter
snap press
press LCtrl+A
snap defined
press Esc
)" + SAVE_AND_QUIT);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(upper_line("after-7"), "Input Key lock position 1-6 :");
    EXPECT_EQ(upper_line("after-0"), "Input Key lock position 1-6 :");
    EXPECT_EQ(upper_line("press"), "Press one key , for key lock position 3");
    EXPECT_TRUE(golden("keylock-defined", "defined"));
    EXPECT_TRUE(same_file(read_file("k128.cod"), expected_file(&CONFIG_K128C, [] {
                    snprintf(LSYMBOL[2], SYMBOL_SIZE, "%s", "a");
                    LKYCODE[2] = 0x1C;
                    LKEYATRI[2] = 0x01;
                })));
}

TEST_F(EditSession, NullKeyDefineTakesTheRangeOfEachBuild) {
    const struct {
        const KBCONFIG *cfg;
        const char *refused, *taken;
    } cases[] = {{&CONFIG_K128C, "129", "128"}, {&CONFIG_K120M, "121", "120"}, {&CONFIG_K120C, "0", "120"},
                 {&CONFIG_K78M, "79", "78"}, {&CONFIG_K78C, "99", "78"}};
    for (auto &c : cases) {
        SCOPED_TRACE(c.cfg->NAME);
        Outcome r = run_script(c.cfg, START + "press LAlt+N\ntype " + c.refused + "\npress Enter\nsnap refused\ntype " +
                                          c.taken + "\npress Enter\nsnap defined\npress Esc\n" + SAVE_AND_QUIT);
        EXPECT_EQ(r.status, 0) << r.err;
        std::string prompt = std::string("Input Key position 1-") + std::to_string(c.cfg->KEYS) + " :";
        EXPECT_EQ(upper_line("refused"), prompt);
        EXPECT_EQ(upper_line("defined"), prompt);
        if (c.cfg == &CONFIG_K78C) {
            EXPECT_TRUE(golden("null-k78c", "defined"));
        }
        std::string saved = read_file(c.cfg->DEFFILE);
        int last = c.cfg->KEYS - 1;
        EXPECT_TRUE(same_file(saved, expected_file(c.cfg, [last] { set_null(last); })));
        fs::remove(c.cfg->DEFFILE);
    }
}

TEST_F(EditSession, KeyStringDefineOnKeyNumber5MovesTheCursorToKeyNumber6) {
    Outcome r = run_script(&CONFIG_K128C, START + R"(
press LAlt+K
press Right
press Right
press Right
press Right
press Enter
snap input
press LShift
press A
snap typing
press LShift
press Enter
snap end-question
press Y
snap next
press Esc
)" + SAVE_AND_QUIT);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(snap_text(snap("input"), 0, 106 - 18, 20), "Input Key String :");
    EXPECT_EQ(snap_text(snap("typing"), 0, 106 - 10, 80), "Key count : 2  18 28");
    EXPECT_EQ(snap_text(snap("end-question"), 0, 106 - 10, 80), "End of key string input [Y/N] ?");
    EXPECT_TRUE(golden("keystring-typing", "typing"));
    EXPECT_TRUE(golden("keystring-next", "next")); // the cursor on key number 6
    EXPECT_TRUE(same_file(read_file("k128.cod"), expected_file(&CONFIG_K128C, [] { set_string(4, {0x12, 0x1C, 0x99}, "S^aS^BREAK"); })));
}

TEST_F(EditSession, TheKeyStringCasesOfTheInput) {
    // One key string per key, numbers 1 to 7; the Esc answered Y on key number 8 ends
    // the command and changes nothing.
    std::string sixteen;
    for (char c : std::string("abcdefghijklmnopq")) sixteen += std::string("type ") + c + "\n";
    Outcome r = run_script(&CONFIG_K128C, START + "press LAlt+K\n" +
                                              // 1: Shift a Shift
                                              "press Enter\npress LShift\npress A\npress LShift\npress Enter\npress Y\n"
                                              // 2: the release added at the end
                                              "press Enter\npress LShift\npress A\npress Enter\npress Y\n"
                                              // 3: 16 keys, the 17th dropped
                                              "press Enter\n" + sixteen + "snap full\npress Enter\npress Y\n"
                                              // 4: delete after a modifier
                                              "press Enter\npress A\npress LShift\npress B\npress LShift\npress C\n"
                                              "press Backspace\nsnap delete-question\npress Y\npress Enter\npress Y\n"
                                              // 5: right and left Alt
                                              "press Enter\npress RAlt\npress RAlt\npress LAlt\npress LAlt\npress Enter\npress Y\n"
                                              // 6: Enter answered N is a key
                                              "press Enter\npress A\npress Enter\npress N\npress Enter\npress Y\n"
                                              // 7: Backspace and Esc answered N are keys
                                              "press Enter\npress Backspace\npress N\npress Esc\npress N\npress Enter\npress Y\n"
                                              // 8: Esc answered Y
                                              "press Enter\npress X\npress Esc\nsnap escape-question\npress Y\nsnap ended\n" +
                                              SAVE_AND_QUIT);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(snap_text(snap("full"), 0, 106 - 10, 80),
              "Key count : 16  28 50 33 35 36 43 52 51 67 59 66 75 58 49 68 77");
    EXPECT_EQ(snap_text(snap("delete-question"), 0, 106 - 10, 80), "Delete Last key [Y/N] ?");
    EXPECT_EQ(snap_text(snap("escape-question"), 0, 106 - 10, 80), "Escape Key string function [Y/N] ?");
    EXPECT_TRUE(golden("keystrings-ended", "ended"));
    std::string expected = expected_file(&CONFIG_K128C, [] {
        set_string(0, {0x12, 0x1C, 0x99}, "S^aS^BREAK");
        set_string(1, {0x12, 0x1C, 0x99}, "S^a");
        set_string(2, {0x1C, 0x32, 0x21, 0x23, 0x24, 0x2B, 0x34, 0x33, 0x43, 0x3B, 0x42, 0x4B, 0x3A, 0x31, 0x44, 0x4D},
                   "abcdefghijklmnop");
        set_string(3, {0x1C, 0x12, 0x32, 0x99}, "aS^bS^BREAK");
        set_string(4, {0xA0, 0xA1, 0x11, 0x9B}, "A^A^BREAKA^A^BREAK");
        set_string(5, {0x1C, 0x5A}, "aEnter");
        set_string(6, {0x66, 0x76}, "\x1B" "Esc");
    });
    EXPECT_TRUE(same_file(read_file("k128.cod"), expected));
}

// ---- programming from the editor -------------------------------------------------------------

TEST_F(EditSession, ProgrammingSendsTheEditedLayout) {
    Outcome r = run_script(&CONFIG_K128C, START + R"(
press LAlt+U
press Right
press Right
press Right
press Right
press Enter
press LShift+F1
press Esc
press LAlt+K
press Right
press Enter
press LShift
press A
press Enter
press Y
press Esc
press LAlt+N
type 7
press Enter
press Esc
press LAlt+L
type 3
press Enter
press LCtrl+A
press Esc
press LAlt+P
press LAlt+X
press N
)");
    EXPECT_EQ(r.status, 0) << r.err;
    std::string log = wire_log_bytes(read_file("wire.log")), memory = read_file("memory.txt");

    // The same layout programmed in-process: the stream and the memory it must give.
    editor_start_layout(&CONFIG_K128C);
    set_key(4, "F1", 0x05, 0x02);
    set_string(5, {0x12, 0x1C, 0x99}, "S^a");
    set_null(6);
    snprintf(LSYMBOL[2], SYMBOL_SIZE, "%s", "a");
    LKYCODE[2] = 0x1C;
    LKEYATRI[2] = 0x01;
    NOW_TEXT = 1;
    std::string text_screen;
    sim::text_set_mirror(sim::MirrorMode::Plain, &text_screen); // its status lines stay off the test's output
    ASSERT_EQ(DO_PROGRAM(), 0);
    std::string stream = sim::progkbd_wire_text();
    size_t at = log.find("<- EC\n");
    ASSERT_NE(at, std::string::npos) << "no programming in the log";
    EXPECT_EQ(log.substr(at, stream.size()), stream);
    EXPECT_EQ(log.find("<- EC\n", at + 1), std::string::npos) << "programmed once";
    EXPECT_EQ(memory, sim::progkbd_memory_text());
    EXPECT_NE(memory.find("key 20 05 02\n"), std::string::npos) << memory;
    EXPECT_NE(memory.find("string 06 12 1C 99\n"), std::string::npos) << memory;
    EXPECT_NE(memory.find("lock 3 1C 01\n"), std::string::npos) << memory;
}

// ---- the key tests ----------------------------------------------------------------------

// Key numbers pressed until every key has been seen: each press marks all keys of
// the same definition, so the test finishes on the press that sets the last flag.
int keys_until_finished(const KBCONFIG *cfg) {
    editor_start_layout(cfg);
    std::vector<bool> seen(NKEYS, false);
    int count = 0, n = 0;
    while (count < NKEYS) {
        for (int j = 0; j < NKEYS; j++)
            if (!seen[j] && SYMBL[j] == std::string(SYMBL[n]) && FKYCODE[j] == FKYCODE[n] && KEYATRI[j] == KEYATRI[n])
                seen[j] = true, count++;
        n++;
    }
    return n;
}

TEST_F(EditSession, TheKeyTestOfEachBuildsDefaultLayoutFinishes) {
    for (const KBCONFIG *cfg : all_configs()) {
        SCOPED_TRACE(cfg->NAME);
        int last = keys_until_finished(cfg);
        std::string script = START + "press LAlt+P\npress LAlt+T\n";
        for (int n = 1; n <= last; n++) script += "matrix " + std::to_string(n) + "\n";
        script += "snap finish\npress Space\nsnap after\npress LAlt+X\n";
        Outcome r = run_script(cfg, script);
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(upper_line("finish"), "Test keys finish ! , press any key");
        EXPECT_TRUE(golden(std::string("keytest-finish-") + cfg->NAME, "finish"));
        EXPECT_EQ(upper_line("after"), "");
        EXPECT_EQ(read_file(cfg->DEFFILE), "") << "the test changed nothing to save";
        fs::remove_all("snaps");
    }
}

TEST_F(EditSession, ANullKeyOrAKeyStringKeyNeverFinishesTheKeyTestTwoEscEndIt) {
    std::string script = START + "press LAlt+N\ntype 5\npress Enter\npress Esc\n" +
                         "press LAlt+K\npress Right\npress Right\npress Right\npress Right\npress Right\npress Enter\n"
                         "type z\npress Enter\npress Y\npress Esc\npress LAlt+P\npress LAlt+T\n";
    for (int n = 1; n <= CONFIG_K128C.KEYS; n++) script += "matrix " + std::to_string(n) + "\n";
    script += "snap all-pressed\npress Esc\nsnap one-esc\npress Esc\nsnap ended\npress LAlt+X\npress N\n";
    Outcome r = run_script(&CONFIG_K128C, script);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(upper_line("all-pressed"), "Test keys finish ! , press any key");
    EXPECT_TRUE(golden("keytest-never-finishes", "all-pressed"));
    // Esc marks key numbers 1 and 17 (both Esc) and the test goes on.
    EXPECT_EQ(upper_line("one-esc"), "Key position 17");
    EXPECT_TRUE(golden("keytest-ended", "ended"));      // the grid drawn again
}

TEST_F(EditSession, TheKeyLockTestWithTheSixPositionsAndWithOneEsc) {
    Outcome r = run_script(&CONFIG_K128C, START + R"(
press LAlt+P
press LAlt+Y
lock 1
lock 2
lock 3
lock 4
lock 5
lock 6
snap finish
press Space
snap after
press LAlt+Y
lock 2
snap one
press Esc
snap ended
press LAlt+X
)");
    EXPECT_EQ(r.status, 0) << r.err << " (after the single Esc ALT-X ends the program)";
    EXPECT_EQ(upper_line("finish"), "Test key lock finished ! , press any key");
    EXPECT_TRUE(golden("locktest-finish", "finish"));
    EXPECT_EQ(upper_line("one"), "Key lock position 2");
    EXPECT_TRUE(matches_golden("e2e-start-grid", snap("ended")));
}

// ---- taking changes back (ALT-Z) -----------------------------------------------------------

// Save as NAME through the File menu (item 3).
std::string save_as(const std::string &name) { return "press LAlt+F\npress Down\npress Down\npress Enter\ntype " + name + "\npress Enter\n"; }

// The five defining commands, then ALT-Z again and again: each change comes back in
// turn, the last first (a key-string key redefined by code gets its slot back), the
// cell drawn again and the notice on the lower status line, until nothing is left.
// On both displays (Hercules: the key-lock cells and the notice bar of its own).
TEST_F(EditSession, UndoTakesBackEachKindOfChangeInTurn) {
    const std::string script = START + R"(
press LAlt+C
press Enter
press A
press Esc
press LAlt+U
press Right
press Enter
press LShift+F1
press Esc
press LAlt+L
type 3
press Enter
press LCtrl+A
press Esc
press LAlt+K
press Right
press Right
press Right
press Enter
type z
press Enter
press Y
press Esc
press LAlt+N
type 7
press Enter
press Esc
press LAlt+C
press Left
press Enter
press B
press Esc
snap six
)" + save_as("all.cod") + R"(
press LAlt+Z
snap undo-1
)" + save_as("one.cod") + R"(
press LAlt+Z
snap undo-2
press LAlt+Z
snap undo-3
)" + save_as("mid.cod") + R"(
press LAlt+Z
snap undo-4
press LAlt+Z
snap undo-5
press LAlt+Z
snap undo-6
press LAlt+Z
snap nothing
)" + save_as("end.cod") + "press LAlt+X\n";
    const char *notices[] = {"Undone : Code redefine of key number 5",
                             "Undone : Null Key define of key number 7",
                             "Undone : Key String define of key number 5",
                             "Undone : Key Lock redefine of key lock position 3",
                             "Undone : Function redefine of key number 2",
                             "Undone : Code redefine of key number 1"};
    auto first = [] {
        set_key(0, "a", 0x1C, 0);
        set_key(1, "F1", 0x05, 0x02);
        snprintf(LSYMBOL[2], SYMBOL_SIZE, "%s", "a");
        LKYCODE[2] = 0x1C;
        LKEYATRI[2] = 0x01;
    };
    for (const char *display : {"vga", "hercules"}) {
        SCOPED_TRACE(display);
        std::string on = std::string(display) == "vga" ? "" : "hercules-";
        Outcome r = run_script(&CONFIG_K128C, script, display);
        EXPECT_EQ(r.status, 0) << r.err;
        for (int i = 0; i < 6; i++) EXPECT_EQ(lower_line("undo-" + std::to_string(i + 1)), notices[i]) << i;
        EXPECT_EQ(lower_line("nothing"), "Nothing to undo");
        EXPECT_TRUE(golden(on + "undo-3", "undo-3")); // keys 5 and 7 as at start, the rest as edited
        EXPECT_TRUE(golden(on + "undo-6", "undo-6")); // the key-lock cell drawn as its command draws it
        EXPECT_TRUE(same_file(read_file("all.cod"), expected_file(&CONFIG_K128C, [&] {
                        first();
                        set_string(4, {0x1A}, "z");
                        set_key(4, "b", 0x32, 0);
                        KEYSTR[4][KEYSTR_INUSE] = 0; // freed by the code redefine
                        set_null(6);
                    })));
        EXPECT_TRUE(same_file(read_file("one.cod"), expected_file(&CONFIG_K128C, [&] {
                        first();
                        set_string(4, {0x1A}, "z"); // its slot in use again
                        set_null(6);
                    })));
        EXPECT_TRUE(same_file(read_file("mid.cod"), expected_file(&CONFIG_K128C, first)));
        EXPECT_TRUE(same_file(read_file("end.cod"), expected_file(&CONFIG_K128C, [] {})));
        fs::remove_all("snaps");
        for (const char *f : {"all.cod", "one.cod", "mid.cod", "end.cod"}) fs::remove(f);
    }
}

// HAS_EDIT after the changes taken back: the quit question comes only when the layout
// is not the one in its file.
TEST_F(EditSession, UndoBackToTheSavedLayoutLeavesNothingToSave) {
    const std::string edit = "press LAlt+N\ntype 5\npress Enter\npress Esc\n";
    const std::string undo = "press LAlt+Z\n";
    const struct {
        const char *what;
        std::string steps;
        bool asks;
    } cases[] = {
        {"edit, undo", edit + undo, false},
        {"edit, save, edit, undo", edit + "press LAlt+S\n" + edit + undo, false},
        {"edit, save, undo", edit + "press LAlt+S\n" + undo, true},
        {"edit, save, undo, edit, undo", edit + "press LAlt+S\n" + undo + edit + undo, true},
        {"edit, edit, undo", edit + edit + undo, true},
    };
    for (auto &c : cases) {
        SCOPED_TRACE(c.what);
        Outcome r = run_script(&CONFIG_K128C, START + c.steps + "press LAlt+X\nsnap asked\npress N\n");
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(fs::exists("snaps/asked.png"), c.asks);
        if (c.asks) {
            EXPECT_EQ(upper_line("asked"), "You have make some change , Do you want to Save ? Y/n");
        }
        fs::remove_all("snaps");
        fs::remove("k128.cod");
    }
}

// A file opened replaces the layout: the changes before it are not taken back.
TEST_F(EditSession, AfterOpenThereIsNothingToUndo) {
    editor_start_layout(&CONFIG_K128C);
    set_key(0, "OTHER", 0x1C, 0);
    ASSERT_EQ(WRITE_KEY("other.cod"), 0);
    std::string other = read_file("other.cod");
    Outcome r = run_script(&CONFIG_K128C, START + R"(
press LAlt+N
type 5
press Enter
press Esc
press LAlt+O
press N
type other.cod
press Enter
press LAlt+Z
snap undo
press LAlt+S
press LAlt+X
snap not-asked
)");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(lower_line("undo"), "Nothing to undo");
    EXPECT_FALSE(fs::exists("snaps/not-asked.png"));
    EXPECT_TRUE(read_file("other.cod") == other);
    EXPECT_FALSE(fs::exists("k128.cod"));
}

// 17 changes: 16 come back, the first stays; the layout is then not the start's, so
// quitting asks.
TEST_F(EditSession, TheHistoryKeepsTheLast16Changes) {
    std::string script = START + "press LAlt+N\n";
    for (int n = 1; n <= 17; n++) script += "type " + std::to_string(n) + "\npress Enter\n";
    script += "press Esc\n";
    for (int n = 17; n >= 1; n--) script += "press LAlt+Z\nsnap undo-" + std::to_string(n) + "\n";
    Outcome r = run_script(&CONFIG_K128C, script + "press LAlt+X\nsnap asked\npress Y\n");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(lower_line("undo-17"), "Undone : Null Key define of key number 17");
    EXPECT_EQ(lower_line("undo-2"), "Undone : Null Key define of key number 2");
    EXPECT_EQ(lower_line("undo-1"), "Nothing to undo");
    EXPECT_EQ(upper_line("asked"), "You have make some change , Do you want to Save ? Y/n");
    EXPECT_TRUE(same_file(read_file("k128.cod"), expected_file(&CONFIG_K128C, [] { set_null(0); })));
}

} // namespace
