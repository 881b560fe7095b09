// kbtool, run as a program from the build tree in a scratch directory.
#include <cstdlib>
#include <cstring>
#include <string>

#include "capture/codetables.h"
#include "model/codefile.h"
#include "model/layout.h"
#include "tests/support/simfixture.h"
#include "tools/listing.h"

namespace {

using kbtest::file_exists;
using kbtest::read_file;
using kbtest::SimConfigTest;

// Takes its build from the test parameter, so each test body runs once per configuration, with
// KBCFG and NKEYS describing that build.
class Kbtool : public SimConfigTest {};
using kbtest::SimTest;

// Runs kbtool with ARGS; its exit status, its error output into *ERR.
int kbtool(const std::string &args, std::string *err = nullptr) {
    // The program path is quoted so that a space in it does not split it, while ARGS is left bare
    // for the shell to cut into words. An empty ARGS therefore runs the tool with no arguments.
    std::string cmd = std::string("'") + KBTOOL_PATH + "' " + args + " >kbtool.out 2>kbtool.err";
    int status = kbtest::run_command(cmd);
    // Must be read before the removal below. Both capture files go away afterwards, so only what
    // kbtool itself wrote stays in the directory.
    if (err) *err = read_file("kbtool.err");
    std::remove("kbtool.out");
    std::remove("kbtool.err");
    return status;
}

// The symbol of key-file record R (a key index, or N + key-lock index).
std::string symbol_at(const std::string &file, int r) { return std::string(file.c_str() + 15 * r); }

struct Legend {
    const char *config;
    int record; // key index, or N + key-lock index
    const char *symbol;
};

// Symbols made from the legends, with the 120-key builds' right arrow in force.
const Legend LEGENDS[] = {
    {"k128c", 0, "Esc"},     {"k128c", 1, "F1"},      {"k128c", 12, "F12"}, {"k128c", 32, "`"},
    {"k128c", 123, "Right"}, {"k128c", 128, "F1"},    {"k128c", 133, "F6"}, {"k120m", 0, "`"},
    {"k120m", 59, "\x1A"},   {"k120c", 59, "\x1A"},   {"k120c", 120, "F1"}, {"k78m", 0, "`"},
    {"k78c", 77, "F12"},     {"k78c", 78, "A"},       {"k78m", 83, "F"},
};

TEST_P(Kbtool, DefaultsAndListing) {
    const std::string name = KBCFG->NAME;
    ASSERT_EQ(kbtool(name + " defaults d.cod"), 0);
    std::string file = read_file("d.cod");
    ASSERT_EQ(file.size(), size_t(CODEFILE_SIZE(NKEYS)));
    for (const Legend &l : LEGENDS)
        if (name == l.config) EXPECT_EQ(symbol_at(file, l.record), l.symbol) << "record " << l.record;
    // A key record is 15 bytes with the symbol at its start, the code at byte 13 and the attribute
    // at byte 14.
    for (int i = 0; i < NKEYS; i++) {
        EXPECT_EQ(UINT8(file[15 * i + 13]), KBCFG->FKYCODE[i]);
        EXPECT_EQ(UINT8(file[15 * i + 14]), KBCFG->KEYATRI[i]);
        // The key-string slots, 98 bytes each, follow the N key records and the 90 bytes of
        // key-lock records. With 128 keys the flag of slot 0 is at 1920 + 90 + 17 = 2027 and that
        // of slot 1 at 2125.
        EXPECT_EQ(file[15 * NKEYS + 90 + 98 * i + 17], 0) << "slot " << i << " in use";
    }

    // The listing is the program's own: the same as DO_PRINT after READ_KEY here.
    ASSERT_EQ(READ_KEY("d.cod"), 0);
    // Prints the layout now in memory, so it has to follow the READ_KEY above. The separate name
    // keeps the reference apart from the listings kbtool writes.
    ASSERT_EQ(DO_PRINT_TO("ref.txt"), 0);
    std::string ref = read_file("ref.txt");
    char first[32];
    // The width of two pads with a blank, not a zero: code 0x76 with attribute 0 gives "0 76  0".
    // Checking this line against the configuration keeps the comparisons below from passing on two
    // equally wrong listings.
    std::snprintf(first, sizeof first, "0 %2x %2x\r\n", KBCFG->FKYCODE[0], KBCFG->KEYATRI[0]);
    EXPECT_EQ(ref.compare(0, std::strlen(first), first), 0) << ref.substr(0, 20);

    // Without an output name the listing goes to LISTING_FILE; with one, as in the second run, it
    // goes there.
    ASSERT_EQ(kbtool(name + " list d.cod"), 0);
    EXPECT_EQ(read_file(LISTING_FILE), ref);
    ASSERT_EQ(kbtool(name + " list d.cod out.txt"), 0);
    EXPECT_EQ(read_file("out.txt"), ref);
}

INSTANTIATE_TEST_SUITE_P(Builds, Kbtool, ::testing::ValuesIn(kbtest::all_configs()), kbtest::ConfigName());

struct Failure {
    const char *args;
    int status;
};

// SimTest takes no parameter of its own, so the parameter interface is added beside it.
class KbtoolFails : public SimTest, public ::testing::WithParamInterface<Failure> {};

TEST_P(KbtoolFails, WithStatusAndMessage) {
    // A readable key file, so that a case naming good.cod can fail only for its other arguments,
    // such as an output directory that does not exist.
    ASSERT_EQ(WRITE_KEY("good.cod"), 0);
    std::string err;
    EXPECT_EQ(kbtool(GetParam().args, &err), GetParam().status);
    // Status 2 is a command line that is refused and answered with the usage text; status 1 is a
    // proper command whose file cannot be read or written.
    if (GetParam().status == 2) EXPECT_NE(err.find("usage: kbtool CONFIG"), std::string::npos) << err;
    else EXPECT_NE(err.find("kbtool: cannot"), std::string::npos) << err;
    // A failed run must leave no output behind, neither the default listing nor the x.cod that
    // several refused commands name.
    EXPECT_FALSE(file_exists(LISTING_FILE));
    EXPECT_FALSE(file_exists("x.cod"));
}

INSTANTIATE_TEST_SUITE_P(Cases, KbtoolFails,
                         ::testing::Values(Failure{"", 2}, Failure{"k128c", 2}, Failure{"k128c defaults", 2},
                                           Failure{"k999 defaults x.cod", 2}, Failure{"K128C defaults x.cod", 2},
                                           Failure{"k128c frobnicate x.cod", 2}, Failure{"k128c defaults x.cod y", 2},
                                           Failure{"k128c list good.cod aaa z", 2}, Failure{"k128c list", 2},
                                           Failure{"k128c list missing.cod", 1},
                                           Failure{"k128c list good.cod nodir/aaa", 1},
                                           Failure{"k78c defaults nodir/x.cod", 1}));

} // namespace
