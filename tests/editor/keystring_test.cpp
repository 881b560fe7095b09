// The key-string field GGETSALL driven by keys of the simulated PC keyboard: what it
// stores for each sequence of captures, the confirmations, the room, the delete, and
// what the field and the count line show.
#include <cstring>
#include <string>
#include <vector>

#include "editor/keystring.h"
#include "tests/support/editsession.h"
#include "tests/support/hextext.h"

namespace {

using kbtest::hex_text;
using kbtest::KeyPlan;
using Codes = std::vector<uint8_t>;

// The codes and the text are kept apart because they can differ: a release added when the input
// ends appears in the codes but not in the text.
struct Outcome {
    int result = 0;
    Codes codes;           // B up to its zero byte
    std::string text;      // A
    bool b_tail_zero = true;
};

// GGETSALL at the editor's place with A and B prefilled with junk.
Outcome run_field(KeyPlan &plan) {
    // Both buffers start with junk, so that bytes GGETSALL writes, clears or leaves alone can be
    // told apart. The zero in the last place of A keeps it a valid string even if the call never
    // touches it.
    char a[REALSTR_SIZE];
    UINT8 b[KEYSTR_SIZE];
    memset(a, 'J', sizeof a);
    a[REALSTR_SIZE - 1] = 0;
    memset(b, 0x55, sizeof b);
    Outcome o;
    char unused[8] = "";
    kbtest::run_with(plan, [&] { o.result = GGETSALL(160, Y1 - 18, unused, 16, a, b); });
    // After Esc the whole of B is handed back, zero bytes or not, so that a test can compare all
    // KEYSTR_SIZE bytes with the filler.
    if (o.result < 0) {
        o.text = a;
        for (int i = 0; i < KEYSTR_SIZE; i++) o.codes.push_back(b[i]);
        return o;
    }
    o.text = a;
    // The codes are read up to the first zero without using the result, so a result that disagrees
    // with the stored string shows up when the tests compare the two.
    for (int i = 0; i < KEYSTR_CODES && b[i]; i++) o.codes.push_back(b[i]);
    // From the returned count on, each code place must be zero; filler left there would mean that
    // B was not cleared behind the string.
    for (int i = o.result; i < KEYSTR_CODES; i++)
        if (b[i] != 0) o.b_tail_zero = false;
    EXPECT_EQ(b[KEYSTR_INUSE], 0x55) << "the in-use byte is the caller's";
    return o;
}

// The keys are a function because a plan is built by chained calls; the test runs it on a new plan
// after the editor has started.
struct Case {
    const char *name;
    std::function<void(KeyPlan &)> keys;
    Codes codes;
    std::string text;
};

class KeyString : public kbtest::DisplayTest {};

TEST_F(KeyString, StoresTheCodesAndSymbolsOfEachSequence) {
    // A second press of a held modifier stores its release: Shift, A, Shift gives 12 1C 99 and the
    // text "S^aS^BREAK". Without the second press, the end of input adds 99 itself, so the codes
    // are the same but the text stays "S^a". The order of held modifiers is kept when their
    // releases are added.
    const std::vector<Case> cases = {
        {"shift a shift", [](KeyPlan &p) { p.press("LShift").press("A").press("LShift").press("Enter").type("y"); },
         {0x12, 0x1C, 0x99}, "S^aS^BREAK"},
        {"release added at the end", [](KeyPlan &p) { p.press("LShift").press("A").press("Enter").type("y"); },
         {0x12, 0x1C, 0x99}, "S^a"},
        {"right shift is Shift too", [](KeyPlan &p) { p.press("RShift").press("RShift").press("Enter").type("Y"); },
         {0x12, 0x99}, "S^S^BREAK"},
        {"ctrl", [](KeyPlan &p) { p.press("LCtrl").press("C").press("RCtrl").press("Enter").type("y"); },
         {0x14, 0x21, 0x9A}, "C^cC^BREAK"},
        {"right alt twice", [](KeyPlan &p) { p.press("RAlt").press("RAlt").press("Enter").type("y"); },
         {0xA0, 0xA1}, "A^A^BREAK"},
        {"left alt twice", [](KeyPlan &p) { p.press("LAlt").press("LAlt").press("Enter").type("y"); },
         {0x11, 0x9B}, "A^A^BREAK"},
        {"right alt held, left alt releases it", [](KeyPlan &p) { p.press("RAlt").press("LAlt").press("Enter").type("y"); },
         {0xA0, 0xA1}, "A^A^BREAK"},
        {"held modifiers released in their order", [](KeyPlan &p) { p.press("LCtrl").press("LAlt").press("LShift").press("X").press("Enter").type("y"); },
         {0x14, 0x11, 0x12, 0x22, 0x9A, 0x9B, 0x99}, "C^A^S^x"},
        {"enter answered N is a key", [](KeyPlan &p) { p.press("A").press("Enter").type("n").press("Enter").type("y"); },
         {0x1C, 0x5A}, "aEnter"},
        {"backspace answered N is a key", [](KeyPlan &p) { p.press("Backspace").type("n").press("Enter").type("y"); },
         {0x66}, "\x1B"},
        {"esc answered N is a key", [](KeyPlan &p) { p.press("Esc").type("n").press("Enter").type("y"); },
         {0x76}, "Esc"},
        {"function key", [](KeyPlan &p) { p.press("F1").press("F12").press("Enter").type("y"); },
         {0x05, 0x07}, "F1F12"},
        {"gray keys are stored 0x1B higher", [](KeyPlan &p) { p.press("Up").press("PgDn").press("Enter").type("y"); },
         {0x75 + 0x1B, 0x7A + 0x1B}, "UpPage Down"},
        {"keypad slash", [](KeyPlan &p) { p.press("KPSlash").press("Enter").type("y"); }, {0x9C}, "/"},
        {"keypad enter asks too", [](KeyPlan &p) { p.press("KPEnter").type("y"); }, {}, ""},
        {"pause and print screen", [](KeyPlan &p) { p.press("Pause").press("PrtSc").press("Enter").type("y"); },
         {0x9E, 0x9D}, "PausePrint Scrn"},
        {"caps lock is a shift", [](KeyPlan &p) { p.press("CapsLock").press("A").press("CapsLock").press("Enter").type("y"); },
         {0x12, 0x1C, 0x99}, "S^aS^BREAK"},
        {"empty string", [](KeyPlan &p) { p.press("Enter").type("y"); }, {}, ""},
        {"delete the last key", [](KeyPlan &p) { p.type("ab").press("Backspace").type("y").press("Enter").type("y"); },
         {0x1C}, "a"},
        {"delete after a modifier", [](KeyPlan &p) {
             // Shift is already released when Backspace removes the C, so the end of input adds
             // nothing and 99 stays the last code.
             p.press("A").press("LShift").press("B").press("LShift").press("C").press("Backspace").type("y").press("Enter").type("y");
         },
         {0x1C, 0x12, 0x32, 0x99}, "aS^bS^BREAK"},
        {"deleting a release holds the modifier again", [](KeyPlan &p) {
             // Backspace takes away the 99, which leaves Shift held, and the end of input adds 99
             // again. The codes therefore match the case above, and only the missing "S^BREAK" in
             // the text shows that the release was deleted.
             p.press("A").press("LShift").press("B").press("LShift").press("Backspace").type("y").press("Enter").type("y");
         },
         {0x1C, 0x12, 0x32, 0x99}, "aS^b"},
        {"deleting a press forgets the modifier", [](KeyPlan &p) {
             // With the press deleted, no release may be added at the end: 1C stands alone, with
             // no 99 after it.
             p.press("A").press("LShift").press("Backspace").type("Y").press("Enter").type("y");
         },
         {0x1C}, "a"},
        {"delete on an empty string", [](KeyPlan &p) { p.press("Backspace").type("y").press("A").press("Enter").type("y"); },
         {0x1C}, "a"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        kbtest::start_editor(&CONFIG_K128C);
        KeyPlan plan;
        c.keys(plan);
        Outcome o = run_field(plan);
        // The result counts releases added at the end too: Shift, A, Enter gives 3 for two
        // captured keys.
        EXPECT_EQ(o.result, int(c.codes.size()));
        EXPECT_EQ(hex_text(o.codes), hex_text(c.codes));
        EXPECT_EQ(o.text, c.text);
        EXPECT_TRUE(o.b_tail_zero);
    }
}

TEST_F(KeyString, SixteenKeysFillItAndMoreAreDropped) {
    // A modifier press needs two places, its own and one for its release. After 15 letters it
    // would need 17 of 16, so it is dropped and the "a" takes the last place as 1C. After 14
    // letters it fits as code 15, the "a" finds only the reserved place and is dropped, and 99
    // fills that place at the end.
    const struct {
        const char *name;
        std::string typed;   // letters typed
        bool shift_after;    // then a Shift press and "a"
        Codes codes;
    } cases[] = {
        {"16 keys and the dropped 17th", "abcdefghijklmnopq", false,
         {0x1C, 0x32, 0x21, 0x23, 0x24, 0x2B, 0x34, 0x33, 0x43, 0x3B, 0x42, 0x4B, 0x3A, 0x31, 0x44, 0x4D}},
        {"a press after 15 keys has no room for its release; a key still has", "abcdefghijklmno", true,
         {0x1C, 0x32, 0x21, 0x23, 0x24, 0x2B, 0x34, 0x33, 0x43, 0x3B, 0x42, 0x4B, 0x3A, 0x31, 0x44, 0x1C}},
        {"a press after 14 keys is taken, its release keeps the last place", "abcdefghijklmn", true,
         {0x1C, 0x32, 0x21, 0x23, 0x24, 0x2B, 0x34, 0x33, 0x43, 0x3B, 0x42, 0x4B, 0x3A, 0x31, 0x12, 0x99}},
    };
    for (auto &c : cases) {
        SCOPED_TRACE(c.name);
        kbtest::start_editor(&CONFIG_K128C);
        KeyPlan plan;
        plan.type(c.typed);
        if (c.shift_after) plan.press("LShift").press("A");
        plan.press("Enter").type("y");
        Outcome o = run_field(plan);
        EXPECT_EQ(o.result, int(c.codes.size()));
        EXPECT_EQ(hex_text(o.codes), hex_text(c.codes));
    }
}

TEST_F(KeyString, EnterDroppedWhenFullStillEnds) {
    // With the string full, Enter answered N is dropped and input goes on.
    kbtest::start_editor(&CONFIG_K128C);
    KeyPlan plan;
    // Sixteen letters fill the string. The first Enter, answered N, would be the 17th code and
    // must not appear; the second, answered Y, ends the input.
    plan.type("aaaaaaaaaaaaaaaa").press("Enter").type("n").press("Enter").type("y");
    Outcome o = run_field(plan);
    EXPECT_EQ(o.result, 16);
    EXPECT_EQ(o.codes, Codes(16, 0x1C));
}

TEST_F(KeyString, EscAnsweredYesChangesNothing) {
    kbtest::start_editor(&CONFIG_K128C);
    KeyPlan plan;
    // Three keys are captured before Esc, so the untouched buffers show that nothing typed reaches
    // A or B when the field is left this way.
    plan.press("LShift").type("ab").press("Esc").type("y");
    Outcome o = run_field(plan);
    EXPECT_EQ(o.result, -1);
    EXPECT_EQ(o.text, std::string(REALSTR_SIZE - 1, 'J'));
    EXPECT_EQ(o.codes, Codes(KEYSTR_SIZE, 0x55));
    EXPECT_EQ(kbtest::lower_line(), "");
    EXPECT_EQ(kbtest::bar_length(160, Y1 - 18, 7), 0) << "the field is gone";
}

TEST_F(KeyString, TheCountLineAndTheFieldShowTheStringSoFar) {
    kbtest::start_editor(&CONFIG_K128C);
    std::string count_line, field, question;
    std::vector<int> underline;
    KeyPlan plan;
    plan.press("LShift").press("A").pause().call([&] {
        count_line = kbtest::lower_line();
        field = kbtest::read_text(160, Y1 - 18, 3);
        // Eleven pixels are read, from 183 to 193: the nine of the underline and one on either
        // side, which must still be grey.
        for (int x = 160 + 3 * 8 - 1; x <= 160 + 4 * 8 + 1; x++) underline.push_back(kbtest::pixel(x, Y1 - 18 + 6));
    });
    plan.press("Enter").pause().call([&] { question = kbtest::lower_line(); }).type("y");
    Outcome o = run_field(plan);
    // The codes are listed in decimal: 18 is 0x12 for Shift and 28 is 0x1C for A. The release is
    // not counted yet.
    EXPECT_EQ(count_line, "Key count : 2  18 28");
    EXPECT_EQ(field, "S^a");
    // The underline after the third character, both ends drawn, on the grey field.
    EXPECT_EQ(underline, std::vector<int>({7, 15, 15, 15, 15, 15, 15, 15, 15, 15, 7}));
    EXPECT_EQ(question, "End of key string input [Y/N] ?");
    // The count line showed 2; the third code is the release of the Shift still held when the
    // input ended.
    EXPECT_EQ(o.result, 3);
    EXPECT_EQ(kbtest::lower_line(), "") << "the count line is blanked at the end";
}

TEST_F(KeyString, TheQuestionsOfBackspaceAndEsc) {
    kbtest::start_editor(&CONFIG_K128C);
    std::string del, esc;
    KeyPlan plan;
    // Answering N keeps the input going, so the question of Esc can be read in the same run.
    plan.press("Backspace").pause().call([&] { del = kbtest::lower_line(); }).type("n");
    plan.press("Esc").pause().call([&] { esc = kbtest::lower_line(); }).type("y");
    Outcome o = run_field(plan);
    EXPECT_EQ(del, "Delete Last key [Y/N] ?");
    EXPECT_EQ(esc, "Escape Key string function [Y/N] ?");
    EXPECT_EQ(o.result, -1);
}

TEST_F(KeyString, ALongStringShowsItsLastSymbolsAndIsCutTo79Characters) {
    kbtest::start_editor(&CONFIG_K128C);
    std::string field;
    KeyPlan plan;
    // Sixteen names of 9 characters make 144, well over what A holds, while the codes still just
    // fit.
    for (int i = 0; i < 16; i++) plan.press("PgDn");
    plan.pause().call([&] { field = kbtest::read_text(160, Y1 - 18, 54); });
    plan.press("Enter").type("y");
    Outcome o = run_field(plan);
    EXPECT_EQ(o.result, 16);
    EXPECT_EQ(o.codes, Codes(16, 0x7A + 0x1B));
    std::string all;
    for (int i = 0; i < 16; i++) all += "Page Down";
    // The cut ignores the names' borders: 8 whole names make 72 characters, and the last 7 are
    // "Page Do". The codes are not cut with the text.
    EXPECT_EQ(o.text, all.substr(0, 79));
    // 6 of the 9-character names fit the 60 cells.
    std::string six;
    // A seventh name would need 63 cells, and the field shows whole names only, so 54 characters
    // are compared.
    for (int i = 0; i < 6; i++) six += "Page Down";
    EXPECT_EQ(field, six);
}

TEST_F(KeyString, TheShortNamesOfThe120KeyBuilds) {
    kbtest::start_editor(&CONFIG_K120M);
    KeyPlan plan;
    plan.press("LShift").press("Pause").press("PrtSc").press("Left").press("Enter").type("y");
    Outcome o = run_field(plan);
    // Shift is still held at Enter, so 99 comes last in the codes with no "S^BREAK" in the text.
    // Left is a gray key and is stored as 0x6B + 0x1B = 0x86.
    EXPECT_EQ(hex_text(o.codes), hex_text({0x12, 0x9E, 0x9D, 0x6B + 0x1B, 0x99}));
    EXPECT_EQ(o.text, "S^PausPrn Scrn\x1B") << "Left (0x1B) is stored as a key, not taken for Esc";
}

} // namespace
