// kbtool, run as a program from the build tree in a scratch directory.
#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <set>
#include <string>

#include "app/main.h"
#include "capture/codetables.h"
#include "model/codefile.h"
#include "model/layout.h"
#include "tests/support/hostfiles.h"
#include "tests/support/smalldisk.h"
#include "tests/support/simfixture.h"
#include "tools/listing.h"

namespace {

using kbtest::file_exists;
using kbtest::read_file;
using kbtest::SimConfigTest;

class Kbtool : public SimConfigTest {};
using kbtest::SimTest;

namespace fs = std::filesystem;

// Runs kbtool with ARGS; its exit status (124 when it had to be stopped), its error
// output into *ERR.
// The sanitizer build's leak checker told about fontconfig's leaks (the legend sheets).
const char *const LSAN = "LSAN_OPTIONS=suppressions=" KB_SOURCE_DIR "/tests/host/lsan.supp:print_suppressions=0 ";

int kbtool(const std::string &args, std::string *err = nullptr) {
    std::string cmd = std::string(LSAN) + "timeout 60 '" + KBTOOL_PATH + "' " + args + " >kbtool.out 2>kbtool.err";
    int status = kbtest::run_command(cmd);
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
        if (name == l.config) {
            EXPECT_EQ(symbol_at(file, l.record), l.symbol) << "record " << l.record;
        }
    for (int i = 0; i < NKEYS; i++) {
        EXPECT_EQ(UINT8(file[15 * i + 13]), KBCFG->FKYCODE[i]);
        EXPECT_EQ(UINT8(file[15 * i + 14]), KBCFG->KEYATRI[i]);
        EXPECT_EQ(file[15 * NKEYS + 90 + 98 * i + 17], 0) << "slot " << i << " in use";
    }

    // The listing is the program's own: the same as DO_PRINT after READ_KEY here.
    ASSERT_EQ(READ_KEY("d.cod"), 0);
    ASSERT_EQ(DO_PRINT_TO("ref.txt"), 0);
    std::string ref = read_file("ref.txt");
    char first[32];
    std::snprintf(first, sizeof first, "0 %2x %2x\r\n", KBCFG->FKYCODE[0], KBCFG->KEYATRI[0]);
    EXPECT_EQ(ref.compare(0, std::strlen(first), first), 0) << ref.substr(0, 20);

    ASSERT_EQ(kbtool(name + " list d.cod"), 0);
    EXPECT_EQ(read_file(LISTING_FILE), ref);
    ASSERT_EQ(kbtool(name + " list d.cod out.txt"), 0);
    EXPECT_EQ(read_file("out.txt"), ref);
    // The same layout as JSON text gives the same listing.
    ASSERT_EQ(kbtool(name + " export d.cod d.json"), 0);
    ASSERT_EQ(kbtool(name + " list d.json json.txt"), 0);
    EXPECT_EQ(read_file("json.txt"), ref);
}

INSTANTIATE_TEST_SUITE_P(Builds, Kbtool, ::testing::ValuesIn(kbtest::all_configs()), kbtest::ConfigName());

struct Failure {
    const char *args;
    int status;
    const char *message; // in the error output; a status 2 says its one line and only that
};

class KbtoolFails : public SimTest, public ::testing::WithParamInterface<Failure> {};

TEST_P(KbtoolFails, WithStatusAndMessage) {
    ASSERT_EQ(WRITE_KEY("good.cod"), 0);
    std::string err;
    EXPECT_EQ(kbtool(GetParam().args, &err), GetParam().status);
    EXPECT_NE(err.find(GetParam().message), std::string::npos) << err;
    if (GetParam().status == 2 && *GetParam().args) {
        EXPECT_EQ(err, "kbtool: " + err.substr(8, err.find('\n') - 8) + "\n") << "not one line";
    }
    EXPECT_FALSE(file_exists(LISTING_FILE));
    EXPECT_FALSE(file_exists("x.cod"));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, KbtoolFails,
    ::testing::Values(Failure{"", 2, "usage: kbtool CONFIG SUBCOMMAND"},
                      Failure{"k128c", 2, "kbtool: a subcommand is missing after k128c (one of defaults list export"},
                      Failure{"k128c defaults", 2, "kbtool: defaults wants FILE"},
                      Failure{"k999 defaults x.cod", 2, "kbtool: unknown configuration \"k999\" (one of k128c"},
                      Failure{"K128C defaults x.cod", 2, "kbtool: unknown configuration \"K128C\""},
                      Failure{"k128c frobnicate x.cod", 2, "kbtool: unknown subcommand \"frobnicate\" (one of defaults"},
                      Failure{"k128c defaults x.cod y", 2, "kbtool: defaults wants FILE"},
                      Failure{"k128c list good.cod aaa z", 2, "kbtool: list wants FILE and perhaps OUT"},
                      Failure{"k128c list", 2, "kbtool: list wants FILE and perhaps OUT"},
                      Failure{"k128c list missing.cod", 1, "kbtool: cannot"},
                      Failure{"k128c list good.cod nodir/aaa", 1, "kbtool: cannot"},
                      Failure{"k78c defaults nodir/x.cod", 1, "kbtool: cannot"}));

// Files kbtool must refuse, and what it says: every file beside them is as it was
// afterwards (contents, kind, mode) and nothing new is left. (Files that are no code
// file of the 128-key build on every road: tests/app/codefile_roads_test.cpp.)
struct Refusal {
    const char *args;
    const char *message;
};
void PrintTo(const Refusal &r, std::ostream *os) { *os << r.args; }

class KbtoolRefuses : public SimTest, public ::testing::WithParamInterface<Refusal> {};

// What the directory holds: per name its kind, mode and contents.
std::map<std::string, std::string> directory_state() {
    std::map<std::string, std::string> state;
    for (auto &e : fs::directory_iterator(".")) {
        std::string name = e.path().filename().string();
        struct stat st;
        lstat(name.c_str(), &st);
        std::string kind = kbtest::kind_of(name);
        state[name] = kind + " " + std::to_string(st.st_mode & 07777) + " " + (kind == "file" ? read_file(name) : "");
    }
    return state;
}

TEST_P(KbtoolRefuses, WithStatus1AndChangesNothing) {
    ASSERT_EQ(WRITE_KEY("good.cod"), 0);
    const std::string good = read_file("good.cod");
    kbtest::write_file("ro.cod", good);
    chmod("ro.cod", 0444);
    kbtest::write_file("old.lst", "old listing");
    kbtest::write_file("ro.lst", "old listing");
    chmod("ro.lst", 0444);
    ASSERT_EQ(mkfifo("fifo", 0644), 0);
    fs::create_directory("dir");
    ASSERT_EQ(symlink("gone", "broken"), 0);
    INIT_PROGRAM(&CONFIG_K78C);
    ASSERT_EQ(WRITE_KEY("k78.cod"), 0);
    const auto before = directory_state();
    std::string err;
    EXPECT_EQ(kbtool(GetParam().args, &err), 1) << err; // as whoever runs the tests, root in CI
    EXPECT_EQ(err, std::string("kbtool: ") + GetParam().message + "\n");
    EXPECT_EQ(directory_state(), before);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, KbtoolRefuses,
    ::testing::Values(Refusal{"k78c list good.cod", "good.cod: not a k78c code file (14554 bytes, not 8904)"},
                      Refusal{"k120m list k78.cod", "k78.cod: not a k120m code file (8904 bytes, not 13650)"},
                      Refusal{"k128c list good.cod good.cod", "the listing would replace the code file good.cod"},
                      Refusal{"k128c list good.cod ./good.cod", "the listing would replace the code file good.cod"},
                      Refusal{"k128c list ro.cod ro.cod", "the listing would replace the code file ro.cod"},
                      Refusal{"k128c list good.cod ro.lst", "cannot write ro.lst: read-only"},
                      Refusal{"k128c list good.cod fifo", "cannot write fifo: not a plain file"},
                      Refusal{"k128c list good.cod dir", "cannot write dir: a folder, not a file"},
                      Refusal{"k128c list good.cod broken", "cannot write broken: a link that leads nowhere"},
                      Refusal{"k128c list broken", "cannot read broken: a link that leads nowhere"},
                      Refusal{"k128c list fifo", "cannot read fifo: not a plain file"},
                      Refusal{"k128c defaults good.cod", "good.cod exists: defaults replaces a file only with --force"},
                      Refusal{"k128c defaults broken", "broken exists: defaults replaces a file only with --force"},
                      Refusal{"k128c defaults --force ro.cod", "cannot write ro.cod: read-only"},
                      Refusal{"k128c defaults ro.cod --force", "cannot write ro.cod: read-only"},
                      Refusal{"k128c defaults --force fifo", "cannot write fifo: not a plain file"},
                      Refusal{"k128c defaults --force broken", "cannot write broken: a link that leads nowhere"},
                      Refusal{"k128c defaults --force nodir/x.cod", "cannot write nodir/x.cod: no such folder"}));

// Every writer of kbtool on a disk that is full, or has 4 KiB left (less than any of
// their files needs): exit status 1, the reason, the old file as it was and nothing left
// behind (a tmpfs: as root).
TEST_F(SimTest, EveryWriterOnAFullDiskSaysSoAndKeepsTheOldFile) {
    ASSERT_EQ(WRITE_KEY("in.cod"), 0);
    ASSERT_EQ(kbtool("k128c export in.cod in.json"), 0);
    const struct {
        const char *args; // OUT is disk/OLD
        const char *old;
    } WRITERS[] = {
        {"k128c defaults --force disk/old", "old.cod"},
        {"k128c import in.json disk/old", "old.cod"},
        {"k128c list in.cod disk/old", "old.lst"},
        {"k128c export in.cod disk/old", "old.json"},
        {"k128c legends in.cod disk/old.pdf", ".pdf"},
        {"k128c legends in.cod disk/old.svg", ".svg"},
        {"k128c legends in.cod disk/old.png", ".png"},
    };
    for (size_t left : {size_t(0), size_t(4096)})
        for (const auto &w : WRITERS) {
            SCOPED_TRACE(std::string(w.args) + ", " + std::to_string(left) + " bytes left");
            kbtest::SmallDisk disk("disk", 256 * 1024);
            if (!disk.mounted()) GTEST_SKIP() << disk.why();
            const std::string out = std::string(w.args).substr(std::string(w.args).rfind(' ') + 1);
            kbtest::write_file(out, "the old file");
            if (left) kbtest::write_file("disk/room", std::string(left, 'r'));
            ASSERT_GT(disk.fill("filler"), 0u);
            std::remove("disk/room");
            std::string err;
            EXPECT_EQ(kbtool(w.args, &err), 1);
            EXPECT_EQ(err, "kbtool: cannot write " + out + ": no space left on the disk\n");
            EXPECT_EQ(read_file(out), "the old file");
            std::set<std::string> names;
            for (auto &e : fs::directory_iterator("disk")) names.insert(e.path().filename().string());
            EXPECT_EQ(names, (std::set<std::string>{out.substr(5), "filler"})) << "a work file was left behind";
        }
}

// A standard output that cannot be written fails every command that writes to it;
// one whose files are written says which part failed.
TEST_F(SimTest, AFullStandardOutputIsAFailure) {
    ASSERT_EQ(WRITE_KEY("in.cod"), 0);
    ASSERT_EQ(kbtool("k128c export in.cod in.json"), 0);
    const struct {
        const char *args;
        int status;
        const char *err;
    } CASES[] = {
        {"k128c export in.cod", 1, "kbtool: cannot write the standard output: no space left on the disk\n"},
        {"k128c export in.cod /dev/stdout", 1, "kbtool: cannot write /dev/stdout: no space left on the disk\n"},
        {"k128c import in.json -", 1, "kbtool: cannot write the standard output: no space left on the disk\n"},
        {"k128c defaults -", 1, "kbtool: cannot write the standard output: no space left on the disk\n"},
        {"k128c list in.cod -", 1, "kbtool: cannot write the standard output: no space left on the disk\n"},
        {"k128c diff in.cod in.json", 0, ""}, // nothing to write
        {"k128c legends in.cod s.pdf", 1,
         "kbtool: the sheets are written, but not the report: cannot write the standard output: no space left on the "
         "disk\n"},
    };
    for (const auto &c : CASES) {
        SCOPED_TRACE(c.args);
        std::string cmd = std::string(LSAN) + "'" + KBTOOL_PATH + "' " + c.args + " >/dev/full 2>kbtool.err";
        EXPECT_EQ(kbtest::run_command(cmd), c.status);
        EXPECT_EQ(read_file("kbtool.err"), c.err);
        std::remove("kbtool.err");
    }
    ASSERT_EQ(kbtool("k128c import in.json other.cod"), 0);
    kbtest::write_file("other.cod", read_file("other.cod").replace(0, 3, std::string("F9\0", 3))); // a difference to print
    EXPECT_EQ(kbtest::run_command(std::string("'") + KBTOOL_PATH + "' k128c diff in.cod other.cod >/dev/full 2>kbtool.err"), 2);
    EXPECT_EQ(read_file("kbtool.err"), "kbtool: cannot write the standard output: no space left on the disk\n");
}

// On a disk that fills up, a failed listing leaves the old one (a tmpfs: as root).
TEST_F(SimTest, KbtoolOnAFullDiskKeepsTheOldFiles) {
    kbtest::SmallDisk disk("disk", 64 * 1024);
    if (!disk.mounted()) GTEST_SKIP() << disk.why();
    ASSERT_EQ(WRITE_KEY("disk/in.cod"), 0);
    kbtest::write_file("disk/old.lst", "old listing");
    const std::string code = read_file("disk/in.cod");
    ASSERT_GT(disk.fill("filler"), 0u);
    std::string err;
    EXPECT_EQ(kbtool("k128c list disk/in.cod disk/old.lst", &err), 1);
    EXPECT_EQ(err, "kbtool: cannot write disk/old.lst: no space left on the disk\n");
    EXPECT_EQ(read_file("disk/old.lst"), "old listing");
    EXPECT_EQ(kbtool("k128c defaults --force disk/in.cod", &err), 1);
    EXPECT_EQ(err, "kbtool: cannot write disk/in.cod: no space left on the disk\n");
    EXPECT_EQ(read_file("disk/in.cod"), code);
    size_t files = 0;
    for (auto &e : fs::directory_iterator("disk")) files += !e.path().filename().empty();
    EXPECT_EQ(files, 3u) << "a work file was left behind";
}

} // namespace
