// The layout model's program-start state and the five build configurations.
#include <set>
#include <string>

#include "model/layout.h"
#include "tests/support/simfixture.h"

namespace {

using kbtest::SimConfigTest;

class Build : public SimConfigTest {};

// Keys are numbered along the rows: with 16 columns, index 17 is row 1, column 1. Both helpers use
// the build in force, so it must be selected first.
int row_of(int index) { return index / KBCFG->COLS; }
int col_of(int index) { return index % KBCFG->COLS; }

// Chosen by key count alone, so the two variants of a count share one function, which has to give
// different codes for them: key number 1 is 0x5F on k120m and 0x04 on k120c.
INT16 matrix_code(int index) {
    switch (NKEYS) {
    case 128: return K128KNO(INT16(index));
    case 120: return K120KNO(INT16(index));
    default: return K78KNO(INT16(index));
    }
}

// ---- matrix codes -----------------------------------------------------------------

struct MatrixCase {
    const KBCONFIG *cfg;
    // Counts from 1, unlike the indexes the tables use.
    int key_number;
    int code;
};

class MatrixEdge : public ::testing::TestWithParam<MatrixCase> {};

TEST_P(MatrixEdge, KeyNumberHasMatrixCode) {
    // Comes first because matrix_code picks its function by the NKEYS of the build in force.
    kbtest::fresh_machine(GetParam().cfg);
    EXPECT_EQ(matrix_code(GetParam().key_number - 1), GetParam().code)
        << GetParam().cfg->NAME << " key number " << GetParam().key_number;
}

// First and last keys, and places where a table changes its run. On k128c key number 17 is index
// 16, row 1 and column 0, so its code is 1.
INSTANTIATE_TEST_SUITE_P(Builds, MatrixEdge,
                         ::testing::Values(MatrixCase{&CONFIG_K128C, 1, 0x00}, MatrixCase{&CONFIG_K128C, 2, 0x08},
                                           MatrixCase{&CONFIG_K128C, 17, 0x01}, MatrixCase{&CONFIG_K128C, 128, 0x7F},
                                           MatrixCase{&CONFIG_K120M, 1, 0x5F}, MatrixCase{&CONFIG_K120M, 101, 0x37},
                                           MatrixCase{&CONFIG_K120M, 5, 0x00}, MatrixCase{&CONFIG_K120C, 1, 0x04},
                                           MatrixCase{&CONFIG_K120C, 20, 0x70}, MatrixCase{&CONFIG_K120C, 101, 0x0F},
                                           MatrixCase{&CONFIG_K120C, 120, 0x75}, MatrixCase{&CONFIG_K78C, 1, 0x02},
                                           MatrixCase{&CONFIG_K78C, 78, 0x67}, MatrixCase{&CONFIG_K78M, 1, 0x18},
                                           MatrixCase{&CONFIG_K78M, 78, 0x7D}));

// The rule each table follows; the 120-key variant C table has none.
int formula(const KBCONFIG *cfg, int index) {
    // Returns the expected code, or -1 for a build without a rule. Real codes are never negative,
    // so the caller can tell the two apart.
    int r = row_of(index), c = col_of(index);
    std::string name = cfg->NAME;
    if (name == "k128c") return 8 * c + r;
    if (name == "k120m") {
        // The first four columns count down by 8 per row, and the others count up by 8 per column.
        // Key number 101 is row 5, column 0: 0x5F - 40 = 0x37.
        static const int first_columns[4] = {0x5F, 0x2F, 0x2E, 0x5E};
        return c >= 4 ? 8 * (c - 4) + r : first_columns[c] - 8 * r;
    }
    if (name == "k78m") return 8 * (c + 3) + r;
    // Key number 78 is index 77, row 5 and column 12: 96 + 5 + 2 = 0x67.
    if (name == "k78c") return 8 * c + r + 2;
    return -1;
}

TEST_P(Build, MatrixTableFollowsItsRuleAndNamesEveryKeyOnce) {
    std::set<int> codes;
    for (int i = 0; i < NKEYS; i++) {
        int code = matrix_code(i);
        EXPECT_GE(code, 0);
        EXPECT_LE(code, 0x7F);
        // The set drops repeats, so its final size equals NKEYS only if no two keys have the same
        // code.
        codes.insert(code);
        int expected = formula(KBCFG, i);
        if (expected >= 0) {
            EXPECT_EQ(code, expected) << "key index " << i;
        }
    }
    EXPECT_EQ(int(codes.size()), NKEYS) << "two keys share a matrix code";
    // With no rule to check against, the ends of the range stand in for it: 120 different codes
    // from 0 to 119 must use each number exactly once.
    if (std::string(KBCFG->NAME) == "k120c") {
        EXPECT_EQ(*codes.begin(), 0);
        EXPECT_EQ(*codes.rbegin(), 119); // the table names matrix codes 0..0x77
    }
}

// ---- configurations ---------------------------------------------------------------

struct BuildFacts {
    const char *name;
    int keys, cols, rows;
    char variant;
    const char *file, *title, *keystrs;
    const char *klock[8];
    // The first two are values of entry 0 only; LDEFKEY then rises by one per entry, while
    // lkeyatri holds for every entry.
    UINT8 ldefkey0, lkycode0, lkeyatri;
};

// Written out here instead of being taken from KBCONFIG, so that a wrong value in a configuration
// shows up as a difference.
const BuildFacts FACTS[] = {
    {"k128c", 128, 16, 8, 'C', "k128.cod", "128 Tavrello , Version 5.10C", "STR",
     {"OFF", "Z", "MA1", "PRG", "REG", "X", "", ""}, 0xF1, 0x05, 0},
    {"k120m", 120, 20, 6, 'M', "k120.cod", "120 Tavrello , Version 5.10M", "STR",
     {"X", "Z", "MA1", "PRG", "S", "MA2", "REG", "OFF"}, 0xF1, 0x05, 0},
    {"k120c", 120, 20, 6, 'C', "k120.cod", "120 Tavrello , Version 5.10C", "STR",
     {"X", "Z", "MA1", "PRG", "S", "MA2", "REG", "OFF"}, 0xF1, 0x05, 0},
    {"k78m", 78, 13, 6, 'M', "k78.cod", "78 Tavrello , Version 5.10M", "KEY STR",
     {"X", "Z", "MA1", "PRG", "S", "MA2", "REG", "OFF"}, 0x41, 0x1C, 2},
    {"k78c", 78, 13, 6, 'C', "k78.cod", "78 Tavrello , Version 5.10C", "KEY STR",
     {"X", "Z", "MA1", "PRG", "S", "MA2", "REG", "OFF"}, 0x41, 0x1C, 2},
};

const BuildFacts &facts_of(const KBCONFIG *cfg) {
    for (const BuildFacts &f : FACTS)
        if (std::string(f.name) == cfg->NAME) return f;
    // Records the failure without leaving the function, which a fatal check could not do here
    // because the function returns a value. The first entry is then returned only to give the
    // caller a valid reference.
    ADD_FAILURE() << "no facts for " << cfg->NAME;
    return FACTS[0];
}

TEST_P(Build, ConfigurationAndProgramStartState) {
    const BuildFacts &f = facts_of(KBCFG);
    // Compares addresses: the lookup must give the configuration object itself, not an equal copy.
    EXPECT_EQ(FIND_CONFIG(f.name), KBCFG);
    EXPECT_EQ(KBCFG->KEYS, f.keys);
    EXPECT_EQ(KBCFG->COLS * KBCFG->ROWS, f.keys);
    EXPECT_EQ(KBCFG->COLS, f.cols);
    EXPECT_EQ(KBCFG->ROWS, f.rows);
    EXPECT_EQ(KBCFG->VARIANT, f.variant);
    EXPECT_STREQ(KBCFG->TITLE, f.title);
    EXPECT_STREQ(FILENAME, f.file);
    EXPECT_STREQ(KEYSTRS, f.keystrs);
    for (int p = 0; p < LOCK_ENTRIES; p++) {
        EXPECT_STREQ(KLOCK[p], f.klock[p]) << "entry " << p;
        // On k128c entry 0 expects 0xF1 and entry 2 expects 0xF3.
        EXPECT_EQ(LDEFKEY[p], f.ldefkey0 + p);
        EXPECT_EQ(LKEYATRI[p], f.lkeyatri);
    }
    EXPECT_EQ(LKYCODE[0], f.lkycode0);
    EXPECT_EQ(REPEAT, 0);
    EXPECT_EQ(CLICK, 1);
    EXPECT_EQ(EXTKB, 1);
    EXPECT_EQ(MODEKEY, 0);
    EXPECT_EQ(KDELAY, 1);
    EXPECT_EQ(HAS_EDIT, 0);
    EXPECT_EQ(NOW_TEXT, 0);
    EXPECT_STREQ(KBTYPE_STR, "");
    // Runs to MAXKEYS, not NKEYS, because the arrays have the same size in every build and the
    // smaller builds must leave the rest empty.
    for (int i = 0; i < MAXKEYS; i++) {
        EXPECT_EQ(SYMBL[i][0], 0);
        EXPECT_EQ(KREALSTR[i][0], 0);
        // Fatal, so one stray byte ends the test instead of reporting every byte of every slot.
        for (int b = 0; b < KEYSTR_SIZE; b++) ASSERT_EQ(KEYSTR[i][b], 0);
        // No default key is a key-string or null key; entries past N stay empty.
        if (i < NKEYS) {
            // Code 0 is what marks a key-string or null key, so a default key must have a real
            // code.
            EXPECT_NE(FKYCODE[i], 0) << "key index " << i;
            EXPECT_FALSE(IS_KEYSTR_KEY(INT16(i)));
            EXPECT_FALSE(IS_NULL_KEY(INT16(i)));
        } else {
            // The OR is 0 only when all three values are 0.
            EXPECT_EQ(FKYCODE[i] | KEYATRI[i] | DEFINEKEY[i], 0);
        }
    }
}

TEST_P(Build, UseConfigPutsBackAChangedLayoutAndOptions) {
    // Code 0 with attribute 4 and slot 3 marked in use makes index 3 a key-string key, so the
    // reset has to undo the key and its slot together.
    FKYCODE[3] = 0;
    KEYATRI[3] = 4;
    SYMBL[3][0] = 'x';
    KEYSTR[3][KEYSTR_INUSE] = 1;
    LKYCODE[2] = 0x77;
    KDELAY = 9;
    CLICK = 0;
    HAS_EDIT = 1;
    FILENAME[0] = 'z';
    // Given the configuration already in force, it must still reload everything and not return
    // early.
    USE_CONFIG(KBCFG);
    EXPECT_EQ(FKYCODE[3], KBCFG->FKYCODE[3]);
    EXPECT_EQ(KEYATRI[3], KBCFG->KEYATRI[3]);
    EXPECT_EQ(SYMBL[3][0], 0);
    EXPECT_EQ(KEYSTR[3][KEYSTR_INUSE], 0);
    EXPECT_EQ(LKYCODE[2], KBCFG->LKYCODE[2]);
    EXPECT_EQ(KDELAY, 1);
    EXPECT_EQ(CLICK, 1);
    EXPECT_EQ(HAS_EDIT, 0);
    EXPECT_STREQ(FILENAME, KBCFG->DEFFILE);
}

INSTANTIATE_TEST_SUITE_P(Builds, Build, ::testing::ValuesIn(kbtest::all_configs()), kbtest::ConfigName());

// ---- default layouts: values from the keyboards' key caps ------------------------

struct DefaultKey {
    const KBCONFIG *cfg;
    // Counts from 1; the test subtracts 1 to get the array index.
    int key_number;
    UINT8 definekey, fkycode, keyatri;
};

class DefaultLayout : public ::testing::TestWithParam<DefaultKey> {};

TEST_P(DefaultLayout, KeyHasItsDefault) {
    const DefaultKey &k = GetParam();
    // Each case selects its own build, so the cases do not depend on the order they run in.
    kbtest::fresh_machine(k.cfg);
    int i = k.key_number - 1;
    EXPECT_EQ(DEFINEKEY[i], k.definekey);
    EXPECT_EQ(FKYCODE[i], k.fkycode);
    EXPECT_EQ(KEYATRI[i], k.keyatri);
}

INSTANTIATE_TEST_SUITE_P(
    Builds, DefaultLayout,
    ::testing::Values(DefaultKey{&CONFIG_K128C, 1, 0xBF, 0x76, 0x00}, DefaultKey{&CONFIG_K128C, 2, 0xF1, 0x05, 0x04},
                      DefaultKey{&CONFIG_K128C, 14, 0xCB, 0x7C, 0x20}, DefaultKey{&CONFIG_K128C, 16, 0xD1, 0x77, 0x40},
                      DefaultKey{&CONFIG_K128C, 30, 0x31, 0x16, 0x05}, DefaultKey{&CONFIG_K128C, 104, 0x24, 0x25, 0x02},
                      DefaultKey{&CONFIG_K128C, 128, 0xD7, 0x5A, 0x80}, DefaultKey{&CONFIG_K120M, 1, 0x60, 0x0E, 0x00},
                      DefaultKey{&CONFIG_K120M, 60, 0xE4, 0x74, 0x80}, DefaultKey{&CONFIG_K120C, 71, 0xCB, 0x7C, 0x20},
                      DefaultKey{&CONFIG_K120C, 91, 0xD1, 0x77, 0x40}, DefaultKey{&CONFIG_K120C, 120, 0x2F, 0x4A, 0x00},
                      DefaultKey{&CONFIG_K78M, 1, 0x60, 0x0E, 0x00}, DefaultKey{&CONFIG_K78M, 22, 0x2F, 0x4A, 0x80},
                      DefaultKey{&CONFIG_K78C, 50, 0xCB, 0x7C, 0x20}, DefaultKey{&CONFIG_K78C, 63, 0xD1, 0x77, 0x40},
                      DefaultKey{&CONFIG_K78C, 78, 0xFC, 0x07, 0x00}));

TEST(DefaultLayout78, OnlyThreeKeysHaveAnAttribute) {
    for (const KBCONFIG *cfg : {&CONFIG_K78M, &CONFIG_K78C}) {
        kbtest::fresh_machine(cfg);
        for (int i = 0; i < 78; i++) {
            // Indexes 21, 49 and 62 are key numbers 22, 50 and 63.
            UINT8 expected = i == 21 ? 0x80 : i == 49 ? 0x20 : i == 62 ? 0x40 : 0;
            EXPECT_EQ(KEYATRI[i], expected) << cfg->NAME << " key number " << i + 1;
        }
    }
}

TEST(DefaultLayout, BuildsOfOneKeyCountShareIt) {
    // Reads the configuration tables directly, so no build has to be selected. The variants of a
    // key count differ in their matrix codes, not in these defaults.
    for (auto pair : {std::make_pair(&CONFIG_K120M, &CONFIG_K120C), std::make_pair(&CONFIG_K78M, &CONFIG_K78C)}) {
        for (int i = 0; i < pair.first->KEYS; i++) {
            EXPECT_EQ(pair.first->DEFINEKEY[i], pair.second->DEFINEKEY[i]);
            EXPECT_EQ(pair.first->FKYCODE[i], pair.second->FKYCODE[i]);
            EXPECT_EQ(pair.first->KEYATRI[i], pair.second->KEYATRI[i]);
        }
    }
}

// ---- kinds of key -----------------------------------------------------------------

TEST(KindsOfKey, KeyStringAndNullKey) {
    kbtest::fresh_machine(&CONFIG_K128C);
    // With code 0 the attribute decides the kind: a slot number counted from 1, the null-key mark,
    // or neither.
    FKYCODE[4] = 0;
    KEYATRI[4] = 5; // key number 5: its own slot
    FKYCODE[6] = 0;
    KEYATRI[6] = NULLKEY_ATRI;
    FKYCODE[7] = 0;
    KEYATRI[7] = 200; // neither: no slot 200 exists
    EXPECT_TRUE(IS_KEYSTR_KEY(4));
    EXPECT_FALSE(IS_NULL_KEY(4));
    EXPECT_TRUE(IS_NULL_KEY(6));
    EXPECT_FALSE(IS_KEYSTR_KEY(6));
    EXPECT_FALSE(IS_KEYSTR_KEY(7));
    EXPECT_FALSE(IS_NULL_KEY(7));
    // Only the code changes and the attribute stays 5, which shows that a nonzero code alone stops
    // it from being read as a slot number.
    FKYCODE[4] = 0x1C;
    EXPECT_FALSE(IS_KEYSTR_KEY(4)); // a code key with attribute 5 (Ctrl+Alt)
}

TEST(FindConfig, UnknownNames) {
    // Names must match in full and in case: a name cut short, capitals and an empty name all give
    // null.
    EXPECT_EQ(FIND_CONFIG("k128"), nullptr);
    EXPECT_EQ(FIND_CONFIG("K128C"), nullptr);
    EXPECT_EQ(FIND_CONFIG(""), nullptr);
    EXPECT_EQ(FIND_CONFIG("k78c"), &CONFIG_K78C);
}

} // namespace
