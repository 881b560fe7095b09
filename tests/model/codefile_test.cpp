// The code file: sizes, byte layout, round trip, reading damaged and foreign files,
// and saving without ever losing the old file.
#include <array>
#include <csignal>
#include <fcntl.h>
#include <cstdio>
#include <cstring>
#include <functional>
#include <filesystem>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "capture/codetables.h"
#include "model/codefile.h"
#include "model/layout.h"
#include "platform/sim/dos.h"
#include "tests/support/cutsave.h"
#include "tests/support/hostfiles.h"
#include "tests/support/smalldisk.h"
#include "tests/support/simfixture.h"

namespace fs = std::filesystem;

namespace {

using kbtest::as_ordinary_user;
using kbtest::read_file;
using kbtest::SimConfigTest;

class CodeFile : public SimConfigTest {};
using kbtest::SimTest;
using kbtest::write_file;

// ---- the model as plain data --------------------------------------------------------

struct Model {
    char symbl[MAXKEYS][SYMBOL_SIZE];
    UINT8 fkycode[MAXKEYS], keyatri[MAXKEYS];
    UINT8 keystr[MAXKEYS][KEYSTR_SIZE];
    char krealstr[MAXKEYS][REALSTR_SIZE];
    char lsymbol[LOCK_ENTRIES][SYMBOL_SIZE];
    UINT8 lkycode[LOCK_ENTRIES], lkeyatri[LOCK_ENTRIES];
    INT16 options[5];
};

Model take() {
    Model m;
    std::memcpy(m.symbl, SYMBL, sizeof SYMBL);
    std::memcpy(m.fkycode, FKYCODE, sizeof FKYCODE);
    std::memcpy(m.keyatri, KEYATRI, sizeof KEYATRI);
    std::memcpy(m.keystr, KEYSTR, sizeof KEYSTR);
    std::memcpy(m.krealstr, KREALSTR, sizeof KREALSTR);
    std::memcpy(m.lsymbol, LSYMBOL, sizeof LSYMBOL);
    std::memcpy(m.lkycode, LKYCODE, sizeof LKYCODE);
    std::memcpy(m.lkeyatri, LKEYATRI, sizeof LKEYATRI);
    INT16 opts[5] = {REPEAT, CLICK, EXTKB, MODEKEY, KDELAY};
    std::memcpy(m.options, opts, sizeof opts);
    return m;
}

// The first difference between two models, "" when there is none.
std::string difference(const Model &a, const Model &b) {
    auto bytes = [](const void *x, const void *y, size_t n) { return std::memcmp(x, y, n) != 0; };
    for (int i = 0; i < MAXKEYS; i++) {
        std::string k = "key index " + std::to_string(i) + ": ";
        if (bytes(a.symbl[i], b.symbl[i], SYMBOL_SIZE)) return k + "SYMBL " + a.symbl[i] + " / " + b.symbl[i];
        if (a.fkycode[i] != b.fkycode[i]) return k + "FKYCODE";
        if (a.keyatri[i] != b.keyatri[i]) return k + "KEYATRI";
        if (bytes(a.keystr[i], b.keystr[i], KEYSTR_SIZE)) return k + "KEYSTR";
        if (bytes(a.krealstr[i], b.krealstr[i], REALSTR_SIZE)) return k + "KREALSTR";
    }
    for (int p = 0; p < LOCK_ENTRIES; p++) {
        std::string k = "key-lock entry " + std::to_string(p) + ": ";
        if (bytes(a.lsymbol[p], b.lsymbol[p], SYMBOL_SIZE)) return k + "LSYMBOL";
        if (a.lkycode[p] != b.lkycode[p]) return k + "LKYCODE";
        if (a.lkeyatri[p] != b.lkeyatri[p]) return k + "LKEYATRI";
    }
    if (bytes(a.options, b.options, sizeof a.options)) return "options";
    return "";
}

// A text into a field as the code file keeps it: up to its zero byte, cut to size - 1,
// zeros after it.
void put_text(char *field, size_t size, const char *text, size_t text_size) {
    size_t n = 0;
    while (n < size - 1 && n < text_size && text[n]) n++;
    std::memset(field, 0, size);
    std::memcpy(field, text, n);
}

// What reading FILE does to BEFORE, by the file format: every whole record, slot
// entry and text the file holds, in order, as far as the reader's N goes.
Model decode(const std::string &file, int n, Model m) {
    size_t off = 0;
    auto whole = [&](size_t len) { return off + len <= file.size(); };
    auto record = [&](char *sym, UINT8 &code, UINT8 &atri) {
        put_text(sym, SYMBOL_SIZE, file.data() + off, SYMBOL_SIZE);
        code = UINT8(file[off + 13]);
        atri = UINT8(file[off + 14]);
        off += CODEFILE_RECORD;
    };
    for (int i = 0; i < n; i++) {
        if (!whole(15)) return m;
        record(m.symbl[i], m.fkycode[i], m.keyatri[i]);
    }
    for (int p = 0; p < LOCK_POSITIONS; p++) {
        if (!whole(15)) return m;
        record(m.lsymbol[p], m.lkycode[p], m.lkeyatri[p]);
    }
    for (int i = 0; i < n; i++) {
        if (!whole(98)) return m;
        UINT8 rest[3];
        std::memcpy(rest, m.keystr[i] + 18, 3); // bytes 18..20 are not in the file
        put_text(reinterpret_cast<char *>(m.keystr[i]), KEYSTR_CODES, file.data() + off, KEYSTR_CODES);
        m.keystr[i][KEYSTR_INUSE] = UINT8(file[off + 17]);
        std::memcpy(m.keystr[i] + 18, rest, 3);
        put_text(m.krealstr[i], REALSTR_SIZE, file.data() + off + 18, REALSTR_SIZE);
        off += 98;
    }
    return m;
}

// The code file of model M, by the file format.
std::string encode(const Model &m, int n) {
    std::string out;
    auto record = [&](const char *sym, UINT8 code, UINT8 atri) {
        char rec[15];
        put_text(rec, SYMBOL_SIZE, sym, SYMBOL_SIZE);
        rec[13] = char(code);
        rec[14] = char(atri);
        out.append(rec, 15);
    };
    for (int i = 0; i < n; i++) record(m.symbl[i], m.fkycode[i], m.keyatri[i]);
    for (int p = 0; p < LOCK_POSITIONS; p++) record(m.lsymbol[p], m.lkycode[p], m.lkeyatri[p]);
    for (int i = 0; i < n; i++) {
        char entry[98];
        put_text(entry, KEYSTR_CODES, reinterpret_cast<const char *>(m.keystr[i]), KEYSTR_CODES);
        entry[17] = char(m.keystr[i][KEYSTR_INUSE]);
        put_text(entry + 18, REALSTR_SIZE, m.krealstr[i], REALSTR_SIZE);
        out.append(entry, 98);
    }
    return out;
}

// Every symbol, key string and text of the model ends inside its array.
void expect_terminated() {
    for (int i = 0; i < MAXKEYS; i++) {
        EXPECT_NE(std::memchr(SYMBL[i], 0, SYMBOL_SIZE), nullptr) << "SYMBL " << i;
        EXPECT_NE(std::memchr(KEYSTR[i], 0, KEYSTR_CODES), nullptr) << "KEYSTR " << i;
        EXPECT_NE(std::memchr(KREALSTR[i], 0, REALSTR_SIZE), nullptr) << "KREALSTR " << i;
    }
    for (int p = 0; p < LOCK_ENTRIES; p++) EXPECT_NE(std::memchr(LSYMBOL[p], 0, SYMBOL_SIZE), nullptr);
}

// A layout that uses every kind of key and every byte of the file: a key string on
// key number 5 with 16 codes and a 79-character text, a null key, 12-character
// symbols, codes and attributes above 0x7F, and stray bytes after the zero bytes.
void rich_layout() {
    int n = NKEYS;
    for (int i = 0; i < n; i++) {
        std::snprintf(SYMBL[i], SYMBOL_SIZE, "%s", i % 3 ? "k" : "Twelve chars");
        FKYCODE[i] = UINT8(0x80 + i % 0x70);
        KEYATRI[i] = UINT8(0xFF - i);
    }
    SYMBL[3][2] = 0; // "Tw" then stray bytes
    std::snprintf(SYMBL[4], SYMBOL_SIZE, "%.12s", KEYSTRS);
    FKYCODE[4] = 0;
    KEYATRI[4] = 5;
    for (int b = 0; b < 16; b++) KEYSTR[4][b] = UINT8(0xE0 + b);
    KEYSTR[4][16] = 0;
    KEYSTR[4][KEYSTR_INUSE] = 1;
    KEYSTR[4][19] = 0x77; // bytes 18..20 are not stored
    std::memset(KREALSTR[4], 'x', 79);
    KREALSTR[4][79] = 0;
    std::snprintf(SYMBL[n - 1], SYMBOL_SIZE, "NULL");
    FKYCODE[n - 1] = 0;
    KEYATRI[n - 1] = NULLKEY_ATRI;
    // A short string with stray bytes after its zero byte, and a free slot with junk.
    KEYSTR[7][0] = 0x1C;
    KEYSTR[7][1] = 0;
    KEYSTR[7][2] = 0x55;
    KEYSTR[7][KEYSTR_INUSE] = 1;
    std::snprintf(KREALSTR[7], REALSTR_SIZE, "a");
    KREALSTR[7][3] = 'q';
    FKYCODE[7] = 0;
    KEYATRI[7] = 8;
    KEYSTR[9][3] = 0x33;
    for (int p = 0; p < LOCK_POSITIONS; p++) {
        std::snprintf(LSYMBOL[p], SYMBOL_SIZE, "lock %d", p + 1);
        LKYCODE[p] = UINT8(0xE0 + p);
        LKEYATRI[p] = UINT8(0x80 | p);
    }
}

const std::map<std::string, size_t> SIZES = {
    {"k128c", 14554}, {"k120m", 13650}, {"k120c", 13650}, {"k78m", 8904}, {"k78c", 8904}};

std::set<std::string> entries(const std::string &dir) {
    std::set<std::string> names;
    for (auto &e : fs::directory_iterator(dir)) names.insert(e.path().filename().string());
    return names;
}

// ---- sizes and round trip -----------------------------------------------------------

TEST_P(CodeFile, DefaultFileHasTheBuildsSize) {
    DEFAULT_SYMBOLS();
    ASSERT_EQ(WRITE_KEY(KBCFG->DEFFILE), 0);
    std::string file = read_file(KBCFG->DEFFILE);
    EXPECT_EQ(file.size(), SIZES.at(KBCFG->NAME));
    EXPECT_EQ(file.size(), size_t(CODEFILE_SIZE(NKEYS)));
    EXPECT_EQ(file, encode(take(), NKEYS));
    EXPECT_EQ(entries(dir), std::set<std::string>{KBCFG->DEFFILE}) << "a work file was left behind";
}

TEST_P(CodeFile, SaveAndReadBackGiveTheSameLayout) {
    rich_layout();
    Model saved = take();
    ASSERT_EQ(WRITE_KEY("a.cod"), 0);
    EXPECT_EQ(read_file("a.cod"), encode(saved, NKEYS));

    // The options and the file-command state are not part of the file.
    USE_CONFIG(KBCFG);
    REPEAT = 1, CLICK = 0, EXTKB = 0, MODEKEY = 1, KDELAY = 20;
    HAS_EDIT = 1;
    std::snprintf(FILENAME, sizeof FILENAME, "other.cod");
    Model before = take();
    ASSERT_EQ(READ_KEY("a.cod"), 0);
    Model expected = decode(encode(saved, NKEYS), NKEYS, before);
    EXPECT_EQ(KEYSTR[4][19], 0);
    std::memcpy(expected.options, before.options, sizeof expected.options);
    EXPECT_EQ(difference(take(), expected), "");
    EXPECT_EQ(HAS_EDIT, 1);
    EXPECT_STREQ(FILENAME, "other.cod");
    EXPECT_EQ(KDELAY, 20);
    EXPECT_EQ(CLICK, 0);

    // Saved again over the old file: replaced, no work files left.
    KEYATRI[0] = 0x12;
    ASSERT_EQ(WRITE_KEY("a.cod"), 0);
    EXPECT_EQ(UINT8(read_file("a.cod")[14]), 0x12);
    EXPECT_EQ(entries(dir), std::set<std::string>{"a.cod"});
}

INSTANTIATE_TEST_SUITE_P(Builds, CodeFile, ::testing::ValuesIn(kbtest::all_configs()), kbtest::ConfigName());

TEST_F(SimTest, KeyStringKeyAndNullKeyAsStored) {
    rich_layout(); // 128 keys: sections at 0, 1920, 2010
    ASSERT_EQ(WRITE_KEY("k128.cod"), 0);
    std::string f = read_file("k128.cod");
    ASSERT_EQ(f.size(), 14554u);
    std::string key5 = f.substr(4 * 15, 15);
    EXPECT_EQ(key5, std::string("STR\0\0\0\0\0\0\0\0\0\0", 13) + '\0' + '\5');
    std::string slot5 = f.substr(2010 + 4 * 98, 98);
    EXPECT_EQ(slot5.substr(0, 17), std::string(reinterpret_cast<const char *>(KEYSTR[4]), 17));
    EXPECT_EQ(slot5[17], 1);
    EXPECT_EQ(slot5.substr(18), std::string(79, 'x') + '\0');
    std::string null = f.substr(127 * 15, 15);
    EXPECT_EQ(null, std::string("NULL\0\0\0\0\0\0\0\0\0", 13) + '\0' + '\x81');
    // Stray bytes after zero bytes go out as zeros.
    EXPECT_EQ(f.substr(3 * 15, 13), std::string("Tw\0\0\0\0\0\0\0\0\0\0\0", 13));
    EXPECT_EQ(f.substr(2010 + 7 * 98, 21), std::string("\x1C\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\1a\0\0", 21));
    EXPECT_EQ(f.substr(2010 + 9 * 98, 17), std::string(17, '\0'));
    EXPECT_EQ(f.substr(1920, 15), std::string("lock 1\0\0\0\0\0\0\0", 13) + "\xE0\x80");
}

// ---- reading --------------------------------------------------------------------------

// A recognisable layout the reader starts from, valid in every build.
void before_layout() {
    for (int i = 0; i < MAXKEYS; i++) {
        std::snprintf(SYMBL[i], SYMBOL_SIZE, "old%d", i);
        FKYCODE[i] = 0x11;
        KEYATRI[i] = 0x22;
        KEYSTR[i][0] = 0x33;
        KEYSTR[i][KEYSTR_INUSE] = 1;
        KEYSTR[i][19] = 0x44;
        std::snprintf(KREALSTR[i], REALSTR_SIZE, "old text %d", i);
    }
    for (int p = 0; p < LOCK_ENTRIES; p++) {
        std::snprintf(LSYMBOL[p], SYMBOL_SIZE, "oldlock%d", p);
        LKYCODE[p] = 0x55;
        LKEYATRI[p] = 0x66;
    }
}

std::string random_bytes(size_t n, unsigned seed, int lowest) {
    std::mt19937 gen(seed);
    std::uniform_int_distribution<int> byte(lowest, 255);
    std::string s(n, '\0');
    for (char &c : s) c = char(byte(gen));
    return s;
}

// The default file of another build, made in that build.
std::string file_of(const KBCONFIG *writer) {
    const KBCONFIG *reader = KBCFG;
    USE_CONFIG(writer);
    rich_layout();
    EXPECT_EQ(WRITE_KEY("writer.cod"), 0);
    std::string f = read_file("writer.cod");
    std::remove("writer.cod");
    USE_CONFIG(reader);
    return f;
}

class ReadAnyFile : public SimConfigTest {};

// A file of this build's size (plus padding) is read by the file format, whatever its
// bytes; any other length is refused before the layout is touched.
TEST_P(ReadAnyFile, ReadsWhatTheFileHoldsAndNothingOutsideTheArrays) {
    const int n = NKEYS;
    const size_t size = CODEFILE_SIZE(n);
    std::string own = file_of(KBCFG);
    struct Variant {
        std::string name, bytes;
        bool read;
    };
    const std::string pad(1, char(CODEFILE_PAD));
    std::vector<Variant> files;
    for (size_t cut : {size_t(0), size_t(7), size_t(15), size_t(15 * n - 1), size_t(15 * n), size_t(15 * n + 45),
                       size_t(15 * n + 90), size_t(15 * n + 90 + 3 * 98 + 17), size - 1})
        files.push_back({"cut to " + std::to_string(cut), own.substr(0, cut), false});
    files.push_back({"whole", own, true});
    files.push_back({"padded to a 128-byte block", own + std::string(128 - size % 128, pad[0]), true});
    files.push_back({"padded to a 1 KiB block", own + std::string(1024 - size % 1024, pad[0]), true});
    files.push_back({"padded by 1023", own + std::string(CODEFILE_PAD_MAX, pad[0]), true});
    files.push_back({"padded by 1024", own + std::string(CODEFILE_PAD_MAX + 1, pad[0]), false});
    files.push_back({"padded by 1", own + "z", false});
    files.push_back({"padded by a zero", own + std::string(1, '\0'), false});
    files.push_back({"padding, then another byte", own + std::string(40, pad[0]) + "z", false});
    files.push_back({"padded by 5000", own + random_bytes(5000, 1, 0), false});
    for (const KBCONFIG *other : kbtest::all_configs())
        if (other->KEYS != n) {
            files.push_back({std::string("written by ") + other->NAME, file_of(other), false});
            files.push_back({std::string("padded, written by ") + other->NAME,
                             file_of(other) + std::string(128 - CODEFILE_SIZE(other->KEYS) % 128, pad[0]), false});
        }
    for (unsigned seed = 1; seed <= 4; seed++) {
        files.push_back({"random " + std::to_string(seed), random_bytes(size, seed, 0), true});
        files.push_back({"random, padded " + std::to_string(seed), random_bytes(size, seed, 0) + std::string(seed * 37, pad[0]), true});
        files.push_back({"random without zeros " + std::to_string(seed), random_bytes(size + seed * 37, seed, 1), false});
        files.push_back({"random short " + std::to_string(seed), random_bytes(seed * 1001, seed, 0), false});
    }
    for (const Variant &v : files) {
        SCOPED_TRACE(v.name);
        before_layout();
        Model before = take();
        write_file("in.cod", v.bytes);
        if (v.read) {
            ASSERT_EQ(READ_KEY("in.cod"), 0);
            EXPECT_EQ(difference(take(), decode(v.bytes.substr(0, size), n, before)), "");
        } else {
            ASSERT_EQ(READ_KEY("in.cod"), CODEFILE_WRONG_SIZE);
            EXPECT_EQ(difference(take(), before), "");
        }
        expect_terminated();
    }
}

INSTANTIATE_TEST_SUITE_P(Builds, ReadAnyFile, ::testing::ValuesIn(kbtest::all_configs()), kbtest::ConfigName());

TEST_F(SimTest, FieldsWithoutTheirZeroByteAreCut) {
    std::string f(CODEFILE_SIZE(128), '\0');
    std::memcpy(&f[0], "ABCDEFGHIJKLM", 13);             // SYMB of key index 0
    std::memcpy(&f[1920], "NOPQRSTUVWXYZ", 13);          // SYMB of key-lock position 1
    std::memset(&f[2010], 0x7E, 18);                     // slot 0: 17 codes, in-use byte
    std::memset(&f[2010 + 18], 'T', 80);                 // its text
    write_file("cut.cod", f);
    ASSERT_EQ(READ_KEY("cut.cod"), 0);
    EXPECT_STREQ(SYMBL[0], "ABCDEFGHIJKL");
    EXPECT_STREQ(LSYMBOL[0], "NOPQRSTUVWXY");
    EXPECT_EQ(std::string(reinterpret_cast<const char *>(KEYSTR[0])), std::string(16, '\x7E'));
    EXPECT_EQ(KEYSTR[0][KEYSTR_INUSE], 0x7E);
    EXPECT_EQ(std::string(KREALSTR[0]), std::string(79, 'T'));
}

// Nothing but a plain file is opened, and nothing waits: a FIFO without a writer
// would block an open for reading for ever.
TEST_F(SimTest, MissingFileOrNoPlainFileLeavesTheLayout) {
    ASSERT_EQ(mkfifo("fifo.cod", 0644), 0);
    ASSERT_EQ(symlink("fifo.cod", "tofifo.cod"), 0);
    ASSERT_EQ(symlink("gone.cod", "broken.cod"), 0);
    ASSERT_EQ(symlink(".", "todir.cod"), 0);
    rich_layout();
    Model before = take();
    for (const char *name : {"none.cod", ".", "", "fifo.cod", "tofifo.cod", "broken.cod", "todir.cod", "/dev/null",
                             "/dev/zero"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(kbtest::in_child([&] {
                      if (READ_KEY(name) != CODEFILE_NOT_FOUND) return 1;
                      return difference(take(), before).empty() ? 0 : 2;
                  }),
                  0);
    }
    EXPECT_EQ(kbtest::kind_of("fifo.cod"), "fifo");
}

TEST_F(SimTest, ReadOnlyFileCanBeRead) {
    rich_layout();
    Model saved = take();
    ASSERT_EQ(WRITE_KEY("ro.cod"), 0);
    ASSERT_EQ(chmod("ro.cod", 0444), 0);
    USE_CONFIG(KBCFG);
    Model before = take();
    EXPECT_EQ(as_ordinary_user(dir, [&] {
                  if (READ_KEY("ro.cod") != 0) return 1;
                  return difference(take(), decode(encode(saved, 128), 128, before)).empty() ? 0 : 2;
              }),
              0);
}

// ---- saving never loses the old file ----------------------------------------------------

// The work names a save may use beside a file in the current directory.
std::vector<std::string> work_names(const char *ext) {
    std::vector<std::string> names;
    for (int n = 0; n < 100; n++) {
        char name[16];
        std::snprintf(name, sizeof name, "KBPROG%02d.%s", n, ext);
        names.push_back(name);
    }
    return names;
}

enum class Obstacle { NoDirectory, EveryWorkNameTaken, EveryAsideNameTaken, DiskFull, ReadOnlyFile, ReadOnlyAsRoot };

struct SaveCase {
    const char *name;
    Obstacle obstacle;
};

class FailedSave : public SimTest, public ::testing::WithParamInterface<SaveCase> {};

TEST_P(FailedSave, ReturnsMinusOneAndLeavesTheOldFile) {
    std::string target = "k128.cod";
    ASSERT_EQ(WRITE_KEY(target.c_str()), 0);
    std::string old = read_file(target);
    rich_layout(); // the layout that fails to be saved
    std::set<std::string> blockers;
    struct rlimit saved_limit {};
    switch (GetParam().obstacle) {
    case Obstacle::NoDirectory: target = "nodir/k128.cod"; break;
    case Obstacle::EveryWorkNameTaken:
    case Obstacle::EveryAsideNameTaken:
        for (const std::string &name : work_names(GetParam().obstacle == Obstacle::EveryWorkNameTaken ? "$$$" : "$$B")) {
            fs::create_directory(name);
            blockers.insert(name);
        }
        break;
    case Obstacle::DiskFull: {
        std::signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &saved_limit);
        struct rlimit small = saved_limit;
        small.rlim_cur = 1000; // the disk fills up inside section 1
        setrlimit(RLIMIT_FSIZE, &small);
        break;
    }
    case Obstacle::ReadOnlyFile:
    case Obstacle::ReadOnlyAsRoot: chmod(target.c_str(), 0444); break;
    }
    if (GetParam().obstacle == Obstacle::ReadOnlyFile)
        EXPECT_EQ(as_ordinary_user(dir, [&] { return WRITE_KEY(target.c_str()) == -1 ? 0 : 1; }), 0);
    else
        EXPECT_EQ(WRITE_KEY(target.c_str()), -1); // ReadOnlyAsRoot: as whoever runs the tests, root in CI
    if (GetParam().obstacle == Obstacle::DiskFull) setrlimit(RLIMIT_FSIZE, &saved_limit);
    EXPECT_EQ(read_file("k128.cod"), old) << "the old file changed";
    blockers.insert("k128.cod");
    EXPECT_EQ(entries(dir), blockers) << "a work file was left behind";
}

INSTANTIATE_TEST_SUITE_P(Obstacles, FailedSave,
                         ::testing::Values(SaveCase{"NoDirectory", Obstacle::NoDirectory},
                                           SaveCase{"EveryWorkNameTaken", Obstacle::EveryWorkNameTaken},
                                           SaveCase{"EveryAsideNameTaken", Obstacle::EveryAsideNameTaken},
                                           SaveCase{"DiskFull", Obstacle::DiskFull},
                                           SaveCase{"ReadOnlyFile", Obstacle::ReadOnlyFile},
                                           SaveCase{"ReadOnlyAsRoot", Obstacle::ReadOnlyAsRoot}),
                         [](const ::testing::TestParamInfo<SaveCase> &i) { return std::string(i.param.name); });

// A real disk that fills up while the layout is written (a tmpfs: as root only).
TEST_F(SimTest, FullDiskLeavesTheOldFile) {
    kbtest::SmallDisk disk("disk", 64 * 1024);
    if (!disk.mounted()) GTEST_SKIP() << disk.why();
    ASSERT_EQ(WRITE_KEY("disk/k128.cod"), 0);
    std::string old = read_file("disk/k128.cod");
    rich_layout();
    ASSERT_GT(disk.fill("filler"), 0u);
    EXPECT_EQ(WRITE_KEY("disk/k128.cod"), -1);
    EXPECT_EQ(read_file("disk/k128.cod"), old);
    EXPECT_EQ(entries("disk"), (std::set<std::string>{"filler", "k128.cod"}));
    std::remove("disk/filler");
    EXPECT_EQ(WRITE_KEY("disk/k128.cod"), 0); // room again
    EXPECT_EQ(read_file("disk/k128.cod"), encode(take(), 128));
}

// A target that is no plain file is never replaced, and nothing waits on it.
TEST_F(SimTest, SaveRefusesWhatIsNoPlainFile) {
    ASSERT_EQ(mkfifo("fifo.cod", 0644), 0);
    fs::create_directory("dir.cod");
    ASSERT_EQ(symlink("gone.cod", "broken.cod"), 0);
    ASSERT_EQ(symlink("fifo.cod", "tofifo.cod"), 0);
    const std::map<std::string, std::string> kinds = {
        {"fifo.cod", "fifo"}, {"dir.cod", "dir"}, {"broken.cod", "link"}, {"tofifo.cod", "link"}};
    for (const auto &entry : kinds) {
        const std::string &name = entry.first;
        SCOPED_TRACE(name);
        EXPECT_EQ(kbtest::in_child([&] { return WRITE_KEY(name.c_str()) == -1 ? 0 : 1; }), 0);
        EXPECT_EQ(kbtest::kind_of(name), entry.second);
    }
    EXPECT_EQ(kbtest::in_child([] { return WRITE_KEY("/dev/null") == -1 ? 0 : 1; }), 0);
    EXPECT_EQ(kbtest::kind_of("/dev/null"), "other");
    EXPECT_EQ(entries(dir), (std::set<std::string>{"fifo.cod", "dir.cod", "broken.cod", "tofifo.cod"}));
}

// Work files are made new under names no other file has: whatever stands under a
// work name beside the target (the user's own file, a link to another file, a broken
// link, a directory) is left exactly as it was, and no link is followed.
TEST_F(SimTest, WorkNamesThatAreTakenAreLeftAlone) {
    struct Taken {
        const char *name;
        const char *what; // "file", "link", "broken", "dir"
    } cases[] = {
        {"KBPROG00.$$$", "file"}, {"KBPROG00.$$B", "file"}, {"KBPROG00.$$$", "link"}, {"KBPROG00.$$B", "link"},
        {"KBPROG00.$$$", "broken"}, {"KBPROG00.$$B", "broken"}, {"KBPROG00.$$$", "dir"}, {"KBPROG00.$$B", "dir"},
    };
    rich_layout();
    for (const Taken &t : cases)
        for (bool had_file : {false, true}) {
            SCOPED_TRACE(std::string(t.name) + " " + t.what + (had_file ? ", over an old file" : ""));
            fs::create_directory("work");
            fs::current_path("work");
            write_file("victim.txt", "the user's");
            std::string what = t.what;
            if (what == "file") write_file(t.name, "mine");
            if (what == "link") {
                ASSERT_EQ(symlink("victim.txt", t.name), 0);
            }
            if (what == "broken") {
                ASSERT_EQ(symlink("nowhere.txt", t.name), 0);
            }
            if (what == "dir") fs::create_directory(t.name);
            if (had_file) write_file("k128.cod", "old");
            EXPECT_EQ(WRITE_KEY("k128.cod"), 0);
            EXPECT_EQ(read_file("k128.cod"), encode(take(), 128));
            EXPECT_EQ(read_file("victim.txt"), "the user's");
            if (what == "file") {
                EXPECT_EQ(read_file(t.name), "mine");
            }
            if (what == "link" || what == "broken") {
                EXPECT_EQ(kbtest::kind_of(t.name), "link");
                EXPECT_EQ(fs::read_symlink(t.name).string(), what == "link" ? "victim.txt" : "nowhere.txt");
            }
            if (what == "dir") {
                EXPECT_TRUE(fs::is_empty(t.name));
            }
            EXPECT_EQ(entries("."), (std::set<std::string>{"k128.cod", "victim.txt", t.name}));
            fs::current_path("..");
            fs::remove_all("work");
        }
}

TEST_F(SimTest, WorkFilesGoBesideTheTarget) {
    fs::create_directory("sub");
    for (const std::string &name : work_names("$$$")) fs::create_directory(name); // none free here
    rich_layout();
    ASSERT_EQ(WRITE_KEY("sub/k128.cod"), 0);
    EXPECT_EQ(entries(dir + "/sub"), std::set<std::string>{"k128.cod"});
    EXPECT_EQ(read_file("sub/k128.cod"), encode(take(), 128));
}

// A code file may itself carry a work file's name.
TEST_F(SimTest, FileWithTheWorkFilesName) {
    rich_layout();
    for (const char *name : {"KBPROG00.$$$", "kbprog00.$$b", "KBPROG.$$$"}) {
        SCOPED_TRACE(name);
        ASSERT_EQ(WRITE_KEY(name), 0);
        ASSERT_EQ(WRITE_KEY(name), 0); // and over itself
        EXPECT_EQ(read_file(name), encode(take(), 128));
        EXPECT_EQ(entries(dir), std::set<std::string>{name});
        std::remove(name);
    }
}

// ---- a save keeps what the file is ------------------------------------------------------

namespace keep {

constexpr uid_t OTHER = 4242; // a user who is neither the saver nor root

enum class Saver { Root, User };

// What a name is: its kind, and of the file it leads to the bytes, mode, owner,
// group, inode and number of names.
struct State {
    std::string kind, link, bytes;
    mode_t mode = 0;
    uid_t uid = 0;
    gid_t gid = 0;
    ino_t ino = 0;
    nlink_t links = 0;
};

State state_of(const std::string &name) {
    State s;
    s.kind = kbtest::kind_of(name);
    if (s.kind == "link") s.link = fs::read_symlink(name).string();
    struct stat st;
    if (stat(name.c_str(), &st) != 0) return s;
    s.bytes = read_file(name);
    s.mode = st.st_mode & 07777;
    s.uid = st.st_uid;
    s.gid = st.st_gid;
    s.ino = st.st_ino;
    s.links = st.st_nlink;
    return s;
}

// Every name under DIR, folders included, as paths relative to it.
std::set<std::string> tree(const std::string &dir) {
    std::set<std::string> names;
    for (auto it = fs::recursive_directory_iterator(dir); it != fs::recursive_directory_iterator(); ++it)
        names.insert(fs::relative(it->path(), dir).string());
    return names;
}

// A file of OLD bytes at NAME, of OWNER (and the owner's group) and MODE.
void put(const std::string &name, const std::string &old, uid_t owner, mode_t mode) {
    kbtest::write_file(name, old);
    ASSERT_EQ(chown(name.c_str(), owner, owner), 0);
    ASSERT_EQ(chmod(name.c_str(), mode), 0);
}

// A folder the saver may make names in.
void folder(const std::string &name) {
    fs::create_directory(name);
    chmod(name.c_str(), 0777);
}

struct Case {
    const char *name;
    const char *target;  // the name saved to
    const char *written; // the file that must then hold the layout, links followed
    // Puts the old file(s) in place for SAVER (uid WHO); a folder that must take no
    // new name into *LOCK.
    void (*setup)(const std::string &old, Saver saver, uid_t who, std::string *lock);
    bool in_place_as_root, in_place_as_user; // the written file keeps its inode
};

const Case CASES[] = {
    {"AnothersPrivateFile", "k128.cod", "k128.cod",
     [](const std::string &old, Saver saver, uid_t, std::string *) {
         // root reads and writes a file of mode 0600; an ordinary user needs 0666
         put("k128.cod", old, OTHER, saver == Saver::Root ? 0600 : 0666);
     },
     false, true},
    {"OwnFileOfMode0640", "k128.cod", "k128.cod",
     [](const std::string &old, Saver, uid_t who, std::string *) { put("k128.cod", old, who, 0640); }, false, false},
    {"ALinkIntoAStore", "k128.cod", "store/k128.cod",
     [](const std::string &old, Saver, uid_t who, std::string *) {
         folder("store");
         put("store/k128.cod", old, who, 0664);
         ASSERT_EQ(symlink("store/k128.cod", "k128.cod"), 0);
     },
     false, false},
    {"AChainOfLinksEndingInAnAbsoluteOne", "a.cod", "store/k128.cod",
     [](const std::string &old, Saver, uid_t who, std::string *) {
         folder("store");
         put("store/k128.cod", old, who, 0644);
         ASSERT_EQ(symlink((fs::current_path() / "store/k128.cod").c_str(), "b.cod"), 0);
         ASSERT_EQ(symlink("b.cod", "a.cod"), 0);
     },
     false, false},
    {"AFileWithTwoNames", "k128.cod", "k128.cod",
     [](const std::string &old, Saver, uid_t who, std::string *) {
         put("k128.cod", old, who, 0644);
         ASSERT_EQ(link("k128.cod", "other.cod"), 0);
     },
     true, true},
    {"AFolderThatTakesNoNewName", "locked/k128.cod", "locked/k128.cod",
     [](const std::string &old, Saver, uid_t who, std::string *lock) {
         folder("locked");
         put("locked/k128.cod", old, who, 0644);
         *lock = "locked";
     },
     true, true},
    {"ALinkIntoAFolderThatTakesNoNewName", "k128.cod", "locked/k128.cod",
     [](const std::string &old, Saver, uid_t who, std::string *lock) {
         folder("locked");
         put("locked/k128.cod", old, who, 0600);
         ASSERT_EQ(symlink("locked/k128.cod", "k128.cod"), 0);
         *lock = "locked";
     },
     true, true},
};

struct Param {
    Case c;
    Saver saver;
};

class SaveKeeps : public SimTest, public ::testing::WithParamInterface<Param> {};

// The layout is saved over the old file: the file it leads to holds the layout, every
// name is what it was (a link stays a link to the same place, other names of the file
// hold the layout too), the file keeps its mode and owner, and nothing is left behind.
TEST_P(SaveKeeps, TheFileWithItsModeOwnerLinksAndNames) {
    const Case &c = GetParam().c;
    const Saver saver = GetParam().saver;
    if (saver == Saver::Root && geteuid() != 0) GTEST_SKIP() << "the tests do not run as root";
    const uid_t who = saver == Saver::Root ? 0 : geteuid() == 0 ? kbtest::ORDINARY_USER : geteuid();
    if (who != geteuid() && geteuid() != 0) GTEST_SKIP() << "files of other users need root to make";
    if (saver == Saver::User && geteuid() != 0 && std::string(c.name) == "AnothersPrivateFile")
        GTEST_SKIP() << "a file of another user needs root to make";
    ASSERT_EQ(WRITE_KEY("old.ref"), 0);
    const std::string old = read_file("old.ref");
    std::remove("old.ref");
    std::string lock_name;
    c.setup(old, saver, who, &lock_name);
    rich_layout();
    const std::string layout = encode(take(), 128);
    std::map<std::string, State> before;
    const std::set<std::string> names = tree(dir);
    for (const std::string &n : names) before[n] = state_of(n);
    std::unique_ptr<kbtest::LockedFolder> lock;
    if (!lock_name.empty()) {
        lock = std::make_unique<kbtest::LockedFolder>(lock_name, saver == Saver::Root);
        if (!lock->locked()) GTEST_SKIP() << lock->why();
    }

    auto save = [&] { return WRITE_KEY(c.target) == 0 ? 0 : 1; };
    EXPECT_EQ(saver == Saver::Root ? save() : as_ordinary_user(dir, save), 0);
    lock.reset();

    const State written = state_of(c.written);
    EXPECT_EQ(written.bytes, layout) << c.written << " does not hold the layout";
    EXPECT_EQ(written.mode, before[c.written].mode);
    EXPECT_EQ(written.uid, before[c.written].uid);
    EXPECT_EQ(written.gid, before[c.written].gid);
    EXPECT_EQ(written.links, before[c.written].links);
    if (saver == Saver::Root ? c.in_place_as_root : c.in_place_as_user) {
        EXPECT_EQ(written.ino, before[c.written].ino);
    }
    EXPECT_EQ(tree(dir), names) << "a name was added, removed or left behind";
    for (const std::string &n : names) {
        SCOPED_TRACE(n);
        const State now = state_of(n);
        EXPECT_EQ(now.kind, before[n].kind);
        EXPECT_EQ(now.link, before[n].link);
        if (now.kind == "file" && now.ino == written.ino) {
            EXPECT_EQ(now.bytes, layout);
        }
    }
}

std::vector<Param> params() {
    std::vector<Param> all;
    for (const Case &c : CASES)
        for (Saver s : {Saver::Root, Saver::User}) all.push_back({c, s});
    return all;
}

INSTANTIATE_TEST_SUITE_P(Cases, SaveKeeps, ::testing::ValuesIn(params()), [](const ::testing::TestParamInfo<Param> &i) {
    return std::string(i.param.c.name) + (i.param.saver == Saver::Root ? "_AsRoot" : "_AsUser");
});

} // namespace keep

// The links the system makes for a process's open files (/dev/fd/N, /dev/stdout) lead
// to a descriptor, not to a name a save could replace: never followed, nothing
// written, even where the descriptor is a plain file.
TEST_F(SimTest, ALinkToAnOpenFileIsNeverFollowed) {
    kbtest::write_file("open.cod", "the file behind the descriptor");
    const int fd = open("open.cod", O_RDWR);
    ASSERT_GE(fd, 0);
    for (const std::string &name : {"/dev/fd/" + std::to_string(fd), "/proc/self/fd/" + std::to_string(fd)}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(WRITE_KEY(name.c_str()), -1);
        EXPECT_EQ(read_file("open.cod"), "the file behind the descriptor");
        EXPECT_EQ(entries(dir), std::set<std::string>{"open.cod"});
    }
    EXPECT_EQ(kbtest::kind_of("/dev/stdout"), "link");
    close(fd);
}

// A new file gets the mode the umask leaves, as it always has; in a folder that
// takes no new name there is nothing to write in place, and nothing is made.
TEST_F(SimTest, ANewFileGetsTheUmasksModeAndALockedFolderNone) {
    const mode_t mask = umask(027);
    EXPECT_EQ(WRITE_KEY("new.cod"), 0);
    umask(mask);
    struct stat st;
    ASSERT_EQ(stat("new.cod", &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    fs::create_directory("locked");
    chmod("locked", 0777);
    kbtest::LockedFolder lock("locked", geteuid() == 0);
    if (!lock.locked()) GTEST_SKIP() << lock.why();
    EXPECT_EQ(as_ordinary_user(dir, [] { return WRITE_KEY("locked/new.cod") == -1 ? 0 : 1; }), 0);
    if (geteuid() == 0) {
        EXPECT_EQ(WRITE_KEY("locked/new.cod"), -1);
    }
    EXPECT_TRUE(fs::is_empty("locked"));
}

} // namespace

namespace {

// ---- a save that fails at any call loses nothing ----------------------------------------

class FailingCall : public SimTest, public ::testing::WithParamInterface<kbtest::SaveRoad> {};

// Every DOS file call of a save, on each road, made to fail in turn: the save says it
// failed unless the file then holds the new layout, and the old one is never lost
// (put back from its copy where there is one).
TEST_P(FailingCall, AtAnyCallOfASaveLosesNothing) {
    const kbtest::SaveRoad &road = GetParam();
    ASSERT_EQ(WRITE_KEY("old.ref"), 0);
    const std::string old_layout = read_file("old.ref");
    rich_layout();
    const std::string new_layout = encode(take(), 128);
    long calls = 0;
    {
        kbtest::Road r(road, old_layout);
        if (!r.ready()) GTEST_SKIP() << r.why();
        const long before = sim::dos_file_calls();
        ASSERT_EQ(WRITE_KEY(road.target), 0);
        calls = sim::dos_file_calls() - before;
    }
    int failed = 0;
    for (long k = 1; k <= calls; k++) {
        SCOPED_TRACE("call " + std::to_string(k) + " of " + std::to_string(calls) + " fails");
        kbtest::Road r(road, old_layout);
        sim::dos_fail_call(sim::dos_file_calls() + k);
        const INT16 result = WRITE_KEY(road.target);
        sim::dos_fail_call(0);
        r.open();
        const std::string now = read_file(road.target);
        if (result == 0) {
            EXPECT_TRUE(now == new_layout) << "a save called done";
        } else {
            failed++;
            EXPECT_EQ(kbtest::nothing_lost(road.target, old_layout, new_layout, road.locked), "");
            if (!road.locked) {
                EXPECT_TRUE(now == old_layout || now == new_layout) << "the old file was not kept";
            }
        }
        if (road.second_name) {
            EXPECT_TRUE(read_file("road/other.cod") == now) << "the file's second name was split off";
        }
    }
    EXPECT_GT(failed, int(calls) / 2) << "most failures must be reported";
}

INSTANTIATE_TEST_SUITE_P(Roads, FailingCall, ::testing::ValuesIn(kbtest::save_roads()), kbtest::RoadName());

// Every DOS file call of a read made to fail in turn: the layout is the file's, or it
// is as it was, or (only once every byte has been read once) the read says it holds
// part of the file.
TEST_F(SimTest, AFailingCallOfAReadLeavesTheLayoutOrSaysItIsTorn) {
    rich_layout();
    ASSERT_EQ(WRITE_KEY("in.cod"), 0);
    const std::string file = read_file("in.cod");
    before_layout();
    const Model before = take();
    const long first = sim::dos_file_calls();
    ASSERT_EQ(READ_KEY("in.cod"), 0);
    const long calls = sim::dos_file_calls() - first;
    const std::string read_whole = difference(take(), decode(file, 128, before));
    ASSERT_EQ(read_whole, "");
    std::map<INT16, int> results;
    long last_untouched = 0, first_torn = 0;
    for (long k = 1; k <= calls; k++) {
        SCOPED_TRACE("call " + std::to_string(k) + " of " + std::to_string(calls) + " fails");
        before_layout();
        const Model before = take();
        sim::dos_fail_call(sim::dos_file_calls() + k);
        const INT16 r = READ_KEY("in.cod");
        sim::dos_fail_call(0);
        results[r]++;
        expect_terminated();
        if (r == 0) {
            EXPECT_EQ(difference(take(), decode(file, 128, before)), "");
        } else if (r == CODEFILE_TORN) {
            if (!first_torn) first_torn = k;
        } else {
            EXPECT_TRUE(r == CODEFILE_NOT_FOUND || r == CODEFILE_UNREADABLE) << r;
            EXPECT_EQ(difference(take(), before), "");
            last_untouched = k;
        }
    }
    EXPECT_GT(results[CODEFILE_UNREADABLE], (CODEFILE_SIZE(128) + 511) / 512) << "every read of the first pass";
    EXPECT_EQ(results[CODEFILE_TORN], 2 * 128 + LOCK_POSITIONS) << "every read of the second pass";
    EXPECT_LT(last_untouched, first_torn);
}

} // namespace
