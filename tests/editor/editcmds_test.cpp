// The Edit menu's commands (DO_EDIT) driven by the physical keys of the simulated PC:
// what each stores in the layout, the slot rules, the cells and lines it draws, how
// it repeats and how it ends.
#include <cstring>
#include <string>
#include <vector>

#include "app/editmenu.h"
#include "capture/kybisr.h"
#include "editor/editcmds.h"
#include "editor/keystring.h"
#include "platform/sim/testapi.h"
#include "tests/support/editsession.h"
#include "tests/support/golden.h"

namespace {

using kbtest::Area;
using kbtest::KeyPlan;

// The layout arrays a command may write, copied for comparison.
struct Layout {
    // Each vector holds one layout array in index order, so a test can copy a Layout, change the
    // entries it expects to change and compare the rest untouched.
    std::vector<std::string> symbl, lsymbol, realstr;
    std::vector<int> code, atri, lcode, latri;
    std::vector<std::vector<uint8_t>> slots;
    static Layout now() {
        Layout l;
        // All MAXKEYS entries are copied, not just the KEYS of the running build, so a command
        // that writes past the last key of a 78-key build shows up in the comparison too.
        for (int i = 0; i < MAXKEYS; i++) {
            // The field is copied at its full size, bytes after the terminator included. An
            // expected symbol must therefore be padded with zeros to SYMBOL_SIZE, and leftovers of
            // a longer old symbol count as a difference.
            l.symbl.push_back(std::string(SYMBL[i], SYMBOL_SIZE));
            l.realstr.push_back(std::string(KREALSTR[i], REALSTR_SIZE));
            l.code.push_back(FKYCODE[i]);
            l.atri.push_back(KEYATRI[i]);
            // The codes are compared with the rest of the slot, so a slot freed or taken by
            // mistake is noticed even when its codes are unchanged.
            l.slots.push_back(std::vector<uint8_t>(KEYSTR[i], KEYSTR[i] + KEYSTR_SIZE));
        }
        for (int j = 0; j < LOCK_ENTRIES; j++) {
            l.lsymbol.push_back(std::string(LSYMBOL[j], SYMBOL_SIZE));
            l.lcode.push_back(LKYCODE[j]);
            l.latri.push_back(LKEYATRI[j]);
        }
        return l;
    }
    // Key index K's entries from O.
    void key_from(const Layout &o, int k) {
        symbl[k] = o.symbl[k], code[k] = o.code[k], atri[k] = o.atri[k], slots[k] = o.slots[k], realstr[k] = o.realstr[k];
    }
    // Takes in all eight vectors. Cursor position, HAS_EDIT and CURKEYSTR are not part of a
    // Layout, so the tests check those by themselves.
    bool operator==(const Layout &o) const {
        return symbl == o.symbl && lsymbol == o.lsymbol && realstr == o.realstr && code == o.code && atri == o.atri &&
               lcode == o.lcode && latri == o.latri && slots == o.slots;
    }
};

// Makes a std::string so that EXPECT_EQ compares the text and not two pointers. It stops at the
// terminator, unlike the full-size copies in Layout.
std::string sym(int k) { return SYMBL[k]; }

// Moves the grid cursor from key number 1 to key index K.
void go_to(KeyPlan &p, int k) {
    // The remainder gives the column and the quotient the row: with 16 columns, index 18 would be
    // two Rights and one Down. The moves are relative, so the cursor must still be on key number 1
    // when they are played.
    for (int i = 0; i < k % KBCFG->COLS; i++) p.press("Right");
    for (int i = 0; i < k / KBCFG->COLS; i++) p.press("Down");
}

class EditCommands : public kbtest::EditorTest {};

// Runs each command that changes the layout and gives it up with Esc at once. The title has to be
// read while the command waits, because it is wiped when the command ends.
TEST_F(EditCommands, TheTitleLineIsTheItemWithoutItsShortcutAndOneBlank) {
    const char *titles[] = {"Code redefine", "Function redefine", "Key Lock redefine", "Key String define",
                            nullptr, nullptr, "Null Key define"};
    // Items 5 and 6 are left out, which is why their titles are null pointers; an item number is
    // one more than its index in the array.
    for (int which : {1, 2, 3, 4, 7}) {
        SCOPED_TRACE(which);
        kbtest::start_editor(&CONFIG_K128C);
        std::string title;
        int bar = 0;
        KeyPlan plan;
        // The pause lets the command draw its title and reach its wait for a key before the probe
        // reads the screen. The probe writes to locals by reference, which works because run_with
        // plays the plan before they go out of scope.
        plan.pause().call([&] {
            title = kbtest::title_line();
            bar = kbtest::bar_length(0, Y1 - 26, 7);
        });
        plan.press("Esc");
        kbtest::run_with(plan, [&] { DO_EDIT(INT16(which)); });
        EXPECT_EQ(title, titles[which - 1]);
        EXPECT_EQ(bar, 21) << "20 characters of the item and one blank";
        EXPECT_EQ(kbtest::title_line(), "") << "blank after the command";
        EXPECT_EQ(kbtest::bar_length(0, Y1 - 26, 7), 0);
        EXPECT_EQ(kbtest::bar_length(0, Y1 - 18, 7), 0);
        EXPECT_EQ(IN_SELECT_KEY, 0);
        EXPECT_EQ(HAS_EDIT, 0) << "giving up stores nothing";
    }
}

TEST_F(EditCommands, FunctionRedefineCapturesShiftF1OnKeyNumber5) {
    kbtest::start_editor(&CONFIG_K128C);
    Layout before = Layout::now();
    std::string choose, press;
    KeyPlan plan;
    plan.pause().call([&] { choose = kbtest::upper_line(); });
    // Key number 5 is index 4. The plan then picks it with Enter, and the next key goes to the
    // capture and not to the cursor.
    go_to(plan, 4);
    plan.press("Enter").pause().call([&] { press = kbtest::upper_line(); });
    plan.with("LShift", "F1").pause().press("Esc");
    kbtest::run_with(plan, [] { DO_EDIT(EDIT_FUNCTION); });
    EXPECT_EQ(choose, "Use Left,Right,Up,Down to select , and ENTER to change");
    EXPECT_EQ(press, "Press one key , for key number 5");
    EXPECT_EQ(sym(4), "F1");
    EXPECT_EQ(FKYCODE[4], 0x05);
    EXPECT_EQ(KEYATRI[4], 0x02);
    EXPECT_EQ(HAS_EDIT, 1);
    // Starting from the layout before the command and changing three entries turns the comparison
    // into a check of every other key, slot and key-lock entry as well.
    Layout expected = before;
    // Two characters plus SYMBOL_SIZE - 2 zeros fill the field exactly, as Layout::now() copies
    // it.
    expected.symbl[4] = std::string("F1") + std::string(SYMBOL_SIZE - 2, '\0');
    expected.code[4] = 0x05;
    expected.atri[4] = 0x02;
    EXPECT_TRUE(Layout::now() == expected) << "only key index 4 changes";
    // The cell: number, symbol centred for two characters, the "shift" label.
    int x = kbtest::key_x(4), y = kbtest::key_y(4);
    EXPECT_EQ(kbtest::read_text(x + 4, y + 3, 1), "5");
    // The symbol's origin is 2 pixels into the cell, and a two-character symbol is moved 6 further
    // to stand in the middle.
    EXPECT_EQ(kbtest::read_text(x + 2 + 6, y + 14, 2), "F1");
    EXPECT_EQ(kbtest::read_text(x + 2, y + 22, 4), "shif"); // the "t" runs over the border
    EXPECT_EQ(CURX, 4) << "the cursor stays on the key";
    EXPECT_TRUE(kbtest::matches_golden("editcmds-function-k128c-vga"));
}

// The same kind of key press gives different results in the two commands. In Code redefine, Shift
// is stored as soon as it goes down and the A after it is not part of the capture; in Function
// redefine, Shift with 1 becomes "!" with code 0x16 and attribute 0x02.
TEST_F(EditCommands, CodeRedefineTakesASingleKeyFunctionRedefineACombination) {
    // Code redefine freezes the lock keys; Function redefine captures in the normal
    // lock mode even when the service was left frozen by a command before it.
    const struct {
        const char *name;
        INT16 which;
        // Plays the capture itself. It runs between the Enter that picks key number 1 and the
        // closing Esc, so it must leave no key held down and must end with one completed capture.
        std::function<void(KeyPlan &)> key;
        const char *symbol;
        // The attribute tells apart keys that share a code: the keypad Enter is 0x5A with 0x80,
        // while a plain Enter has the same 0x5A without it.
        int code, atri;
    } cases[] = {
        {"caps lock is the key", EDIT_CODE, [](KeyPlan &p) { p.press("CapsLock"); }, "Caps Lock", 0x58, 0},
        {"num lock is the key", EDIT_CODE, [](KeyPlan &p) { p.press("NumLock"); }, "Num Lock", 0x77, 0},
        {"shift alone is the key", EDIT_CODE, [](KeyPlan &p) { p.with("LShift", "A"); }, "Shift (L)", 0x12, 0},
        {"gray up", EDIT_CODE, [](KeyPlan &p) { p.press("Up"); }, "Up", 0x75, 0x80},
        {"keypad enter", EDIT_CODE, [](KeyPlan &p) { p.press("KPEnter"); }, "Enter (R)", 0x5A, 0x80},
        {"shift 1", EDIT_FUNCTION, [](KeyPlan &p) { p.with("LShift", "1"); }, "!", 0x16, 0x02},
        {"right alt q", EDIT_FUNCTION, [](KeyPlan &p) { p.with("RAlt", "Q"); }, "q", 0x15, 0x08},
        {"caps lock then a", EDIT_FUNCTION, [](KeyPlan &p) { p.press("CapsLock").press("A"); }, "A", 0x1C, 0x10},
        {"empty capture taken again", EDIT_FUNCTION,
         [](KeyPlan &p) { p.down("LCtrl").down("LAlt").press("Del").up("LAlt").up("LCtrl").press("F2"); }, "F2", 0x06, 0},
    };
    for (auto &c : cases) {
        SCOPED_TRACE(c.name);
        kbtest::start_editor(&CONFIG_K128C);
        // Without the command's own return to the normal lock mode, the case "caps lock then a"
        // would store Caps Lock itself instead of "A" with attribute 0x10.
        NOLOCK(); // as a Code redefine or a key string leaves the service
        KeyPlan plan;
        plan.press("Enter");
        c.key(plan);
        plan.pause().press("Esc");
        INT16 which = c.which;
        kbtest::run_with(plan, [which] { DO_EDIT(which); });
        EXPECT_EQ(sym(0), c.symbol);
        EXPECT_EQ(FKYCODE[0], c.code);
        EXPECT_EQ(KEYATRI[0], c.atri);
        EXPECT_EQ(HAS_EDIT, 1);
        if (c.which == EDIT_CODE) {
            EXPECT_EQ(sim::keyboard_leds() & 0x07, 0) << "the lock keys did not turn their lights on";
        }
    }
}

// After a capture the command goes back to choosing with the cursor on the same key, so one Right
// leads from key number 2 to key number 3 and a single Esc at the end leaves.
TEST_F(EditCommands, RedefineRepeatsUntilEscAndFreesAKeyStringSlot) {
    kbtest::start_editor(&CONFIG_K128C);
    // Key number 2 a key-string key, key number 3 a null key with an old slot in use.
    FKYCODE[1] = 0, KEYATRI[1] = 2, KEYSTR[1][0] = 0x1C, KEYSTR[1][KEYSTR_INUSE] = 1;
    // A null key has code 0 just like a key-string key; NULLKEY_ATRI in place of the key's own
    // number is what tells them apart. The slot marked in use here shows whether the command looks
    // at the attribute before it frees a slot.
    FKYCODE[2] = 0, KEYATRI[2] = NULLKEY_ATRI, KEYSTR[2][KEYSTR_INUSE] = 1;
    KeyPlan plan;
    plan.press("Right").press("Enter").press("F5").pause();
    plan.press("Right").press("Enter").press("F6").pause().press("Esc");
    kbtest::run_with(plan, [] { DO_EDIT(EDIT_CODE); });
    EXPECT_EQ(FKYCODE[1], 0x03);
    EXPECT_EQ(KEYSTR[1][KEYSTR_INUSE], 0) << "the key-string key's slot is freed";
    EXPECT_EQ(KEYSTR[1][0], 0x1C) << "its codes stay until the slot is written again";
    EXPECT_EQ(FKYCODE[2], 0x0B);
    EXPECT_EQ(KEYSTR[2][KEYSTR_INUSE], 1) << "a null key has no slot to free";
}

// Positions are typed from 1 and stored from 0, so position 3 changes entry 2. A refused number
// stores nothing and brings the same prompt back.
TEST_F(EditCommands, KeyLockRedefineAsksAgainFor7And0And3ChangesOnlyEntry2) {
    kbtest::start_editor(&CONFIG_K128C);
    Layout before = Layout::now();
    std::vector<std::string> asked;
    std::string press;
    // One probe serves five moments: the opening prompt, after 7, after 0, after the bare Enter,
    // and after the capture, when the command asks for the next position. That gives the five
    // equal strings expected below.
    auto probe = [&] { asked.push_back(kbtest::upper_line()); };
    KeyPlan plan;
    plan.pause().call(probe).type("7").press("Enter").pause().call(probe);
    plan.type("0").press("Enter").pause().call(probe);
    plan.press("Enter").pause().call(probe); // "0" is still in the field's buffer
    plan.type("3").press("Enter").pause().call([&] { press = kbtest::upper_line(); });
    plan.with("LCtrl", "A").pause().call(probe).press("Esc");
    kbtest::run_with(plan, [] { DO_EDIT(EDIT_LOCK); });
    EXPECT_EQ(asked, std::vector<std::string>(5, "Input Key lock position 1-6 :"));
    EXPECT_EQ(press, "Press one key , for key lock position 3");
    Layout expected = before;
    expected.lsymbol[2] = std::string("a") + std::string(SYMBOL_SIZE - 1, '\0');
    expected.lcode[2] = 0x1C;
    expected.latri[2] = 0x01;
    EXPECT_TRUE(Layout::now() == expected) << "only entry 2 of the key-lock arrays changes";
    EXPECT_EQ(HAS_EDIT, 1);
    // The cell: its number at (+3, +3), no label, the symbol and "ctrl" below.
    int x = X1 + 2 * XOFF, y = Y2 + 12;
    // Reading four places where the number takes one shows that the three after it are blank, so
    // nothing else stands on the number's row.
    EXPECT_EQ(kbtest::read_text(x + 3, y + 3, 4), "3   ");
    EXPECT_EQ(kbtest::read_text(x + 2 + 12, y + 18, 1), "a");
    EXPECT_EQ(kbtest::read_text(x + 2 + 6, y + 26, 3), "ctr"); // the "l" touches the cell's border
    EXPECT_TRUE(kbtest::matches_golden("editcmds-keylock-k128c-vga"));
}

TEST_F(EditCommands, KeyLockRedefineOnHercules) {
    kbtest::start_editor(&CONFIG_K78M, "hercules");
    KeyPlan plan;
    plan.type("1").press("Enter").press("F3").pause().press("Esc");
    kbtest::run_with(plan, [] { DO_EDIT(EDIT_LOCK); });
    EXPECT_EQ(std::string(LSYMBOL[0]), "F3");
    // On this display the key-lock cells stand in a column to the right of the grid. Position 1
    // begins two cell heights above Y1, and each further position is one YOFF lower.
    int x = X2 + 2, y = Y1 - 2 * YOFF;
    EXPECT_EQ(kbtest::read_text(x + 3, y + 3, 1), "1");
    EXPECT_EQ(kbtest::read_text(x + 4 + 8, y + 10, 2), "F3");
    EXPECT_TRUE(kbtest::matches_golden("editcmds-keylock-k78m-hercules"));
}

// A redefined key-lock cell shows its symbol where the drawing of the whole grid puts
// it, on every display: one key-lock symbol origin, (+2, +18) from the cell on colour,
// (+0, +14) in the Hercules column, (+4, +20) and (+4, +10) in the 78-key builds. The
// key test and the key-lock test draw every symbol again over the grid; over a
// redefined cell that changes nothing (no doubled symbol), and below its number row
// the cell is what a full drawing of the grid makes of it.
TEST_F(EditCommands, ARedefinedKeyLockSymbolStandsWhereTheWholeGridDrawsIt) {
    struct Case {
        const KBCONFIG *cfg;
        const char *display;
        int dx, dy;         // the symbol origin from the cell origin
        int centre;         // centring of a one-character symbol
    } cases[] = {{&CONFIG_K128C, "vga", 2, 18, 12},      {&CONFIG_K128C, "hercules", 0, 14, 12},
                 {&CONFIG_K120C, "vga", 2, 18, 12},      {&CONFIG_K78C, "vga", 4, 20, 16},
                 {&CONFIG_K78M, "hercules", 4, 10, 16}}; // the 120-key lock column lies past 720 pixels
    for (const Case &c : cases) {
        // Both tests are tried because each draws the symbols over the grid by its own command.
        // The editor is started afresh for each, so no pixels from the first run can hide a fault
        // in the second.
        for (int test : {EDIT_TESTKEYS, EDIT_TESTLOCK}) {
            SCOPED_TRACE(std::string(c.cfg->NAME) + " " + c.display + (test == EDIT_TESTKEYS ? " key test" : " key-lock test"));
            kbtest::start_editor(c.cfg, c.display);
            KeyPlan plan;
            plan.type("2").press("Enter").with("LCtrl", "A").pause().press("Esc");
            kbtest::run_with(plan, [] { DO_EDIT(EDIT_LOCK); });
            ASSERT_EQ(std::string(LSYMBOL[1]), "a");
            ASSERT_EQ(LKEYATRI[1], 0x01);
            // The origin of position 2. With CBL at 1 it is the second cell down the column beside
            // the grid, otherwise the second cell along the row below it.
            int x = CBL == 1 ? X2 + 2 : X1 + XOFF, y = CBL == 1 ? Y1 - YOFF : Y2 + 12;
            EXPECT_EQ(kbtest::read_text(x + c.dx + c.centre, y + c.dy, 1), "a");
            // One pixel is left off at each edge so that the cell's border takes no part in the
            // comparison.
            auto inside = [&] { return kbtest::grab(x + 1, y + 1, x + XOFF - 1, y + YOFF - 1); };
            // Starts 12 pixels down to leave out the number row, which the command and the
            // whole-grid drawing do not have to draw alike.
            auto below_numbers = [&] { return kbtest::grab(x + 1, y + 12, x + XOFF - 1, y + YOFF - 1); };
            Area edited = inside(), edited_symbol = below_numbers();

            Area during;
            KeyPlan esc;
            // The cell must be grabbed while the test is running, since both tests redraw the grid
            // when they end and that would cover a doubled symbol. The key test needs two Esc to
            // end; the key-lock test ends on the first.
            esc.pause().call([&] { during = inside(); }).press("Esc").press("Esc");
            kbtest::run_with(esc, [test] { DO_EDIT(INT16(test)); });
            EXPECT_TRUE(during == edited) << "the test's drawing of the symbols changed the redefined cell";

            // Comes last because it replaces the cell the command drew, and the comparison during
            // the test needs that cell still on the screen.
            REDRAW();
            EXPECT_TRUE(edited_symbol == below_numbers()) << "the symbol and label as the whole grid draws them";
        }
    }
}

// The upper limit is the key count of the build: 128 is taken and 129 refused in one, 78 taken and
// 79 refused in another. Whether or not the number was good, the command asks again until Esc.
TEST_F(EditCommands, NullKeyDefineTakesTheNumbersOfItsBuild) {
    const struct {
        const KBCONFIG *cfg;
        const char *typed;
        int key;          // key number made a null key, 0 none
        const char *prompt;
    } cases[] = {
        {&CONFIG_K128C, "129", 0, "Input Key position 1-128 :"},
        {&CONFIG_K128C, "128", 128, "Input Key position 1-128 :"},
        {&CONFIG_K128C, "0", 0, "Input Key position 1-128 :"},
        {&CONFIG_K120M, "121", 0, "Input Key position 1-120 :"},
        {&CONFIG_K120C, "120", 120, "Input Key position 1-120 :"},
        {&CONFIG_K78M, "79", 0, "Input Key position 1-78 :"},
        {&CONFIG_K78C, "78", 78, "Input Key position 1-78 :"},
        {&CONFIG_K78C, "785", 78, "Input Key position 1-78 :"}, // two digits taken
    };
    for (auto &c : cases) {
        SCOPED_TRACE(std::string(c.cfg->NAME) + " " + c.typed);
        kbtest::start_editor(c.cfg);
        Layout before = Layout::now();
        std::string prompt, again;
        KeyPlan plan;
        plan.pause().call([&] { prompt = kbtest::upper_line(); });
        plan.type(c.typed).press("Enter").pause().call([&] { again = kbtest::upper_line(); }).press("Esc");
        kbtest::run_with(plan, [] { DO_EDIT(EDIT_NULL); });
        EXPECT_EQ(prompt, c.prompt);
        EXPECT_EQ(again, c.prompt) << "asks again (after a key or not)";
        // For a refused number this copy stays as it is, so the comparison demands that nothing at
        // all was written.
        Layout expected = before;
        if (c.key) {
            int k = c.key - 1;
            EXPECT_EQ(sym(k), "NULL");
            EXPECT_EQ(FKYCODE[k], 0);
            EXPECT_EQ(KEYATRI[k], NULLKEY_ATRI);
            expected.symbl[k] = std::string("NULL") + std::string(SYMBOL_SIZE - 4, '\0');
            expected.code[k] = 0;
            expected.atri[k] = NULLKEY_ATRI;
            // The symbol's origin, then the centring of a four-character line.
            int dx = GRID()->KEY_SYMBOL_X + CENTRE_OFFSET(GRID(), 4), dy = GRID()->KEY_SYMBOL_Y;
            EXPECT_EQ(kbtest::read_text(kbtest::key_x(k) + dx, kbtest::key_y(k) + dy, 3), "NUL"); // the last L meets the border
        }
        EXPECT_TRUE(Layout::now() == expected);
        EXPECT_EQ(HAS_EDIT, c.key ? 1 : 0);
        EXPECT_EQ(CURX, 0) << "the cursor does not move";
    }
}

// The opposite of Code redefine, which frees the slot of a key-string key. Here key number 10
// becomes a null key while its slot keeps both its codes and its in-use mark.
TEST_F(EditCommands, NullKeyDefineKeepsAKeyStringSlotInUse) {
    kbtest::start_editor(&CONFIG_K128C);
    FKYCODE[9] = 0, KEYATRI[9] = 10, KEYSTR[9][0] = 0x1C, KEYSTR[9][KEYSTR_INUSE] = 1;
    KeyPlan plan;
    plan.type("10").press("Enter").pause().press("Esc");
    kbtest::run_with(plan, [] { DO_EDIT(EDIT_NULL); });
    EXPECT_EQ(KEYATRI[9], NULLKEY_ATRI);
    EXPECT_EQ(KEYSTR[9][KEYSTR_INUSE], 1);
    EXPECT_EQ(KEYSTR[9][0], 0x1C);
}

TEST_F(EditCommands, KeyStringDefineOnKeyNumber5MovesTheCursorOn) {
    for (const KBCONFIG *cfg : {&CONFIG_K128C, &CONFIG_K78C}) {
        SCOPED_TRACE(cfg->NAME);
        kbtest::start_editor(cfg);
        std::string prompt, lower;
        KeyPlan plan;
        go_to(plan, 4);
        // Enter opens the key-string input on the chosen key. The prompt has 18 characters, so 20
        // places are enough to read it whole.
        plan.press("Enter").pause().call([&] { prompt = kbtest::read_line(0, Y1 - 18, 20); });
        plan.press("LShift").press("A").press("Enter").type("y").pause();
        plan.call([&] { lower = kbtest::lower_line(); }).press("Esc");
        kbtest::run_with(plan, [] { DO_EDIT(EDIT_STRING); });
        EXPECT_EQ(prompt, "Input Key String :");
        EXPECT_EQ(std::string(SYMBL[4]), std::string(KEYSTRS));
        EXPECT_EQ(FKYCODE[4], 0);
        // A key-string key carries its own key number, index plus one, as its attribute: index 4
        // gives 5.
        EXPECT_EQ(KEYATRI[4], 5);
        // The script presses Shift once and does not close it with a second press, so the input
        // adds the release 0x99 after 0x12 and 0x1C. The zero after it ends the string.
        EXPECT_EQ(std::vector<uint8_t>(KEYSTR[4], KEYSTR[4] + 4), (std::vector<uint8_t>{0x12, 0x1C, 0x99, 0}));
        EXPECT_EQ(KEYSTR[4][KEYSTR_INUSE], 1);
        // The release added at the end goes into the codes but not into the text, which is why no
        // BREAK follows here.
        EXPECT_EQ(std::string(KREALSTR[4]), "S^a");
        EXPECT_EQ(CURKEYSTR, 4);
        // The row times the columns plus the column gives the cursor's index, and index 5 is key
        // number 6. CURKEYSTR stays at 4, the key last defined.
        EXPECT_EQ(CURY * KBCFG->COLS + CURX, 5) << "the cursor is on key number 6";
        EXPECT_EQ(lower, "") << "key number 6 is no key-string key";
        EXPECT_EQ(HAS_EDIT, 1);
        // "STR" and the first word of "KEY STR", each centred for three characters.
        int dx = GRID()->KEY_SYMBOL_X + CENTRE_OFFSET(GRID(), 3), dy = GRID()->KEY_SYMBOL_Y;
        EXPECT_EQ(kbtest::read_text(kbtest::key_x(4) + dx, kbtest::key_y(4) + dy, 3), std::string(KEYSTRS).substr(0, 3));
        EXPECT_TRUE(kbtest::matches_golden(std::string("editcmds-keystring-") + cfg->NAME + "-vga"));
    }
}

// Enter as the first key ends the input with no codes. The key still gives up its code and takes a
// slot, so a zero first code with the in-use mark set is a valid state.
TEST_F(EditCommands, KeyStringDefineWithAnEmptyStringStillMakesAKeyStringKey) {
    kbtest::start_editor(&CONFIG_K128C);
    KeyPlan plan;
    plan.press("Enter").press("Enter").type("y").pause().press("Esc");
    kbtest::run_with(plan, [] { DO_EDIT(EDIT_STRING); });
    EXPECT_EQ(FKYCODE[0], 0);
    EXPECT_EQ(KEYATRI[0], 1);
    EXPECT_EQ(KEYSTR[0][0], 0);
    EXPECT_EQ(KEYSTR[0][KEYSTR_INUSE], 1);
    EXPECT_EQ(HAS_EDIT, 1);
}

TEST_F(EditCommands, GivingUpAKeyStringEndsTheCommandAndKeepsWhatWasStored) {
    kbtest::start_editor(&CONFIG_K128C);
    KeyPlan plan;
    plan.press("Enter").type("x").press("Enter").type("y").pause(); // key number 1: "x"
    // No Right is needed, because storing the first string moved the cursor on to key number 2.
    // Answering y to the Esc question ends the whole command, so no further Esc follows, unlike
    // the plans of the redefine commands.
    plan.press("Enter").type("q").press("Esc").type("y");           // key number 2 given up
    kbtest::run_with(plan, [] { DO_EDIT(EDIT_STRING); });
    EXPECT_EQ(KEYATRI[0], 1);
    EXPECT_EQ(std::string(KREALSTR[0]), "x");
    EXPECT_NE(FKYCODE[1], 0) << "key number 2 keeps its code";
    // The slot is still free, so the command claims it when a string is finished and not when the
    // input opens.
    EXPECT_EQ(KEYSTR[1][KEYSTR_INUSE], 0);
    EXPECT_EQ(IN_SELECT_KEY, 0);
}

TEST_F(EditCommands, TheTestsRedrawTheGridAfterwards) {
    kbtest::start_editor(&CONFIG_K128C);
    // Taken before any test as the reference for both. The area is the key grid without the
    // key-lock row, which lies below Y2 on this display.
    Area grid = kbtest::grab(0, Y1, X2, Y2);
    KeyPlan plan;
    // The first Esc counts as a key under test and marks its cell, so only a redraw at the end can
    // make the grid equal to the reference again.
    plan.press("Esc").press("Esc");
    kbtest::run_with(plan, [] { DO_EDIT(EDIT_TESTKEYS); });
    EXPECT_TRUE(kbtest::grab(0, Y1, X2, Y2) == grid) << "the Esc key's mark is gone";
    EXPECT_EQ(HAS_EDIT, 0) << "the tests change nothing";
    KeyPlan lock;
    lock.press("Esc");
    kbtest::run_with(lock, [] { DO_EDIT(EDIT_TESTLOCK); });
    EXPECT_TRUE(kbtest::grab(0, Y1, X2, Y2) == grid);
    EXPECT_EQ(HAS_EDIT, 0);
}

TEST_F(EditCommands, AnItemNumberWithoutACommandEndsAtOnce) {
    kbtest::start_editor(&CONFIG_K128C);
    Layout before = Layout::now();
    // The commands are numbered 1 to 7, so these values lie on both sides of that range. No keys
    // are planned here: DO_EDIT has to return without waiting for one.
    for (INT16 which : {0, 8, 9, -1, 200}) DO_EDIT(which);
    EXPECT_TRUE(Layout::now() == before);
    EXPECT_EQ(kbtest::title_line(), "");
}

} // namespace
