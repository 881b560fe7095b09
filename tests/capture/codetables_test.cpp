// The tables by PC key index, the national layouts and the country selection.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <set>
#include <string>

#include "app/main.h"
#include "capture/codetables.h"
#include "model/layout.h"
#include "tests/support/simfixture.h"

namespace {

using kbtest::SimTest;

// Pins the tables that are indexed by PC key index to literal values. Codes and US characters are
// checked by sample or by a rule over the whole table, while each national table must equal the US
// table except at the listed positions. The later tests call SET_COUNTRY and then read what it
// changes, the live NORMLKEY and SHIFTKEY and the name in KBTYPE_STR. These are globals, and tests
// that do not reset them rely on the fixture to start them with the US layout.
struct Row {
    int index;
    // A normal value below 0xC0 is a character. From 0xC0 to 0xF5 it is the code of a key name,
    // and 0xFF means the position has none.
    int set1, set2, normal;
    const char *name;
};

// A sample of keys across the keyboard: character keys, the gray keys and their
// keypad twins (same set 1 and set 2 code, told apart by the 0xE0 prefix), the
// modifiers, the function keys and the 102-key keyboard's extra key.
const Row SAMPLE[] = {
    {0, 0x29, 0x0E, '`', nullptr},       {13, 0xFF, 0xFF, 0xFF, nullptr},
    {14, 0x0E, 0x66, 0xC0, "Back Space"}, {16, 0x10, 0x15, 'q', nullptr},
    {28, 0x2B, 0x5D, '\\', nullptr},     {42, 0x1C, 0x5A, 0xC3, "Enter (L)"},
    {58, 0x1D, 0xFF, 0xFF, nullptr},     {61, 0x38, 0xFF, 0xC9, "Alt (R)"},
    {63, 0xFF, 0xFF, 0xCA, "Ctrl (R)"},  {81, 0x4C, 0x73, 0xF5, " "},
    {88, 0x4D, 0x74, 0xD4, "Right"},     {101, 0x4D, 0x74, 0xDF, "6 Right"},
    {99, 0x37, 0x7C, '*', nullptr},      {107, 0x1C, 0x5A, 0xE4, "Enter (R)"},
    {117, 0x41, 0x83, 0xEC, "F7"},       {122, 0x58, 0x07, 0xF1, "F12"},
    {123, 0x54, 0x7C, 0xF2, "Print Scrn"}, {125, 0x45, 0x77, 0xF4, "Pause"},
    {151, 0x56, 0x61, '\\', nullptr},
};

TEST_F(SimTest, SampleKeysHaveTheirCodesAndNames) {
    for (const Row &r : SAMPLE) {
        SCOPED_TRACE(r.index);
        EXPECT_EQ(SYSTEMCODE[r.index], r.set1);
        EXPECT_EQ(NORMCODE[r.index], r.set2);
        EXPECT_EQ(NORMLKEY[r.index], r.normal);
        // Character keys and 0xFF carry no name here. They must skip the lookup, since 0xFF - 0xC0
        // = 63 lies past the 54 names. Print Scrn, 0xF2, reads entry 50.
        if (r.name) {
            EXPECT_STREQ(NORMALSTR[NORMLKEY[r.index] - 0xC0], r.name);
        }
    }
}

TEST_F(SimTest, EveryKeyNameCodeBelongsToExactlyOneKey) {
    // One counter for each name code from 0xC0 to 0xF5, so 0xF5 lands in the last one, 53. The
    // range test below keeps 0xFF out of the array.
    int seen[54] = {};
    for (int i = 0; i < PCKEYS; i++)
        if (USNORMLKEY[i] >= 0xC0 && USNORMLKEY[i] <= 0xF5) seen[USNORMLKEY[i] - 0xC0]++;
    // A count of 0 is a name no key shows, and 2 is a name that two positions share.
    for (int v = 0; v < 54; v++) EXPECT_EQ(seen[v], 1) << "name code 0x" << std::hex << v + 0xC0;
}

TEST_F(SimTest, LettersShiftToCapitals) {
    int letters = 0;
    for (int i = 0; i < PCKEYS; i++)
        if (USNORMLKEY[i] >= 'a' && USNORMLKEY[i] <= 'z') {
            // For q this is 0x71 - 0x61 + 0x41 = 0x51, the capital Q.
            EXPECT_EQ(USSHIFTKEY[i], USNORMLKEY[i] - 'a' + 'A') << i;
            letters++;
        }
    // Without the count the loop would also pass on a table that held no letters at all.
    EXPECT_EQ(letters, 26);
}

TEST_F(SimTest, KeysBeyondThe101KeyboardHaveOnlyASet2Code) {
    // Entry k belongs to index 126 + k, so the 25 codes end at 150. Index 151, the extra key of
    // the 102-key keyboard, stays outside because it does have a set 1 code, 0x56.
    const UINT8 set2[25] = {0x67, 0x64, 0x61, 0x6E, 0x65, 0x63, 0x60, 0x6F, 0x6D, 0x6A, 0x57, 0x5F, 0x62,
                            0x07, 0x0F, 0x17, 0x1F, 0x27, 0x2F, 0x37, 0x3F, 0x47, 0x4F, 0x56, 0x5E};
    for (int i = 126; i <= 150; i++) {
        SCOPED_TRACE(i);
        EXPECT_EQ(SYSTEMCODE[i], 0xFF);
        EXPECT_EQ(NORMCODE[i], set2[i - 126]);
        EXPECT_EQ(USNORMLKEY[i], 0xFF);
    }
    // A search by value takes the first index: F12's code 0x07 is found at F12.
    int first = -1;
    // 0x07 stands in NORMCODE twice, at 122 and at 139 (126 + 13), so the result depends on the
    // order of the table.
    for (int i = 0; i < PCKEYS && first < 0; i++)
        if (NORMCODE[i] == 0x07) first = i;
    EXPECT_EQ(first, 122);
}

// The characters the editing keys type in a key string; everywhere else the US symbol.
TEST_F(SimTest, DoskeyIsUsExceptTheEditingKeys) {
    // Pairs of key index and expected character. Both Enter keys, 42 and 107, give 0x0D.
    const std::pair<int, int> editing[] = {{14, 0x08}, {42, 0x0D}, {60, 0x20}, {107, 0x0D}, {109, 0x1B}};
    // A layout that moves letters is chosen on purpose: a DOSKEY that followed it would hold a at
    // index 16 instead of the US q.
    SET_COUNTRY("france");
    for (int i = 0; i < PCKEYS; i++) {
        int expected = USNORMLKEY[i];
        for (auto [index, ch] : editing)
            if (index == i) expected = ch;
        EXPECT_EQ(DOSKEY[i], expected) << i;
    }
}

// Normal / shifted characters of the national keyboards where they are listed; every
// other index is the US character. Column order: UK, France, Germany, Spain, Italy.
struct NationalRow {
    int index;
    // The first subscript is the country column, the second is 0 for normal and 1 for shifted. In
    // row 0, key[1] is France with 0xFD alone and 0xFF, no character, with Shift.
    int key[5][2];
};
// A row gives all five countries even if only one departs from the US pair, as in row 1, where
// only France does. A position that differs in any country needs a row.
const NationalRow NATIONAL[] = {
    {0, {{0x60, 0xAA}, {0xFD, 0xFF}, {0x5E, 0xF8}, {0xA7, 0xA6}, {0x5C, 0x7C}}},
    {1, {{0x31, 0x21}, {0x26, 0x31}, {0x31, 0x21}, {0x31, 0x21}, {0x31, 0x21}}},
    {2, {{0x32, 0x22}, {0x82, 0x32}, {0x32, 0x22}, {0x32, 0x22}, {0x32, 0x22}}},
    {3, {{0x33, 0x9C}, {0x22, 0x33}, {0x33, 0x15}, {0x33, 0xFA}, {0x33, 0x9C}}},
    {4, {{0x34, 0x24}, {0x27, 0x34}, {0x34, 0x24}, {0x34, 0x24}, {0x34, 0x24}}},
    {5, {{0x35, 0x25}, {0x28, 0x35}, {0x35, 0x25}, {0x35, 0x25}, {0x35, 0x25}}},
    {6, {{0x36, 0x5E}, {0x2D, 0x36}, {0x36, 0x26}, {0x36, 0x26}, {0x36, 0x26}}},
    {7, {{0x37, 0x26}, {0x8A, 0x37}, {0x37, 0x2F}, {0x37, 0x2F}, {0x37, 0x2F}}},
    {8, {{0x38, 0x2A}, {0x5F, 0x38}, {0x38, 0x28}, {0x38, 0x28}, {0x38, 0x28}}},
    {9, {{0x39, 0x28}, {0x87, 0x39}, {0x39, 0x29}, {0x39, 0x29}, {0x39, 0x29}}},
    {10, {{0x30, 0x29}, {0x85, 0x30}, {0x30, 0x3D}, {0x30, 0x3D}, {0x30, 0x3D}}},
    {11, {{0x2D, 0x5F}, {0x29, 0xF8}, {0xE1, 0x3F}, {0x27, 0x3F}, {0x27, 0x3F}}},
    {12, {{0x3D, 0x2B}, {0x3D, 0x2B}, {0x27, 0x60}, {0xAD, 0xA8}, {0x8D, 0x5E}}},
    {16, {{0x71, 0x51}, {0x61, 0x41}, {0x71, 0x51}, {0x71, 0x51}, {0x71, 0x51}}},
    {17, {{0x77, 0x57}, {0x7A, 0x5A}, {0x77, 0x57}, {0x77, 0x57}, {0x77, 0x57}}},
    {21, {{0x79, 0x59}, {0x79, 0x59}, {0x7A, 0x5A}, {0x79, 0x59}, {0x79, 0x59}}},
    {26, {{0x5B, 0x7B}, {0x5E, 0xF9}, {0x81, 0x9A}, {0x60, 0x5E}, {0x8A, 0x82}}},
    {27, {{0x5D, 0x7D}, {0x24, 0x9C}, {0x2B, 0x2A}, {0x2B, 0x2A}, {0x2B, 0x2A}}},
    {28, {{0x23, 0x7E}, {0x2A, 0xE6}, {0x23, 0x27}, {0x87, 0x80}, {0x97, 0x15}}},
    {30, {{0x61, 0x41}, {0x71, 0x51}, {0x61, 0x41}, {0x61, 0x41}, {0x61, 0x41}}},
    {39, {{0x3B, 0x3A}, {0x6D, 0x4D}, {0x94, 0x99}, {0xA4, 0xA5}, {0x95, 0x87}}},
    {40, {{0x27, 0x40}, {0x97, 0x25}, {0x84, 0x8E}, {0xEF, 0xFA}, {0x85, 0xF8}}},
    {45, {{0x7A, 0x5A}, {0x77, 0x57}, {0x79, 0x59}, {0x7A, 0x5A}, {0x7A, 0x5A}}},
    {51, {{0x6D, 0x4D}, {0x2C, 0x3F}, {0x6D, 0x4D}, {0x6D, 0x4D}, {0x6D, 0x4D}}},
    {52, {{0x2C, 0x3C}, {0x3B, 0x2E}, {0x2C, 0x3B}, {0x2C, 0x3B}, {0x2C, 0x3B}}},
    {53, {{0x2E, 0x3E}, {0x3A, 0x2F}, {0x2E, 0x3A}, {0x2E, 0x3A}, {0x2E, 0x3A}}},
    {54, {{0x2F, 0x3F}, {0x21, 0x15}, {0x2D, 0x5F}, {0x2D, 0x5F}, {0x2D, 0x5F}}},
    {151, {{0x5C, 0x7C}, {0x3C, 0x3E}, {0x3C, 0x3E}, {0x3C, 0x3E}, {0x3C, 0x3E}}},
};

struct Country {
    const char *name;
    const UINT8 *normal, *shifted;
};
// The order must be that of the columns in NATIONAL, because one subscript is used for both. The
// names are compared with KBTYPE_STR by strcmp, so they stay in capitals.
const Country COUNTRIES[5] = {
    {"UK", UKNORMLKEY, UKSHIFTKEY},       {"FRANCE", FRNORMLKEY, FRSHIFTKEY},
    {"GERMANY", GMNORMLKEY, GMSHIFTKEY},  {"SPAIN", SPNORMLKEY, SPSHIFTKEY},
    {"ITALY", ITNORMLKEY, ITSHIFTKEY},
};

TEST_F(SimTest, NationalTablesDifferFromUsExactlyAtTheListedKeys) {
    for (int c = 0; c < 5; c++) {
        SCOPED_TRACE(COUNTRIES[c].name);
        for (int i = 0; i < PCKEYS; i++) {
            // The US pair is the expectation until a row replaces it, so the test fails both for a
            // change that is not listed and for a listed one the table lacks. Germany at index 21
            // goes from y to 0x7A, z.
            int normal = USNORMLKEY[i], shifted = USSHIFTKEY[i];
            for (const NationalRow &r : NATIONAL)
                if (r.index == i) {
                    normal = r.key[c][0];
                    shifted = r.key[c][1];
                }
            EXPECT_EQ(COUNTRIES[c].normal[i], normal) << "index " << i;
            EXPECT_EQ(COUNTRIES[c].shifted[i], shifted) << "index " << i;
        }
    }
}

// The French key at index 16 shows "a" but keeps the code of its key position.
TEST_F(SimTest, FrenchLetterKeepsThePositionsCode) {
    EXPECT_EQ(FRNORMLKEY[16], 'a');
    // NORMCODE is a single table for all layouts, which is why the code is still that of the US q.
    EXPECT_EQ(NORMCODE[16], 0x15);
    EXPECT_EQ(USNORMLKEY[16], 'q');
}

// SET_COUNTRY with the text after "-extkb=": the expected layout name, "US" when
// nothing is selected.
struct CountryCase {
    const char *text;
    const char *layout;
};
// Text after the full word is ignored, so uk2 and FRANCEX select. A shortened word, a leading
// blank or mixed case selects nothing.
const CountryCase COUNTRY_CASES[] = {
    {"germany", "GERMANY"}, {"GERMANY", "GERMANY"}, {"Germany", "US"},  {"german", "US"},
    {"uk2", "UK"},          {"uk", "UK"},           {"UK", "UK"},       {"uK", "US"},
    {"u", "US"},            {"", "US"},             {"us", "US"},       {"france", "FRANCE"},
    {"FRANCEX", "FRANCE"},  {"France", "US"},       {"spain", "SPAIN"}, {"SPAIN", "SPAIN"},
    {"italy", "ITALY"},     {"ITALY", "ITALY"},     {"itAly", "US"},    {" uk", "US"},
};

TEST_F(SimTest, SetCountrySelectsByTheWordsLengthInEitherCase) {
    for (const CountryCase &k : COUNTRY_CASES) {
        SCOPED_TRACE(k.text);
        // Each row starts afresh because a rejected text leaves the earlier layout in force:
        // Germany, which must give US, comes right after GERMANY.
        INIT_PROGRAM(&CONFIG_K128C);
        // The name is set by hand for the same reason, as SET_COUNTRY does not touch it when no
        // country matches.
        snprintf(KBTYPE_STR, sizeof KBTYPE_STR, "US");
        // The text in a buffer of exactly its size, so that reading past its zero
        // byte is caught by the address sanitizer.
        size_t n = strlen(k.text) + 1;
        std::unique_ptr<char[]> text(new char[n]);
        memcpy(text.get(), k.text, n);
        SET_COUNTRY(text.get());
        EXPECT_STREQ(KBTYPE_STR, k.layout);
        // For the layout US no entry of COUNTRIES matches below, and these defaults remain the
        // expected tables.
        const UINT8 *normal = USNORMLKEY, *shifted = USSHIFTKEY;
        for (const Country &c : COUNTRIES)
            if (strcmp(c.name, k.layout) == 0) {
                normal = c.normal;
                shifted = c.shifted;
            }
        EXPECT_EQ(memcmp(NORMLKEY, normal, PCKEYS), 0);
        EXPECT_EQ(memcmp(SHIFTKEY, shifted, PCKEYS), 0);
    }
}

TEST_F(SimTest, ItalianLayoutShowsOAndCedilla) {
    SET_COUNTRY("ITALY");
    // In code page 437, 0x95 is o grave and 0x87 is c cedilla.
    EXPECT_EQ(NORMLKEY[39], 0x95);
    EXPECT_EQ(SHIFTKEY[39], 0x87);
}

// The country changes only the characters: codes, names and DOSKEY stay.
TEST_F(SimTest, CountryLeavesCodesAndNamesAlone) {
    // The copies have to be taken before SET_COUNTRY, since the arrays compared are the live
    // globals.
    UINT8 doskey[PCKEYS];
    memcpy(doskey, DOSKEY, PCKEYS);
    char names[sizeof NORMALSTR];
    memcpy(names, NORMALSTR, sizeof names);
    SET_COUNTRY("germany");
    EXPECT_EQ(memcmp(doskey, DOSKEY, PCKEYS), 0);
    EXPECT_EQ(memcmp(names, NORMALSTR, sizeof names), 0);
    // Shows that the layout really changed. Otherwise the comparisons above would also pass if the
    // call had done nothing.
    EXPECT_EQ(NORMLKEY[21], 'z');
    EXPECT_EQ(NORMCODE[21], 0x35);
}

TEST_F(SimTest, ALaterCountryReplacesAnEarlierOne) {
    SET_COUNTRY("spain");
    SET_COUNTRY("uk");
    EXPECT_STREQ(KBTYPE_STR, "UK");
    // The whole table is compared, so a Spanish leftover would show, such as 0xA4 at index 39,
    // where the UK has a semicolon.
    EXPECT_EQ(memcmp(NORMLKEY, UKNORMLKEY, PCKEYS), 0);
    // An unknown word, like the null pointer below, keeps the last selection and does not go back
    // to US.
    SET_COUNTRY("nowhere");
    EXPECT_STREQ(KBTYPE_STR, "UK");
    SET_COUNTRY(nullptr);
    EXPECT_STREQ(KBTYPE_STR, "UK");
}

TEST_F(SimTest, InitTablesBringsBackTheUsLayout) {
    SET_COUNTRY("france");
    // Both live tables have to be rewritten: after france, index 16 holds a, and it must hold q
    // again.
    INIT_TABLES();
    EXPECT_EQ(memcmp(NORMLKEY, USNORMLKEY, PCKEYS), 0);
    EXPECT_EQ(memcmp(SHIFTKEY, USSHIFTKEY, PCKEYS), 0);
}

} // namespace
