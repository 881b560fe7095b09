// Layouts as text, in-process: the exact round trip of code files through JSON in
// every build, the written form, code page 437, what import accepts at its limits,
// and the differences.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <memory>
#include <sstream>

#include "capture/codetables.h"
#include "host/layouttext/commands.h"
#include "host/layouttext/cp437.h"
#include "host/layouttext/layouttext.h"
#include "model/codefile.h"
#include "tests/host/layouts.h"
#include "tests/support/cutsave.h"
#include "tests/support/simfixture.h"

namespace {

using namespace layouttext;
using kbtest::read_file;
using kbtest::SimConfigTest;
using kbtest::SimTest;

// Splits TEXT at its newlines and drops them. A newline at the very end adds no empty last line,
// so a test that cares about it has to look at the text itself.
std::vector<std::string> lines_of(const std::string &text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// A layout of the active build read back from JSON TEXT (the test fails when it is refused).
Layout parsed(const std::string &text) {
    // An EXPECT is used because ASSERT cannot return from a function with a result. After a
    // refusal the caller goes on with whatever L then holds, and the test is already marked as
    // failed.
    Layout l;
    std::string error;
    EXPECT_TRUE(from_json(text, KBCFG, &l, &error)) << error;
    return l;
}

// ---- round trip --------------------------------------------------------------

class RoundTrip : public SimConfigTest {};

// Code file A saved by the program; export, import; the new file B equals A byte for
// byte, and both read back as the layout that was saved.
TEST_P(RoundTrip, RandomLayoutsComeBackByteForByte) {
    // The fixed seed differs between builds and gives the same 40 layouts on each run.
    std::mt19937 rng(1400u + unsigned(NKEYS) + unsigned(KBCFG->VARIANT));
    for (int round = 0; round < 40; round++) {
        SCOPED_TRACE("round " + std::to_string(round));
        Layout saved = kbtest::random_layout(rng, KBCFG);
        ASSERT_TRUE(write_code_file(saved, "a.cod"));
        Layout exported;
        std::string error;
        ASSERT_EQ(read_code_file("a.cod", &exported, &error), READ_OK) << error;
        // Checks the reading of the code file on its own first, so that a fault there is not
        // blamed on the JSON steps.
        ASSERT_TRUE(exported == saved);
        std::string json = to_json(exported);
        Layout imported = parsed(json);
        ASSERT_TRUE(imported == saved);
        INIT_LAYOUT(); // nothing of the old model may help the import
        ASSERT_TRUE(write_code_file(imported, "b.cod"));
        ASSERT_EQ(read_file("b.cod"), read_file("a.cod"));
        // The text is stable too: exporting the imported layout gives the same JSON, character for
        // character.
        ASSERT_EQ(to_json(parsed(json)), json);
    }
}

// Any bytes at all in a code file of the right size: export and import give the file
// the program itself saves after reading it, so nothing the model holds is lost.
TEST_P(RoundTrip, AnyFileComesBackAsTheProgramSavesIt) {
    std::mt19937 rng(77u + unsigned(NKEYS));
    for (int round = 0; round < 10; round++) {
        std::string bytes;
        // The first five rounds use the full byte range. The other five keep just the values 0 to
        // 3, so about one byte in four is zero and cases such as code 0 or an early end of a text
        // come up often.
        for (int i = 0; i < CODEFILE_SIZE(NKEYS); i++) bytes += char(rng() & (round < 5 ? 0xFF : 0x03));
        kbtest::write_file("any.cod", bytes);
        // READ_KEY and WRITE_KEY take the file through the model. saved.cod is thus the file as
        // the program would write it, and the two calls must run in this order.
        ASSERT_EQ(READ_KEY("any.cod"), 0);
        ASSERT_EQ(WRITE_KEY("saved.cod"), 0);
        Layout l;
        std::string error;
        ASSERT_EQ(read_code_file("any.cod", &l, &error), READ_OK) << error;
        ASSERT_TRUE(write_code_file(parsed(to_json(l)), "b.cod"));
        // Compared with saved.cod and not with any.cod: random bytes may hold things that the
        // program itself does not keep when it saves.
        ASSERT_EQ(read_file("b.cod"), read_file("saved.cod")) << "round " << round;
    }
}

// Repeats both round-trip tests for each build configuration.
INSTANTIATE_TEST_SUITE_P(Builds, RoundTrip, ::testing::ValuesIn(kbtest::all_configs()), kbtest::ConfigName());

// ---- the written form ----------------------------------------------------------

// The 128-key default layout with a key string on key 5, a null key 6, "ß" on key 7,
// a key 8 with code 0 and attribute 0, key-lock 2 with Ctrl, Shift and the E0 prefix,
// and slot 10 holding a text but no codes and no in-use byte.
class Written : public SimTest {
protected:
    // Builds the layout from the defaults and then edits the copy in L, so the model keeps the
    // plain defaults.
    void SetUp() override {
        SimTest::SetUp();
        DEFAULT_SYMBOLS();
        // Must follow DEFAULT_SYMBOLS(), whose result it copies.
        l = from_model();
        l.keys[4] = {"STR", 0, 5};
        l.slots[4] = {"\x1C\x12\x32", 1, "a S^b"};
        // A null key is told by its attribute, written as 129 in the JSON lines below; code 0
        // alone is not enough, as keys 5 and 8 show.
        l.keys[5] = {"NULL", 0, NULLKEY_ATRI};
        l.keys[6].symbol = "\xE1";
        l.keys[7] = {"", 0, 0};
        // 0x83 is 0x80 + 2 + 1, or 131 in decimal: the E0 prefix, Shift and Ctrl. Export lists the
        // words as "ctrl", "shift", "e0".
        l.lock[1].attribute = 0x83;
        // The text alone is enough to get the slot into the exported list, with in_use 0 and no
        // codes.
        l.slots[9].text = "x";
    }
    Layout l;
};

// Pins the written form to the character: header, the kinds of key, the key lock and the strings.
// A key of kind "code" carries its modifiers even when the list is empty; the other kinds have no
// such field.
TEST_F(Written, OneEntryPerLine) {
    std::vector<std::string> lines = lines_of(to_json(l));
    const std::vector<std::string> head = {
        "{",
        "  \"format\": \"kbprog-layout\",",
        "  \"version\": 1,",
        "  \"build\": \"k128c\",",
        "  \"keys\": [",
        "    {\"key\": 1, \"symbol\": \"Esc\", \"code\": 118, \"attribute\": 0, \"kind\": \"code\", \"modifiers\": [], \"matrix\": 0},",
        "    {\"key\": 2, \"symbol\": \"F1\", \"code\": 5, \"attribute\": 4, \"kind\": \"code\", \"modifiers\": [\"alt\"], \"matrix\": 8},",
        "    {\"key\": 3, \"symbol\": \"F2\", \"code\": 6, \"attribute\": 4, \"kind\": \"code\", \"modifiers\": [\"alt\"], \"matrix\": 16},",
        "    {\"key\": 4, \"symbol\": \"F3\", \"code\": 4, \"attribute\": 4, \"kind\": \"code\", \"modifiers\": [\"alt\"], \"matrix\": 24},",
        "    {\"key\": 5, \"symbol\": \"STR\", \"code\": 0, \"attribute\": 5, \"kind\": \"string\", \"matrix\": 32},",
        "    {\"key\": 6, \"symbol\": \"NULL\", \"code\": 0, \"attribute\": 129, \"kind\": \"null\", \"matrix\": 40},",
        "    {\"key\": 7, \"symbol\": \"ß\", \"code\": 11, \"attribute\": 4, \"kind\": \"code\", \"modifiers\": [\"alt\"], \"matrix\": 48},",
        "    {\"key\": 8, \"symbol\": \"\", \"code\": 0, \"attribute\": 0, \"kind\": \"none\", \"matrix\": 56},",
    };
    // ASSERT, because the loop below would read past the end of a shorter text.
    ASSERT_GE(lines.size(), head.size());
    for (size_t i = 0; i < head.size(); i++) EXPECT_EQ(lines[i], head[i]);
    // Starts at key 128, the last one, which has no comma after it. The slots left out are blank
    // ones, so two entries remain.
    const std::vector<std::string> tail = {
        "    {\"key\": 128, \"symbol\": \"Enter (R)\", \"code\": 90, \"attribute\": 128, \"kind\": \"code\", \"modifiers\": [\"e0\"], \"matrix\": 127}",
        "  ],",
        "  \"key_lock\": [",
        "    {\"position\": 1, \"symbol\": \"F1\", \"code\": 5, \"attribute\": 0, \"modifiers\": []},",
        "    {\"position\": 2, \"symbol\": \"F2\", \"code\": 6, \"attribute\": 131, \"modifiers\": [\"ctrl\", \"shift\", \"e0\"]},",
        "    {\"position\": 3, \"symbol\": \"F3\", \"code\": 4, \"attribute\": 0, \"modifiers\": []},",
        "    {\"position\": 4, \"symbol\": \"F4\", \"code\": 12, \"attribute\": 0, \"modifiers\": []},",
        "    {\"position\": 5, \"symbol\": \"F5\", \"code\": 3, \"attribute\": 0, \"modifiers\": []},",
        "    {\"position\": 6, \"symbol\": \"F6\", \"code\": 11, \"attribute\": 0, \"modifiers\": []}",
        "  ],",
        "  \"strings\": [",
        "    {\"slot\": 5, \"in_use\": 1, \"codes\": [28, 18, 50], \"text\": \"a S^b\"},",
        "    {\"slot\": 10, \"in_use\": 0, \"codes\": [], \"text\": \"x\"}",
        "  ]",
        "}",
    };
    // Five header lines, the 127 keys before key 128 and the 15 lines of the tail make 147. The
    // keys between head and tail are covered by this count alone.
    ASSERT_EQ(lines.size(), 5 + 127 + tail.size());
    for (size_t i = 0; i < tail.size(); i++) EXPECT_EQ(lines[5 + 127 + i], tail[i]);
}

TEST_F(Written, NoStringsIsAnEmptyList) {
    // Takes the layout from the model again, which drops the edits of SetUp() along with both
    // strings.
    l = from_model();
    std::string json = to_json(l);
    // An empty list stays on one line. The searched text also includes the newline after the last
    // brace, which lines_of() cannot show. On failure the last 60 bytes are printed.
    EXPECT_NE(json.find("\n  ],\n  \"strings\": []\n}\n"), std::string::npos) << json.substr(json.size() - 60);
}

// A change to one field of a key, a key-lock position or a slot is a change to one line.
TEST_F(Written, OneChangeIsOneLine) {
    // Keeps the text of L as the yardstick; each change below is made to a new copy of L.
    const std::vector<std::string> before = lines_of(to_json(l));
    const std::vector<std::pair<const char *, void (*)(Layout &)>> changes = {
        {"key symbol", [](Layout &x) { x.keys[40].symbol = "Q"; }},
        {"key code", [](Layout &x) { x.keys[40].code = 0x15; }},
        {"key-lock attribute", [](Layout &x) { x.lock[5].attribute = 2; }},
        {"string text", [](Layout &x) { x.slots[4].text = "other"; }},
    };
    for (const auto &change : changes) {
        Layout changed = l;
        change.second(changed);
        std::vector<std::string> after = lines_of(to_json(changed));
        // Equal line counts are needed before lines are compared by index.
        ASSERT_EQ(after.size(), before.size()) << change.first;
        int differing = 0;
        // A comparison counts as 0 or 1, so the sum is the number of changed lines. Derived fields
        // stand in the line of their entry: a new key-lock attribute also changes its modifiers,
        // and that is still one line.
        for (size_t i = 0; i < before.size(); i++) differing += before[i] != after[i];
        EXPECT_EQ(differing, 1) << change.first;
    }
}

// ---- code page 437 -----------------------------------------------------------

TEST(CodePage437, EveryByteComesBack) {
    // Bytes 1 to 255 in one string. Zero is left out, because the way back refuses a zero
    // character.
    std::string all;
    for (int b = 1; b < 256; b++) all += char(b);
    std::string utf8 = cp437_to_utf8(all), back, why;
    ASSERT_TRUE(utf8_to_cp437(utf8, &back, &why)) << why;
    EXPECT_EQ(back, all);
}

// Checks chosen characters in both directions, so that two errors cancelling each other out in a
// round trip would show. Bytes 18 to 1B stand for arrows here and not for control characters. FF
// is the no-break space, written as an escape because it cannot be seen.
TEST(CodePage437, Glyphs) {
    const struct {
        const char *bytes, *utf8;
    } cases[] = {
        {"\xE1", "ß"}, {"\x18\x19\x1A\x1B", "↑↓→←"}, {"<\xC4\xC4", "<──"}, {"\x82\x8A\x87\x85", "éèçà"},
        {"\x9C\xF8\xFD\x15", "£°²§"}, {"\x7F\xFF", "⌂\u00A0"}, {"\xDA\xBF\xC0\xD9", "┌┐└┘"},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(cp437_to_utf8(c.bytes), c.utf8);
        std::string back, why;
        EXPECT_TRUE(utf8_to_cp437(c.utf8, &back, &why)) << c.utf8;
        EXPECT_EQ(back, c.bytes);
    }
}

// The way back has two spellings for such a byte: both U+001A and "→" give 1A. The way out yields
// just the arrow, so this form can only come from text written elsewhere.
TEST(CodePage437, ControlCharactersStandForTheirBytes) {
    std::string back, why;
    ASSERT_TRUE(utf8_to_cp437("\x1A\t\x7F", &back, &why)) << why;
    EXPECT_EQ(back, "\x1A\t\x7F");
}

// The message names the first character that does not fit and its code point. In the third row "Ä"
// itself is fine, but the byte C3 after it begins a sequence that never ends.
TEST(CodePage437, WhatItLacks) {
    const struct {
        const char *utf8, *why;
    } cases[] = {
        {"a€", "\"€\" (U+20AC) is not in code page 437"},
        {"\xF0\x9F\x98\x80", "\"\xF0\x9F\x98\x80\" (U+1F600) is not in code page 437"},
        {"Ä\xC3", "not UTF-8"},
        {"\xC0\x80", "not UTF-8"}, // an over-long zero
    };
    for (const auto &c : cases) {
        std::string back, why;
        EXPECT_FALSE(utf8_to_cp437(c.utf8, &back, &why)) << c.utf8;
        EXPECT_EQ(why, c.why);
    }
    std::string back, why;
    // The length is given because a plain literal would stop at the zero byte and leave just "a".
    // For the same reason this case cannot stand in the table above.
    EXPECT_FALSE(utf8_to_cp437(std::string("a\0b", 3), &back, &why));
    EXPECT_EQ(why, "U+0000 (a zero character) is not allowed");
}

// ---- what import takes ---------------------------------------------------------

// Texts that are valid at the limits or in another form than export writes: each is
// read, and the field comes out as given.
class Accepts : public Written {
protected:
    // The layout of the JSON text of L after replacing FROM (found exactly once) by TO.
    Layout read_with(const std::string &from, const std::string &to) {
        // Starts from the exported text of L for each call, so one replacement does not affect the
        // next.
        std::string json = to_json(l);
        size_t at = json.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        // FROM must be unique, or the caller would check a different entry from the one that was
        // changed.
        EXPECT_EQ(json.find(from, at + 1), std::string::npos) << from;
        return parsed(json.replace(at, from.size(), to));
    }
};

TEST_F(Accepts, LimitsAndOtherForms) {
    // The entry exactly as export writes it; a change of the written form must be repeated here
    // and in slot5.
    const std::string key2 = "{\"key\": 2, \"symbol\": \"F1\", \"code\": 5, \"attribute\": 4, \"kind\": \"code\", "
                             "\"modifiers\": [\"alt\"], \"matrix\": 8}";
    const std::string slot5 = "{\"slot\": 5, \"in_use\": 1, \"codes\": [28, 18, 50], \"text\": \"a S^b\"}";
    std::string twelve, sixteen = "[", seventy_nine;
    // Twelve "ß" take 24 bytes in UTF-8 but 12 in code page 437. The limit is on characters, so
    // this is the longest symbol that fits.
    for (int i = 0; i < 12; i++) twelve += "ß";
    // The codes 240 to 255, sixteen in number: the longest string allowed, ending in the highest
    // code.
    for (int i = 0; i < 16; i++) sixteen += std::string(i ? ", " : "") + std::to_string(i + 240);
    sixteen += "]";
    seventy_nine.assign(79, 'x');

    EXPECT_EQ(read_with("2, \"symbol\": \"F1\"", "2, \"symbol\": \"" + twelve + "\"").keys[1].symbol, std::string(12, '\xE1'));
    // A JSON escape for the control character and one for the arrow arrive as the same byte 1A.
    EXPECT_EQ(read_with("2, \"symbol\": \"F1\"", "2, \"symbol\": \"\\u001a\\u2192\"").keys[1].symbol, "\x1A\x1A");
    // Kind, modifiers and matrix may be left out, and the remaining fields may come in another
    // order. Code and attribute are at their upper limit.
    Layout bare = read_with(key2, "{\"attribute\": 255, \"code\": 255, \"symbol\": \"F1\", \"key\": 2}");
    EXPECT_EQ(bare.keys[1].code, 255);
    EXPECT_EQ(bare.keys[1].attribute, 255);
    // The words are compared as a set: their order does not matter as long as they agree with the
    // attribute.
    Layout reordered = read_with("\"attribute\": 131, \"modifiers\": [\"ctrl\", \"shift\", \"e0\"]",
                                 "\"attribute\": 131, \"modifiers\": [\"e0\", \"ctrl\", \"shift\"]");
    EXPECT_EQ(reordered.lock[1].attribute, 0x83);
    Layout full = read_with(slot5, "{\"slot\": 5, \"in_use\": 255, \"codes\": " + sixteen + ", \"text\": \"" +
                                       seventy_nine + "\"}");
    EXPECT_EQ(full.slots[4].codes.size(), 16u);
    // The cast matters where char is signed, since byte FF would otherwise compare as -1.
    EXPECT_EQ(uint8_t(full.slots[4].codes[15]), 255);
    EXPECT_EQ(full.slots[4].in_use, 255);
    EXPECT_EQ(full.slots[4].text, seventy_nine);
    // Export leaves blank slots out, but an entry that spells one out is still accepted.
    Layout blank = read_with(slot5, "{\"slot\": 5, \"in_use\": 0, \"codes\": [], \"text\": \"\"}");
    EXPECT_TRUE(blank.slots[4].blank());
}

// A key string given by its text alone gets the codes the US keyboard types it with:
// each key's set 2 make code, Shift (0x12) pressed before a run of shifted characters
// and released (0x99) after it; the editing keys' control characters are their keys.
TEST_F(Accepts, AKeyStringByItsTextAlone) {
    const std::string slot5 = "{\"slot\": 5, \"in_use\": 1, \"codes\": [28, 18, 50], \"text\": \"a S^b\"}";
    const struct {
        const char *entry;
        std::vector<int> codes;
        int in_use;
    } CASES[] = {
        {"\"text\": \"hello\"", {0x33, 0x24, 0x4B, 0x4B, 0x44}, 1},
        {"\"text\": \"Hi\"", {0x12, 0x33, 0x99, 0x43}, 1},
        {"\"text\": \"OK!\"", {0x12, 0x44, 0x42, 0x16, 0x99}, 1},
        {"\"text\": \"1 +=\\r\"", {0x16, 0x29, 0x12, 0x55, 0x99, 0x55, 0x5A}, 1},
        {"\"text\": \"`~[{\\\\|\"", {0x0E, 0x12, 0x0E, 0x99, 0x54, 0x12, 0x54, 0x99, 0x5D, 0x12, 0x5D, 0x99}, 1},
        {"\"text\": \"*\\b\\u001b\"", {0x7C, 0x66, 0x76}, 1},
        {"\"in_use\": 0, \"text\": \"q\"", {0x15}, 0},
    };
    for (const auto &c : CASES) {
        SCOPED_TRACE(c.entry);
        Layout got = read_with(slot5, std::string("{\"slot\": 5, ") + c.entry + "}");
        std::vector<int> codes;
        for (char b : got.slots[4].codes) codes.push_back(uint8_t(b));
        EXPECT_EQ(codes, c.codes);
        EXPECT_EQ(got.slots[4].in_use, c.in_use);
    }
    Layout hello = read_with(slot5, "{\"slot\": 5, \"text\": \"hello\"}");
    EXPECT_EQ(hello.slots[4].text, "hello");
    Layout back = parsed(to_json(hello));
    EXPECT_TRUE(back == hello) << "a key string from its text comes back with its codes";
}

// Keys in any order, without the helper fields, and no strings at all.
TEST_F(Accepts, KeysInAnyOrderWithoutHelpers) {
    std::string json = "{\"format\": \"kbprog-layout\", \"version\": 1, \"build\": \"k128c\", \"keys\": [";
    // Counts down, so that key 128 comes first in the text. The comma is left out after key 1,
    // which is the last entry here.
    for (int k = 128; k >= 1; k--)
        json += "{\"key\": " + std::to_string(k) + ", \"symbol\": \"k" + std::to_string(k) + "\", \"code\": " +
                std::to_string(k) + ", \"attribute\": 2}" + (k > 1 ? "," : "");
    json += "], \"key_lock\": [";
    for (int p = 6; p >= 1; p--)
        json += "{\"position\": " + std::to_string(p) + ", \"symbol\": \"\", \"code\": 0, \"attribute\": 0}" +
                (p > 1 ? "," : "");
    json += "], \"strings\": []}";
    Layout got = parsed(json);
    ASSERT_EQ(got.keys.size(), 128u);
    for (int k = 1; k <= 128; k++) {
        // An entry is placed by its key number and not by its position in the list: the first one,
        // key 128, must end up in keys[127].
        EXPECT_EQ(got.keys[size_t(k - 1)].symbol, "k" + std::to_string(k));
        EXPECT_EQ(got.keys[size_t(k - 1)].code, k);
    }
    for (const Slot &s : got.slots) EXPECT_TRUE(s.blank());
}

// ---- differences ---------------------------------------------------------------

TEST_F(Written, DifferencesOneLineEach) {
    // A layout compared with itself gives an empty list, not a line saying that nothing differs.
    EXPECT_TRUE(differences(l, l).empty());
    // Values are two hex digits, numbers count from 1, and a quote inside a symbol gets a
    // backslash. Old values come from SetUp(), such as 83 for key-lock 2.
    const struct {
        void (*change)(Layout &);
        const char *line;
    } cases[] = {
        {[](Layout &x) { x.keys[4].code = 0x0D; }, "key 5: code 00 -> 0D"},
        {[](Layout &x) { x.keys[16].symbol = "F1"; }, "key 17: symbol \"Esc\" -> \"F1\""},
        {[](Layout &x) { x.keys[6].symbol = "\x18\""; }, "key 7: symbol \"ß\" -> \"↑\\\"\""},
        {[](Layout &x) { x.keys[0].attribute = 0x82; }, "key 1: attribute 00 -> 82"},
        {[](Layout &x) { x.lock[1].attribute = 0x04; }, "key-lock 2: attribute 83 -> 04"},
        {[](Layout &x) { x.lock[5].code = 0xE0; }, "key-lock 6: code 0B -> E0"},
        {[](Layout &x) { x.lock[0].symbol = ""; }, "key-lock 1: symbol \"F1\" -> \"\""},
        {[](Layout &x) { x.slots[4].codes += '\x0D'; }, "string 5: codes [1C 12 32] -> [1C 12 32 0D]"},
        {[](Layout &x) { x.slots[4].in_use = 0; }, "string 5: in-use 01 -> 00"},
        {[](Layout &x) { x.slots[4].text = "a S^c"; }, "string 5: text \"a S^b\" -> \"a S^c\""},
        {[](Layout &x) { x.slots[127].codes = "\x5A"; }, "string 128: codes [] -> [5A]"},
    };
    for (const auto &c : cases) {
        Layout changed = l;
        c.change(changed);
        // The whole list is compared, so an additional line fails as well as a wrong one.
        EXPECT_EQ(differences(l, changed), std::vector<std::string>{c.line});
    }
    // The edits run from the string back to key 2, while the lines must come as keys by number,
    // then key lock, then strings.
    Layout many = l;
    many.slots[9].text.clear();
    many.keys[127].code = 0x5B;
    many.lock[2].symbol = "X";
    many.keys[1].symbol = "G";
    EXPECT_EQ(differences(l, many), (std::vector<std::string>{"key 2: symbol \"F1\" -> \"G\"", "key 128: code 5A -> 5B",
                                                               "key-lock 3: symbol \"F3\" -> \"X\"",
                                                               "string 10: text \"x\" -> \"\""}));
}

// ---- an import switched off at every step ------------------------------------

class ImportSwitchedOff : public SimTest, public ::testing::WithParamInterface<kbtest::SaveRoad> {};

// kbtool import of a text over a code file on each road, the machine switched off
// right after each of its DOS file calls in turn: nothing is lost.
TEST_P(ImportSwitchedOff, AtEveryStepLosesNothing) {
    const kbtest::SaveRoad &road = GetParam();
    DEFAULT_SYMBOLS();
    ASSERT_EQ(WRITE_KEY("old.ref"), 0);
    const std::string old = read_file("old.ref");
    Layout l = from_model();
    l.keys[0].symbol = "NEW"; // changes at both ends, so that any mix of the two is neither
    l.slots[size_t(NKEYS - 1)].text = "the last text";
    ASSERT_TRUE(write_code_file(l, "new.ref"));
    const std::string neu = read_file("new.ref");
    kbtest::write_file("in.json", to_json(l));
    {
        kbtest::Road probe(road, old);
        if (!probe.ready()) GTEST_SKIP() << probe.why();
    }
    std::unique_ptr<kbtest::Road> r;
    kbtest::Sweep sweep;
    sweep.prepare = [&] { r = std::make_unique<kbtest::Road>(road, old); };
    sweep.command = [&] {
        layouttext::import_layout("in.json", road.target);
    };
    sweep.opened = [&] { r->open(); };
    sweep.check = [&](long k) {
        EXPECT_EQ(kbtest::nothing_lost(road.target, old, neu, road.locked), "") << "switched off after call " << k;
    };
    EXPECT_GT(kbtest::switch_off_at_every_call(sweep), 100) << "fewer steps than a save makes";
    EXPECT_TRUE(read_file(road.target) == neu) << "the import that ran to its end did not save";
}

INSTANTIATE_TEST_SUITE_P(Roads, ImportSwitchedOff, ::testing::ValuesIn(kbtest::save_roads()), kbtest::RoadName());

// A text longer than any layout's is refused before it is read, from a file and
// from a stream alike.
TEST_F(SimTest, ATextOverTheLimitIsRefusedBeforeItIsRead) {
    std::string big(TEXT_LIMIT + 1, ' ');
    kbtest::write_file("big.json", big);
    std::string bytes, error;
    EXPECT_EQ(read_text_file("big.json", &bytes, &error), READ_INVALID);
    EXPECT_EQ(error, "big.json: too long for a layout text (4194305 bytes, more than 4194304)");
    EXPECT_TRUE(bytes.empty());
    kbtest::write_file("limit.json", std::string(TEXT_LIMIT, ' '));
    EXPECT_EQ(read_text_file("limit.json", &bytes, &error), READ_OK);
    EXPECT_EQ(bytes.size(), TEXT_LIMIT);
    const int fd = open("big.json", O_RDONLY);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(read_text_file("/dev/fd/" + std::to_string(fd), &bytes, &error), READ_INVALID);
    EXPECT_EQ(error, "/dev/fd/" + std::to_string(fd) + ": too long for a layout text (more than 4194304 bytes)");
    close(fd);
}

} // namespace
