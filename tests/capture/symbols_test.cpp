// Symbols from legend codes, the comparison of a captured key with the layout, and
// LSTRCMP.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <map>
#include <memory>
#include <string>

#include "app/main.h"
#include "capture/captured.h"
#include "capture/codetables.h"
#include "model/codefile.h"
#include "model/layout.h"
#include "tests/support/simfixture.h"

namespace {

using kbtest::ConfigName;
using kbtest::SimConfigTest;
using kbtest::SimTest;

// Checks the symbol lookup, the matching of a captured key against the layout and the fixed-length
// text comparison. GETSYMBOL and GETLSYMBOL take an index, read the legend code stored there and
// leave the text in the shared buffer SYMBOL; SEEKTBL and SEEKTBLK compare against parallel tables
// of symbols, codes and attributes. All these are globals, so a test plants the entries it needs
// first, and starts a fresh machine where the build matters. Suites that depend on the key count
// or on the 120-key names run for every configuration.
struct LegendCase {
    // Codes up to 0x7F stand for the character itself. Names run from 0xBE to 0xE5 and from 0xF1
    // to 0xFC; the table probes both ends of each range and the gaps between them.
    int code;
    const char *symbol;
};

// Legend codes at the edges of each range; the codes that name nothing give the
// empty symbol.
const LegendCase LEGENDS[] = {
    {0x41, "A"},      {0x7F, "\x7F"},     {0xBE, "Mode key"}, {0xBF, "Esc"},   {0xE4, "Right"},
    {0xE5, "NULL"},   {0xF1, "F1"},       {0xFA, "F10"},      {0xFC, "F12"},   {0x00, ""},
    {0x80, ""},       {0xBD, ""},         {0xE6, ""},         {0xEF, ""},      {0xF0, ""},
    {0xFD, ""},       {0xFF, ""},
};

TEST_F(SimTest, LegendCodesGiveTheirSymbols) {
    for (const LegendCase &c : LEGENDS) {
        SCOPED_TRACE(c.code);
        DEFINEKEY[7] = (UINT8)c.code;
        // Many codes expect an empty result, so the buffer starts with other text to show that the
        // call really overwrites it.
        snprintf(SYMBOL, sizeof SYMBOL, "stale");
        GETSYMBOL(7);
        EXPECT_STREQ(SYMBOL, c.symbol);
        // The key-lock table goes through the same codes; 5 is the last of its six positions.
        LDEFKEY[5] = (UINT8)c.code;
        snprintf(SYMBOL, sizeof SYMBOL, "stale");
        GETLSYMBOL(5);
        EXPECT_STREQ(SYMBOL, c.symbol);
    }
}

TEST_F(SimTest, KeyOutsideTheLayoutHasNoSymbol) {
    // 128 is one past the last key index, and the other values are the limits of the 16-bit
    // argument and the first negative one.
    const INT16 keys[] = {-1, 128, 32767, -32768};
    for (INT16 who : keys) {
        snprintf(SYMBOL, sizeof SYMBOL, "stale");
        GETSYMBOL(who);
        EXPECT_STREQ(SYMBOL, "") << who;
    }
    const INT16 locks[] = {-1, 6, 7, 32767};
    for (INT16 who : locks) {
        snprintf(SYMBOL, sizeof SYMBOL, "stale");
        GETLSYMBOL(who);
        EXPECT_STREQ(SYMBOL, "") << who;
    }
}

TEST(SymbolsK78, KeysBeyondTheBuildsCountHaveNoSymbol) {
    kbtest::fresh_machine(&CONFIG_K78C);
    // A valid legend is planted just past the 78 keys, so the empty result must come from the key
    // count and not from an empty entry.
    DEFINEKEY[78] = 0x41;
    GETSYMBOL(78);
    EXPECT_STREQ(SYMBOL, "");
    GETSYMBOL(77);
    EXPECT_STREQ(SYMBOL, "F12");
}

// What each legend code of the default layouts reads as: the standard names, and the
// 120-key builds' short names before any code file was read.
const std::map<int, std::string> LEGEND_NAMES = {
    {0xBF, "Esc"},       {0xC0, "Num Lock"},  {0xC1, "Tab"},       {0xC2, "Back Space"},
    {0xC3, "7 Home"},    {0xC4, "8 Up"},      {0xC5, "9 PgUp"},    {0xC6, "Ctrl (L)"},
    {0xC7, "Caps Lock"}, {0xC8, "4 Left"},    {0xC9, "5"},         {0xCA, "6 Right"},
    {0xCB, "Print Scrn"}, {0xCC, "Shift (L)"}, {0xCD, "Scrl Lock"}, {0xCE, "1 End"},
    {0xCF, "2 Down"},    {0xD0, "3 PgDn"},    {0xD1, "Pause"},     {0xD2, "Alt (L)"},
    {0xD3, "0 Ins"},     {0xD4, "Space Bar"}, {0xD5, ". Del"},     {0xD6, "Enter (L)"},
    {0xD7, "Enter (R)"}, {0xD8, "Ctrl (R)"},  {0xD9, "Alt (R)"},   {0xDA, "Shift (R)"},
    {0xDB, "Ins"},       {0xDC, "Home"},      {0xDD, "Page Up"},   {0xDE, "Del"},
    {0xDF, "End"},       {0xE0, "Page Down"}, {0xE1, "Up"},        {0xE2, "Down"},
    {0xE3, "Left"},      {0xE4, "Right"},     {0xE5, "NULL"},      {0xF1, "F1"},
    {0xF2, "F2"},        {0xF3, "F3"},        {0xF4, "F4"},        {0xF5, "F5"},
    {0xF6, "F6"},        {0xF7, "F7"},        {0xF8, "F8"},        {0xF9, "F9"},
    {0xFA, "F10"},       {0xFB, "F11"},       {0xFC, "F12"},
};
// Holds only the names that differ; other codes fall back to the table above. 0x18, 0x19 and 0x1B
// are the up, down and left arrows of code page 437. The right arrow is still a blank here, in
// both "6  " and " ".
const std::map<int, std::string> LEGEND_NAMES_120 = {
    {0xC2, "<\xC4\xC4"}, {0xC4, "8 \x18"},   {0xC8, "4 \x1B"}, {0xCA, "6  "},     {0xCB, "Prn Scrn"},
    {0xCC, "Shft (L)"},  {0xCF, "2 \x19"},   {0xD1, "Paus"},   {0xD4, "Sp Bar"},  {0xD6, "CR (L)"},
    {0xD7, "CR (R)"},    {0xDA, "Shft (R)"}, {0xE1, "\x18"},   {0xE2, "\x19"},    {0xE3, "\x1B"},
    {0xE4, " "},
};

std::string legend_symbol(const KBCONFIG *cfg, int code) {
    if (code < 0x80) return std::string(1, (char)code);
    // The short names have to be tried first, since their codes are also present in the common
    // table.
    if (cfg->KEYS == 120 && LEGEND_NAMES_120.count(code)) return LEGEND_NAMES_120.at(code);
    auto it = LEGEND_NAMES.find(code);
    // The fallback text equals no real symbol, so a default layout with an unknown legend code
    // fails instead of being skipped.
    return it == LEGEND_NAMES.end() ? "no such legend" : it->second;
}

class DefaultSymbols : public SimConfigTest {};

TEST_P(DefaultSymbols, EveryDefaultLegendHasItsSymbol) {
    const KBCONFIG *cfg = GetParam();
    kbtest::fresh_machine(cfg);
    for (int i = 0; i < cfg->KEYS; i++) {
        GETSYMBOL((INT16)i);
        // The message counts keys from 1, while the loop index starts at 0.
        EXPECT_EQ(std::string(SYMBOL), legend_symbol(cfg, DEFINEKEY[i]))
            << "key number " << i + 1 << ", legend 0x" << std::hex << int(DEFINEKEY[i]);
    }
    for (int p = 0; p < LOCK_POSITIONS; p++) {
        GETLSYMBOL((INT16)p);
        // The default key-lock legends are A to F on the 78-key builds and F1 to F6 on the others:
        // position 0 gives "A" or "F1".
        std::string lock = cfg->KEYS == 78 ? std::string(1, (char)('A' + p)) : "F" + std::to_string(p + 1);
        EXPECT_EQ(std::string(SYMBOL), lock) << "key-lock position " << p + 1;
    }
}

INSTANTIATE_TEST_SUITE_P(AllBuilds, DefaultSymbols, ::testing::ValuesIn(kbtest::all_configs()), ConfigName());

// After a code file is read, the 120-key builds show the right arrow.
TEST(Symbols120, RightArrowLegendsAfterTheArrowIsSet) {
    kbtest::fresh_machine(&CONFIG_K120C);
    // Fills in the arrow that the 120-key names leave blank at start; 0xE4 read as " " before this
    // call.
    SET_RIGHTARROW();
    DEFINEKEY[0] = 0xE4;
    GETSYMBOL(0);
    EXPECT_STREQ(SYMBOL, "\x1A");
    DEFINEKEY[0] = 0xCA;
    GETSYMBOL(0);
    EXPECT_STREQ(SYMBOL, "6 \x1A");
}

struct SeekCase {
    const char *symbol;
    // Wider than a byte so that a case can carry high bits: 0x11C is compared as 0x1C, and
    // attribute 0x100 as 0x00.
    unsigned code, atri;
    bool match;
};

// Against a key defined as "a", 0x1C, 0x00.
const SeekCase SEEKS[] = {
    {"a", 0x1C, 0x00, true},    {"a", 0x1C, 0x02, false}, {"A", 0x1C, 0x00, false},
    {"a", 0x1D, 0x00, false},   {"", 0x1C, 0x00, false},  {"ab", 0x1C, 0x00, false},
    {"a", 0x11C, 0x100, true},  // compared as 8-bit values
    {"a", 0x00, 0x00, false},
};

// ---- reading a code file: the 120-key builds' right arrow -----------------------------

class ReadCodeFile : public SimConfigTest {};

// Returns copies, so a snapshot taken earlier keeps its text when the tables change later.
std::array<std::string, 5> arrow_names() {
    return {NORMALSTR[20], BESTR[38], REPLACECSTR[16], NORMALSTR[31], BESTR[12]};
}

TEST_P(ReadCodeFile, PutsTheRightArrowNamesInAfterAnyRead) {
    bool short_names = NKEYS == 120;
    // In the order of arrow_names: two entries hold the arrow alone, three are the keypad 6.
    const std::array<std::string, 5> glyphs = {"\x1A", "\x1A", "6 \x1A", "6 \x1A", "6 \x1A"};
    auto start = arrow_names();
    // Makes sure the names really differ before the read, or the later comparison would hold
    // without any change.
    if (short_names) EXPECT_NE(start, glyphs);
    else EXPECT_EQ(start[0], "Right");

    // A read that fails still puts the arrow names in.
    EXPECT_EQ(READ_CODEFILE("none.cod"), -1);
    EXPECT_EQ(arrow_names(), short_names ? glyphs : start);

    ASSERT_EQ(WRITE_KEY("k.cod"), 0);
    // The failed read has already changed the names, so they are reset to let the successful read
    // be tested by itself.
    INIT_PROGRAM(KBCFG); // tables back to their start
    EXPECT_EQ(arrow_names(), start);
    ASSERT_EQ(READ_CODEFILE("k.cod"), 0);
    EXPECT_EQ(arrow_names(), short_names ? glyphs : start);
}

INSTANTIATE_TEST_SUITE_P(Builds, ReadCodeFile, ::testing::ValuesIn(kbtest::all_configs()), ConfigName());

TEST_F(SimTest, SeekTblMatchesSymbolCodeAndAttribute) {
    snprintf(SYMBL[3], SYMBOL_SIZE, "a");
    FKYCODE[3] = 0x1C;
    KEYATRI[3] = 0x00;
    snprintf(LSYMBOL[2], SYMBOL_SIZE, "a");
    LKYCODE[2] = 0x1C;
    LKEYATRI[2] = 0x00;
    for (const SeekCase &c : SEEKS) {
        SCOPED_TRACE(std::string(c.symbol) + " " + std::to_string(c.code) + " " + std::to_string(c.atri));
        // Only the entry at the given index is looked at: the result is that index on a match and
        // -1 otherwise, not a position found by searching.
        EXPECT_EQ(SEEKTBL(c.symbol, (UINT16)c.code, (UINT16)c.atri, 3), c.match ? 3 : -1);
        EXPECT_EQ(SEEKTBLK(c.symbol, (UINT16)c.code, (UINT16)c.atri, 2), c.match ? 2 : -1);
    }
}

TEST_F(SimTest, SeekTblIgnoresIndexesOutsideTheLayout) {
    // Every entry is made to match, so a -1 below can come only from the index check.
    for (int i = 0; i < MAXKEYS; i++) snprintf(SYMBL[i], SYMBOL_SIZE, "x");
    for (int i = 0; i < LOCK_ENTRIES; i++) snprintf(LSYMBOL[i], SYMBOL_SIZE, "x");
    memset(FKYCODE, 0x1C, sizeof FKYCODE);
    memset(KEYATRI, 0, sizeof KEYATRI);
    memset(LKYCODE, 0x1C, sizeof LKYCODE);
    memset(LKEYATRI, 0, sizeof LKEYATRI);
    EXPECT_EQ(SEEKTBL("x", 0x1C, 0, 127), 127);
    EXPECT_EQ(SEEKTBLK("x", 0x1C, 0, 5), 5);
    const INT16 keys[] = {-1, 128, 32767, -32768};
    for (INT16 i : keys) EXPECT_EQ(SEEKTBL("x", 0x1C, 0, i), -1) << i;
    const INT16 locks[] = {-1, 6, 7, 32767};
    for (INT16 i : locks) EXPECT_EQ(SEEKTBLK("x", 0x1C, 0, i), -1) << i;
    // A null symbol is answered with -1, even though index 0 is valid.
    EXPECT_EQ(SEEKTBL(nullptr, 0x1C, 0, 0), -1);

    // The tables have room beyond the 78 keys of this build, so a matching entry at 78 must still
    // be refused.
    kbtest::fresh_machine(&CONFIG_K78M);
    snprintf(SYMBL[78], SYMBOL_SIZE, "x");
    FKYCODE[78] = 0x1C;
    KEYATRI[78] = 0;
    EXPECT_EQ(SEEKTBL("x", 0x1C, 0, 78), -1);
}

// A symbol field with no zero byte (a damaged code file) equals no text.
TEST_F(SimTest, SeekTblUnterminatedSymbolMatchesNothing) {
    memset(SYMBL[4], 'x', SYMBOL_SIZE);
    FKYCODE[4] = 0x1C;
    KEYATRI[4] = 0;
    std::string thirteen(SYMBOL_SIZE, 'x');
    // Neither a text as long as the whole field nor the longest one that would fit with its zero
    // byte may match.
    EXPECT_EQ(SEEKTBL(thirteen.c_str(), 0x1C, 0, 4), -1);
    EXPECT_EQ(SEEKTBL(thirteen.substr(0, 12).c_str(), 0x1C, 0, 4), -1);
}

struct CompareCase {
    const char *s;
    // Needed because some texts contain a zero byte, where strlen would stop early: "ab\0x" takes
    // 5 bytes.
    size_t s_size; // bytes of S, its zero byte included
    const char *t;
    size_t t_size;
    int length;
    int result;
};

// "abc" and "abd" are equal over 2 characters and differ over 3. With "u" against "uk" the zero
// byte meets 'k' at the second character, and the comparison stops there. 0x95 and 0x15 differ
// only in the top bit, so all eight bits must count.
const CompareCase COMPARES[] = {
    {"abc", 4, "abd", 4, 2, 0},
    {"abc", 4, "abd", 4, 3, -1},
    {"abc", 4, "abc", 4, 4, 0},          // the zero byte is one of the characters
    {"ab\0x", 5, "ab\0y", 5, 3, 0},      // ... and does not end the comparison
    {"ab\0x", 5, "ab\0y", 5, 4, -1},
    {"a", 2, "b", 2, 0, 0},
    {"", 1, "", 1, 1, 0},
    {"u", 2, "uk", 3, 2, -1},            // S ends before the word: read only up to its zero
    {"uk2", 4, "uk", 3, 2, 0},
    {"\x95", 2, "\x95", 2, 1, 0},
    {"\x95", 2, "\x15", 2, 1, -1},
};

TEST(Lstrcmp, ComparesExactlyLCharacters) {
    for (const CompareCase &c : COMPARES) {
        SCOPED_TRACE(std::string(c.s) + " / " + c.t + " " + std::to_string(c.length));
        // Exactly sized copies, so that a read past the compared bytes is caught by
        // the address sanitizer.
        std::unique_ptr<char[]> s(new char[c.s_size]), t(new char[c.t_size]);
        // Copies by size rather than as a string, so the bytes behind an embedded zero are carried
        // over too.
        memcpy(s.get(), c.s, c.s_size);
        memcpy(t.get(), c.t, c.t_size);
        EXPECT_EQ(LSTRCMP(s.get(), t.get(), (INT16)c.length), c.result);
    }
}

} // namespace
