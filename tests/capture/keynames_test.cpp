// Key names: the standard names, the 120-key builds' short names and the right arrow
// that those builds put in when a code file is read.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "capture/codetables.h"
#include "model/layout.h"
#include "tests/support/simfixture.h"

namespace {

using kbtest::ConfigName;
using kbtest::SimConfigTest;

// Compares the live key name tables with lists of expected text. STANDARD is the base, and the
// lists SHORT and ARROW are laid over it for the 120-key builds, with a later entry replacing an
// earlier one. expect_names works out the text due under such a list and reads the actual one
// through entry_text. The tables are globals that SET_RIGHTARROW alters, so each test first calls
// fresh_machine for the build it examines.
bool short_names(const KBCONFIG *cfg) { return cfg->KEYS == 120; }

// One entry of one live name table.
struct Entry {
    const char *table;
    // The subscript in the table, not the key's code. sym and legend convert a code into it.
    int entry;
    std::string text;
};

// Returns a copy, so a text kept from one build stays valid after fresh_machine has set up
// another. An unknown table name marks the test as failed and gives an empty string, but the test
// goes on.
std::string entry_text(const std::string &table, int entry) {
    if (table == "NORMALSTR") return NORMALSTR[entry];
    if (table == "BESTR") return BESTR[entry];
    if (table == "REPLACECSTR") return REPLACECSTR[entry];
    if (table == "REPLACESTR") return REPLACESTR[entry];
    if (table == "SHIFTSTR") return SHIFTSTR[entry];
    if (table == "F1STR") return F1STR[entry];
    ADD_FAILURE() << "no table " << table;
    return "";
}

// Entries named by the code they stand for.
int sym(int code) { return code - 0xC0; }
// BESTR begins two codes earlier than NORMALSTR, so the same code has a different entry in each.
// The right arrow 0xE4 is entry 38 here, and the last code, 0xE5, is entry 39.
int legend(int code) { return code - 0xBE; }

// The names every build shows, 120-key builds excepted where SHORT lists another.
const std::vector<Entry> STANDARD = {
    {"NORMALSTR", sym(0xC0), "Back Space"}, {"NORMALSTR", sym(0xC3), "Enter (L)"},
    {"NORMALSTR", sym(0xC4), "Shift (L)"},  {"NORMALSTR", sym(0xC5), "Shift (R)"},
    {"NORMALSTR", sym(0xC8), "Space Bar"},  {"NORMALSTR", sym(0xCD), "Left"},
    {"NORMALSTR", sym(0xD0), "Up"},         {"NORMALSTR", sym(0xD1), "Down"},
    {"NORMALSTR", sym(0xD4), "Right"},      {"NORMALSTR", sym(0xD7), "4 Left"},
    {"NORMALSTR", sym(0xDA), "8 Up"},       {"NORMALSTR", sym(0xDC), "2 Down"},
    {"NORMALSTR", sym(0xDF), "6 Right"},    {"NORMALSTR", sym(0xE4), "Enter (R)"},
    {"NORMALSTR", sym(0xF2), "Print Scrn"}, {"NORMALSTR", sym(0xF4), "Pause"},
    {"NORMALSTR", sym(0xE6), "F1"},         {"NORMALSTR", sym(0xEF), "F10"},
    {"NORMALSTR", sym(0xF1), "F12"},        {"NORMALSTR", sym(0xF5), " "},
    {"BESTR", legend(0xBE), "Mode key"},    {"BESTR", legend(0xC2), "Back Space"},
    {"BESTR", legend(0xC4), "8 Up"},        {"BESTR", legend(0xC8), "4 Left"},
    {"BESTR", legend(0xCA), "6 Right"},     {"BESTR", legend(0xCB), "Print Scrn"},
    {"BESTR", legend(0xCC), "Shift (L)"},   {"BESTR", legend(0xCF), "2 Down"},
    {"BESTR", legend(0xD1), "Pause"},       {"BESTR", legend(0xD4), "Space Bar"},
    {"BESTR", legend(0xD6), "Enter (L)"},   {"BESTR", legend(0xD7), "Enter (R)"},
    {"BESTR", legend(0xDA), "Shift (R)"},   {"BESTR", legend(0xE1), "Up"},
    {"BESTR", legend(0xE2), "Down"},        {"BESTR", legend(0xE3), "Left"},
    {"BESTR", legend(0xE4), "Right"},       {"BESTR", legend(0xE5), "NULL"},
    {"REPLACECSTR", 1, "Shift (L)"},        {"REPLACECSTR", 2, "Shift (R)"},
    {"REPLACECSTR", 8, "4 Left"},           {"REPLACECSTR", 11, "8 Up"},
    {"REPLACECSTR", 13, "2 Down"},          {"REPLACECSTR", 16, "6 Right"},
    {"REPLACECSTR", 35, "Back Space"},      {"REPLACECSTR", 36, "Enter (R)"},
    {"REPLACECSTR", 37, "Enter (L)"},       {"REPLACESTR", 0, "S^"},
    {"REPLACESTR", 6, "C^"},                {"REPLACESTR", 35, "\x1B"},
    {"REPLACESTR", 36, "Enter"},            {"SHIFTSTR", 0, "     "},
    {"SHIFTSTR", 2, "shift"},               {"SHIFTSTR", 7, "c a s"},
    {"SHIFTSTR", 8, "ralt"},                {"F1STR", 0, "F1"},
    {"F1STR", 11, "F12"},
};

// The 120-key builds' short names, as they stand before a code file is read.
const std::vector<Entry> SHORT = {
    {"NORMALSTR", sym(0xC0), "<\xC4\xC4"}, {"NORMALSTR", sym(0xC3), "CR (L)"},
    {"NORMALSTR", sym(0xC4), "Shft (L)"},  {"NORMALSTR", sym(0xC5), "Shft (R)"},
    {"NORMALSTR", sym(0xC8), "Sp Bar"},    {"NORMALSTR", sym(0xCD), "\x1B"},
    {"NORMALSTR", sym(0xD0), "\x18"},      {"NORMALSTR", sym(0xD1), "\x19"},
    {"NORMALSTR", sym(0xD4), " "},         {"NORMALSTR", sym(0xD7), "4 \x1B"},
    {"NORMALSTR", sym(0xDA), "8 \x18"},    {"NORMALSTR", sym(0xDC), "2 \x19"},
    {"NORMALSTR", sym(0xDF), "6  "},       {"NORMALSTR", sym(0xE4), "CR (R)"},
    {"NORMALSTR", sym(0xF2), "Prn Scrn"},  {"NORMALSTR", sym(0xF4), "Paus"},
    {"BESTR", legend(0xC2), "<\xC4\xC4"},  {"BESTR", legend(0xC4), "8 \x18"},
    {"BESTR", legend(0xC8), "4 \x1B"},     {"BESTR", legend(0xCA), "6  "},
    {"BESTR", legend(0xCB), "Prn Scrn"},   {"BESTR", legend(0xCC), "Shft (L)"},
    {"BESTR", legend(0xCF), "2 \x19"},     {"BESTR", legend(0xD1), "Paus"},
    {"BESTR", legend(0xD4), "Sp Bar"},     {"BESTR", legend(0xD6), "CR (L)"},
    {"BESTR", legend(0xD7), "CR (R)"},     {"BESTR", legend(0xDA), "Shft (R)"},
    {"BESTR", legend(0xE1), "\x18"},       {"BESTR", legend(0xE2), "\x19"},
    {"BESTR", legend(0xE3), "\x1B"},       {"BESTR", legend(0xE4), " "},
    {"REPLACECSTR", 1, "Shft (L)"},        {"REPLACECSTR", 2, "Shft (R)"},
    {"REPLACECSTR", 8, "4 \x1B"},          {"REPLACECSTR", 11, "8 \x18"},
    {"REPLACECSTR", 13, "2 \x19"},         {"REPLACECSTR", 16, "6  "},
    {"REPLACECSTR", 35, "<\xC4\xC4"},      {"REPLACECSTR", 36, "CR (R)"},
    {"REPLACECSTR", 37, "CR (L)"},         {"SHIFTSTR", 2, "shft"},
    {"SHIFTSTR", 7, "cas"},
};

// The right-arrow glyph 0x1A after a code file is read in a 120-key build.
const std::vector<Entry> ARROW = {
    {"NORMALSTR", 20, "\x1A"}, {"NORMALSTR", 31, "6 \x1A"}, {"BESTR", 38, "\x1A"},
    {"BESTR", 12, "6 \x1A"},   {"REPLACECSTR", 16, "6 \x1A"},
};

// The text of E's entry under OVERRIDES (the last one for the entry wins).
std::string expected(const std::vector<Entry> &overrides, const Entry &e) {
    std::string text = e.text;
    // The loop runs on after a match so that the last override wins. For NORMALSTR entry 20 the
    // text goes from Right to the blank of SHORT, and then to 0x1A if ARROW follows.
    for (const Entry &o : overrides)
        if (std::string(o.table) == e.table && o.entry == e.entry) text = o.text;
    return text;
}

// Checks the live tables against STANDARD with OVERRIDES laid over it. An empty list asks for the
// standard names throughout.
void expect_names(const std::vector<Entry> &overrides) {
    for (const Entry &e : STANDARD)
        EXPECT_EQ(entry_text(e.table, e.entry), expected(overrides, e)) << e.table << " " << e.entry;
    // Covers overrides of entries that STANDARD might not list. The wanted text again comes from
    // expected and not from o.text, because a blank from SHORT may itself be replaced by an arrow
    // later in the same list.
    for (const Entry &o : overrides)
        EXPECT_EQ(entry_text(o.table, o.entry), expected(overrides, o)) << o.table << " " << o.entry;
}

class KeyNames : public SimConfigTest {};

TEST_P(KeyNames, BuildStartsWithItsNames) {
    kbtest::fresh_machine(GetParam());
    // The short names must be there straight after the start, with blanks still standing where the
    // right arrow will go.
    expect_names(short_names(GetParam()) ? SHORT : std::vector<Entry>{});
}

TEST_P(KeyNames, RightArrowOnlyInThe120KeyBuilds) {
    kbtest::fresh_machine(GetParam());
    SET_RIGHTARROW();
    // Stays empty for the other builds, where SET_RIGHTARROW must change nothing.
    std::vector<Entry> after;
    if (short_names(GetParam())) {
        after = SHORT;
        // ARROW has to go behind SHORT, since both hold the same entries and the later one counts.
        after.insert(after.end(), ARROW.begin(), ARROW.end());
    }
    expect_names(after); // ARROW replaces the blanks of SHORT
    SET_RIGHTARROW(); // a second read changes nothing more
    expect_names(after);
}

// Every name of every table is zero-terminated within its entry and not empty.
TEST_P(KeyNames, EveryNameFitsItsEntry) {
    kbtest::fresh_machine(GetParam());
    // Called first so that the names with the arrow are checked too.
    SET_RIGHTARROW();
    // Treats a table as one block of COUNT entries of WIDTH bytes, entry i starting at i * WIDTH.
    // memchr looks no further than the entry, so a name that fills it without a zero byte fails
    // here and does not run on into the next. A name of one blank passes, as only a zero first
    // byte counts as empty.
    auto check = [](const char *table, const char *base, int count, int width) {
        for (int i = 0; i < count; i++) {
            const char *e = base + i * width;
            EXPECT_NE(memchr(e, 0, width), nullptr) << table << " " << i;
            EXPECT_NE(e[0], 0) << table << " " << i;
        }
    };
    // The width is taken from the array, but the count is written out: 54 entries for the codes
    // 0xC0 to 0xF5, and 40 in BESTR for 0xBE to 0xE5. A table that grows needs its count changed
    // here and in the test below.
    check("NORMALSTR", &NORMALSTR[0][0], 54, sizeof NORMALSTR[0]);
    check("BESTR", &BESTR[0][0], 40, sizeof BESTR[0]);
    check("F1STR", &F1STR[0][0], 12, sizeof F1STR[0]);
    check("SHIFTSTR", &SHIFTSTR[0][0], 9, sizeof SHIFTSTR[0]);
    check("REPLACECSTR", &REPLACECSTR[0][0], 38, sizeof REPLACECSTR[0]);
    check("REPLACESTR", &REPLACESTR[0][0], 38, sizeof REPLACESTR[0]);
}

// Apart from the short names, the 120-key builds' tables are those of every build.
TEST(KeyNamesShort, OnlyTheListedNamesAreShorter) {
    const char *tables[] = {"NORMALSTR", "BESTR", "F1STR", "SHIFTSTR", "REPLACECSTR", "REPLACESTR"};
    // Runs parallel to the table names above, so both arrays must keep the same order.
    const int counts[] = {54, 40, 12, 9, 38, 38};
    std::vector<std::vector<std::string>> standard;
    kbtest::fresh_machine(&CONFIG_K128C);
    for (int t = 0; t < 6; t++) {
        standard.emplace_back();
        // The texts are copied now because choosing the 120-key build below rewrites the same
        // arrays.
        for (int i = 0; i < counts[t]; i++) standard[t].push_back(entry_text(tables[t], i));
    }
    kbtest::fresh_machine(&CONFIG_K120M);
    for (int t = 0; t < 6; t++)
        for (int i = 0; i < counts[t]; i++) {
            bool listed = false;
            for (const Entry &o : SHORT) listed = listed || (o.table == std::string(tables[t]) && o.entry == i);
            // Works in both directions: a name that differs must be in SHORT, and a name in SHORT
            // must really differ. F1 is not listed, so it has to be equal in both builds.
            EXPECT_EQ(entry_text(tables[t], i) != standard[t][i], listed) << tables[t] << " " << i;
        }
}

// Only the tests written with TEST_P run once for each build. The plain tests choose their builds
// themselves.
INSTANTIATE_TEST_SUITE_P(AllBuilds, KeyNames, ::testing::ValuesIn(kbtest::all_configs()), ConfigName());

// A program that switches builds (kbtool) gets each build's names afresh.
TEST(KeyNamesSwitch, ChoosingAnotherBuildResetsTheNames) {
    kbtest::fresh_machine(&CONFIG_K120M);
    // Puts the arrows in before the switch, so that any left behind would show up in the checks
    // below.
    SET_RIGHTARROW();
    kbtest::fresh_machine(&CONFIG_K128C);
    expect_names({});
    kbtest::fresh_machine(&CONFIG_K120C);
    // SHORT without ARROW: the arrows put into the first 120-key build must not come back with the
    // second, so NORMALSTR entry 20 is a blank again.
    expect_names(SHORT);
}

} // namespace
