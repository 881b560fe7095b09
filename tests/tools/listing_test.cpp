// The layout listing "aaa": raw dump, key table, key strings and key-lock table, in
// every build, and what happens when the file cannot be written.
#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>
#include <cstring>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "capture/captured.h"
#include "capture/codetables.h"
#include "model/codefile.h"
#include "model/layout.h"
#include "tests/support/hostfiles.h"
#include "tests/support/smalldisk.h"
#include "tests/support/simfixture.h"
#include "tools/listing.h"

namespace fs = std::filesystem;
using kbtest::SimConfigTest;
using kbtest::SimTest;

namespace {

// The box glyphs as the listing writes them, in code page 437.
std::string cp437(const std::string &utf8) {
    static const struct { const char *glyph; char byte; } boxes[] = {
        {"┌", '\xDA'}, {"┐", '\xBF'}, {"└", '\xC0'}, {"┘", '\xD9'}, {"─", '\xC4'}, {"│", '\xB3'},
        {"┼", '\xC5'}, {"┬", '\xC2'}, {"┴", '\xC1'}, {"├", '\xC3'}, {"┤", '\xB4'},
    };
    std::string out;
    for (size_t i = 0; i < utf8.size();) {
        bool boxed = false;
        for (const auto &b : boxes) {
            size_t n = std::strlen(b.glyph);
            if (utf8.compare(i, n, b.glyph) == 0) {
                out += b.byte;
                i += n;
                boxed = true;
                break;
            }
        }
        if (!boxed) out += utf8[i++];
    }
    return out;
}

void set_text(char *dst, size_t size, const std::string &text) {
    std::memset(dst, 0, size);
    std::memcpy(dst, text.data(), std::min(size, text.size()));
}

// The file split at its CR LF line ends; every line must end with one.
std::vector<std::string> split_lines(const std::string &file) {
    std::vector<std::string> lines;
    size_t at = 0;
    while (at < file.size()) {
        size_t end = file.find("\r\n", at);
        EXPECT_NE(end, std::string::npos) << "last line without CR LF";
        if (end == std::string::npos) end = file.size();
        std::string line = file.substr(at, end - at);
        EXPECT_EQ(line.find('\n'), std::string::npos) << "bare line feed in: " << line;
        lines.push_back(line);
        at = end + 2;
    }
    return lines;
}

std::vector<std::string> print_listing() {
    EXPECT_EQ(DO_PRINT(), 0);
    return split_lines(kbtest::read_file("aaa"));
}

int cell_width() { return NKEYS == 78 ? 5 : 4; }

// Text of cell C (from 0) of a table line with cells of width W.
std::string cell(const std::string &line, int c, int w) {
    size_t at = size_t(1 + c * (w + 1));
    return at + size_t(w) <= line.size() ? line.substr(at, size_t(w)) : "<missing>";
}

std::string fit(std::string s, int w) {
    s.resize(size_t(w), ' ');
    return s;
}

// Where the key table's lines stand in the listing.
enum RowLine { NUMBERS = 0, FIRST_WORD = 1, SECOND_WORD = 2, ATTRIBUTE = 3 };
size_t header_line() { return size_t(NKEYS); }
size_t key_line(int key_number, RowLine kind) {
    int row = (key_number - 1) / KBCFG->COLS;
    return header_line() + 2 + size_t(row) * 5 + size_t(kind);
}
size_t bottom_border_line() { return header_line() + size_t(KBCFG->ROWS) * 5 + 1; }
std::string key_cell(const std::vector<std::string> &lines, int key_number, RowLine kind) {
    size_t at = key_line(key_number, kind);
    if (at >= lines.size()) return "<missing>";
    return cell(lines[at], (key_number - 1) % KBCFG->COLS, cell_width());
}
// The key-lock table: its title, borders and four lines are the file's last 7 lines.
std::string lock_cell(const std::vector<std::string> &lines, int position, RowLine kind) {
    if (lines.size() < 7) return "<missing>";
    return cell(lines[lines.size() - 5 + size_t(kind)], position - 1, cell_width());
}

// ---- the 128-key default layout against the example listing ----

TEST_F(SimTest, DefaultLayoutBeginsAsTheExampleListing) {
    DEFAULT_SYMBOLS();
    ASSERT_EQ(DO_PRINT(), 0);
    std::string file = kbtest::read_file("aaa");
    EXPECT_EQ(file.compare(0, 27, "0 76  0\r\n1  5  4\r\n2  6  4\r\n"), 0) << file.substr(0, 40);
    std::vector<std::string> lines = split_lines(file);
    ASSERT_GT(lines.size(), 135u);

    // The raw dump: one line per key index, right up to the last key.
    const std::pair<size_t, const char *> dump[] = {
        {13, "13 7c 20"}, {15, "15 77 40"}, {29, "29 16  5"}, {61, "61 4a 80"}, {103, "103 25  2"}, {127, "127 5a 80"},
    };
    for (const auto &d : dump) EXPECT_EQ(lines[d.first], d.second);

    const char *example[] = {
        "128 keys define ",
        "┌────┬────┬────┬────┬────┬────┬────┬────┬────┬────┬────┬────┬────┬────┬────┬────┐",
        "│1   │2   │3   │4   │5   │6   │7   │8   │9   │10  │11  │12  │13  │14  │15  │16  │",
        "│ Esc│  F1│  F2│  F3│  F4│  F5│  F6│  F7│  F8│  F9│ F10│ F11│ F12│Prin│Scrl│Paus│",
        "│    │    │    │    │    │    │    │    │    │    │    │    │    │Scrn│Lock│    │",
        "│    │alt │alt │alt │alt │alt │alt │alt │alt │alt │alt │alt │alt │    │    │    │",
        "├────┼────┼────┼────┼────┼────┼────┼────┼────┼────┼────┼────┼────┼────┼────┼────┤",
    };
    for (size_t k = 0; k < std::size(example); k++) EXPECT_EQ(lines[128 + k], cp437(example[k])) << "line " << 128 + k;
}

TEST_F(SimTest, DefaultKeyLockTableIsTheExampleAndFollowsTheKeyTable) {
    DEFAULT_SYMBOLS();
    std::vector<std::string> lines = print_listing();
    const char *example[] = {
        "└────┴────┴────┴────┴────┴────┴────┴────┴────┴────┴────┴────┴────┴────┴────┴────┘",
        "Key lock define",
        "┌────┬────┬────┬────┬────┬────┐",
        "│1   │2   │3   │4   │5   │6   │",
        "│  F1│  F2│  F3│  F4│  F5│  F6│",
        "│    │    │    │    │    │    │",
        "│    │    │    │    │    │    │",
        "└────┴────┴────┴────┴────┴────┘",
    };
    // No key strings in the default layout: the key-lock part follows the bottom
    // border directly and ends the file.
    ASSERT_EQ(lines.size(), bottom_border_line() + std::size(example));
    for (size_t k = 0; k < std::size(example); k++)
        EXPECT_EQ(lines[bottom_border_line() + k], cp437(example[k])) << "line " << bottom_border_line() + k;
}

// ---- cells of the default layouts ----

struct CellCase {
    const KBCONFIG *cfg;
    int key_number;
    RowLine kind;
    const char *expected;
    const char *why;
};

TEST_F(SimTest, DefaultLayoutCells) {
    const CellCase cases[] = {
        {&CONFIG_K128C, 30, FIRST_WORD, "  1 ", "one character at width 4: fifth place cut"},
        {&CONFIG_K128C, 30, SECOND_WORD, "    ", "no second word"},
        {&CONFIG_K128C, 30, ATTRIBUTE, "c a ", "Ctrl+Alt"},
        {&CONFIG_K128C, 104, ATTRIBUTE, "shif", "\"shift\" cut to the cell"},
        {&CONFIG_K128C, 62, ATTRIBUTE, "    ", "0xE0 prefix alone: no shift label"},
        {&CONFIG_K128C, 113, NUMBERS, "113 ", "three-digit key number"},
        {&CONFIG_K128C, 128, NUMBERS, "128 ", "last key"},
        {&CONFIG_K78C, 2, FIRST_WORD, "  1  ", "one character at width 5: two blanks each side"},
        {&CONFIG_K78M, 78, NUMBERS, "78   ", "last key at width 5"},
        {&CONFIG_K78C, 50, ATTRIBUTE, "     ", "Print Screen flag alone"},
        {&CONFIG_K120M, 16, ATTRIBUTE, "shft", "the 120-key builds' short label"},
        {&CONFIG_K120C, 120, NUMBERS, "120 ", "last key of the 120-key grid"},
        {&CONFIG_K120C, 14, ATTRIBUTE, "alt ", "Alt"},
    };
    for (const auto &c : cases) {
        kbtest::fresh_machine(c.cfg);
        DEFAULT_SYMBOLS();
        std::vector<std::string> lines = print_listing();
        EXPECT_EQ(key_cell(lines, c.key_number, c.kind), c.expected)
            << c.cfg->NAME << " key " << c.key_number << ": " << c.why;
    }
}

// ---- key strings, null keys, key-lock positions with a key string's symbol ----

struct KeyStringCase {
    const KBCONFIG *cfg;
    const char *first_word, *second_word; // cells of KEYSTRS
    const char *matrix_5, *matrix_10;     // 120-key builds: matrix code + 1 of keys 5, 10
    const char *cas, *shift;              // labels of attributes 7 and 2
};

class ListingKeyStrings : public SimConfigTest {};

TEST_P(ListingKeyStrings, ListsEverySlotInUse) {
    static const KeyStringCase cases[] = {
        {&CONFIG_K128C, " STR", "    ", "", "", "c a ", "shif"},
        {&CONFIG_K120M, " STR", "    ", "  1", " 29", "cas ", "shft"},
        {&CONFIG_K120C, " STR", "    ", " 1b", " 31", "cas ", "shft"},
        {&CONFIG_K78M, "KEY  ", "STR  ", "", "", "c a s", "shift"},
        {&CONFIG_K78C, "KEY  ", "STR  ", "", "", "c a s", "shift"},
    };
    const KeyStringCase *k = nullptr;
    for (const auto &c : cases)
        if (c.cfg == GetParam()) k = &c;
    ASSERT_NE(k, nullptr);
    DEFAULT_SYMBOLS();

    // Key 5: a key-string key; its display text fills all 80 bytes with no zero.
    FKYCODE[4] = 0;
    KEYATRI[4] = 5;
    set_text(SYMBL[4], SYMBOL_SIZE, KEYSTRS);
    const UINT8 codes[] = {0x12, 0x1C, 0xF0, 0x1C, 0xF0, 0x12, 0};
    std::memcpy(KEYSTR[4], codes, sizeof codes);
    KEYSTR[4][KEYSTR_INUSE] = 1;
    std::memset(KREALSTR[4], 'x', REALSTR_SIZE);
    set_text(KREALSTR[5], REALSTR_SIZE, "yyy"); // next slot, not in use
    // Key 10: had a key string, then was made a null key; the slot stays in use.
    KEYSTR[9][0] = 0x16;
    KEYSTR[9][KEYSTR_INUSE] = 1;
    set_text(KREALSTR[9], REALSTR_SIZE, "1");
    FKYCODE[9] = 0;
    KEYATRI[9] = NULLKEY_ATRI;
    set_text(SYMBL[9], SYMBOL_SIZE, "NULL");
    // Key-lock positions: one with the key-string symbol, two with shift labels.
    set_text(LSYMBOL[2], SYMBOL_SIZE, KEYSTRS);
    LKEYATRI[0] = 0;
    LKEYATRI[2] = 3;
    LKEYATRI[3] = 7;
    LKEYATRI[4] = 2;

    std::vector<std::string> lines = print_listing();
    const int w = cell_width();
    EXPECT_EQ(key_cell(lines, 5, FIRST_WORD), k->first_word);
    EXPECT_EQ(key_cell(lines, 5, SECOND_WORD), k->second_word);
    EXPECT_EQ(key_cell(lines, 5, ATTRIBUTE), fit("5", w));
    EXPECT_EQ(key_cell(lines, 10, FIRST_WORD), fit("NULL", w));
    EXPECT_EQ(key_cell(lines, 10, ATTRIBUTE), fit("", w));
    EXPECT_EQ(lines[4], "4  0  5");
    EXPECT_EQ(lines[9], "9  0 81");

    const std::string zeros10 = " 0  0  0  0  0  0  0  0  0  0 ";
    const std::string expected[] = {
        "Key string 5 :" + std::string(79, 'x') + "\t12 1c f0 1c f0 12 " + zeros10 + "   0  5" + k->matrix_5,
        "Key string 10 :1\t16 " + zeros10 + " 0  0  0  0  0 " + "   0 81" + k->matrix_10,
    };
    size_t at = bottom_border_line() + 1;
    ASSERT_GT(lines.size(), at + 2);
    EXPECT_EQ(lines[at], expected[0]);
    EXPECT_EQ(lines[at + 1], expected[1]);
    EXPECT_EQ(lines[at + 2], "Key lock define");

    EXPECT_EQ(lock_cell(lines, 3, FIRST_WORD), k->first_word);
    EXPECT_EQ(lock_cell(lines, 3, ATTRIBUTE), fit("3", w));
    EXPECT_EQ(lock_cell(lines, 4, ATTRIBUTE), fit(k->cas, w));
    EXPECT_EQ(lock_cell(lines, 5, ATTRIBUTE), k->shift);
    EXPECT_EQ(lock_cell(lines, 1, ATTRIBUTE), fit("", w));
}

INSTANTIATE_TEST_SUITE_P(AllBuilds, ListingKeyStrings, ::testing::ValuesIn(kbtest::all_configs()), kbtest::ConfigName());

// ---- texts from a foreign code file ----

TEST_F(SimTest, SymbolsWithoutTerminatorStayInTheirArrays) {
    DEFAULT_SYMBOLS();
    std::memset(SYMBL[0], 'Q', SYMBOL_SIZE); // no zero byte at all
    set_text(SYMBL[1], SYMBOL_SIZE, "a b");  // what an over-read would find next
    std::memset(LSYMBOL[0], 'R', SYMBOL_SIZE);
    set_text(LSYMBOL[1], SYMBOL_SIZE, "c d");
    FKYCODE[2] = 0;
    KEYATRI[2] = 200; // a slot number no build has
    set_text(SYMBL[3], SYMBOL_SIZE, "Num Lock");
    set_text(SYMBL[4], SYMBOL_SIZE, "c a s");

    std::vector<std::string> lines = print_listing();
    EXPECT_EQ(key_cell(lines, 1, FIRST_WORD), "QQQQ");
    EXPECT_EQ(key_cell(lines, 1, SECOND_WORD), "    ");
    EXPECT_EQ(key_cell(lines, 2, SECOND_WORD), "b   ");
    EXPECT_EQ(key_cell(lines, 3, ATTRIBUTE), "200 ");
    EXPECT_EQ(key_cell(lines, 4, FIRST_WORD), "Num ");
    EXPECT_EQ(key_cell(lines, 4, SECOND_WORD), "Lock");
    EXPECT_EQ(key_cell(lines, 5, FIRST_WORD), "c   ");
    EXPECT_EQ(key_cell(lines, 5, SECOND_WORD), "a s ");
    EXPECT_EQ(lock_cell(lines, 1, FIRST_WORD), "RRRR");
    EXPECT_EQ(lock_cell(lines, 1, SECOND_WORD), "    ");
    EXPECT_EQ(lock_cell(lines, 2, SECOND_WORD), "d   ");
}

// ---- complete borders in every build ----

struct Geometry {
    int keys, cols, rows, width, grid_line, lock_line;
};

class ListingFrames : public SimConfigTest {};

TEST_P(ListingFrames, EveryBorderIsComplete) {
    static const Geometry geometry[] = {{128, 16, 8, 4, 81, 31}, {120, 20, 6, 4, 101, 31}, {78, 13, 6, 5, 79, 37}};
    const Geometry *g = nullptr;
    for (const auto &x : geometry)
        if (x.keys == NKEYS) g = &x;
    ASSERT_NE(g, nullptr);
    DEFAULT_SYMBOLS();
    std::vector<std::string> lines = print_listing();
    ASSERT_EQ(lines.size(), size_t(g->keys) + 1 + (5 * g->rows + 1) + 1 + 6);
    EXPECT_EQ(lines[header_line()], std::to_string(g->keys) + " keys define ");

    // Frame line: LEFT, then per cell WIDTH times LINE and a joint, RIGHT last.
    auto frame = [](char left, char line, char joint, char right, int cells, int width) {
        std::string s(1, left);
        for (int c = 0; c < cells; c++) s += std::string(size_t(width), line) + joint;
        s.back() = right;
        return s;
    };
    const std::string top = frame('\xDA', '\xC4', '\xC2', '\xBF', g->cols, g->width);
    const std::string bottom = frame('\xC0', '\xC4', '\xC1', '\xD9', g->cols, g->width);
    const std::string separator = frame('\xC3', '\xC4', '\xC5', '\xB4', g->cols, g->width);
    ASSERT_EQ(top.size(), size_t(g->grid_line));

    size_t t = header_line() + 1;
    EXPECT_EQ(lines[t], top);
    for (int r = 0; r < g->rows; r++) {
        for (int k = 1; k <= 4; k++) {
            const std::string &line = lines[t + size_t(r) * 5 + size_t(k)];
            EXPECT_EQ(line.size(), size_t(g->grid_line)) << "row " << r << " line " << k;
            for (int c = 0; c <= g->cols; c++) EXPECT_EQ(line[size_t(c * (g->width + 1))], '\xB3') << "row " << r << " wall " << c;
        }
        if (r < g->rows - 1) {
            EXPECT_EQ(lines[t + size_t(r) * 5 + 5], separator) << "after row " << r;
        }
    }
    EXPECT_EQ(lines[bottom_border_line()], bottom);

    const size_t lock = lines.size() - 6;
    EXPECT_EQ(lines[lock - 1], "Key lock define");
    EXPECT_EQ(lines[lock], frame('\xDA', '\xC4', '\xC2', '\xBF', 6, g->width));
    EXPECT_EQ(lines[lock].size(), size_t(g->lock_line));
    for (size_t k = 1; k <= 4; k++) EXPECT_EQ(lines[lock + k].size(), size_t(g->lock_line));
    EXPECT_EQ(lines[lock + 5], frame('\xC0', '\xC4', '\xC1', '\xD9', 6, g->width));
}

INSTANTIATE_TEST_SUITE_P(AllBuilds, ListingFrames, ::testing::ValuesIn(kbtest::all_configs()), kbtest::ConfigName());

// ---- the file ----

TEST_F(SimTest, RunningAgainReplacesTheFile) {
    DEFAULT_SYMBOLS();
    kbtest::write_file("aaa", std::string(50000, '\x01'));
    ASSERT_EQ(DO_PRINT(), 0);
    std::string first = kbtest::read_file("aaa");
    ASSERT_EQ(DO_PRINT(), 0);
    EXPECT_EQ(kbtest::read_file("aaa"), first);
    EXPECT_EQ(first.find('\x01'), std::string::npos);
    EXPECT_EQ(first.compare(0, 9, "0 76  0\r\n"), 0);
}

TEST_F(SimTest, ListingToAnotherName) {
    DEFAULT_SYMBOLS();
    ASSERT_EQ(DO_PRINT_TO("other.txt"), 0);
    ASSERT_EQ(DO_PRINT(), 0);
    EXPECT_EQ(kbtest::read_file("other.txt"), kbtest::read_file("aaa"));
}

TEST_F(SimTest, FileThatCannotBeCreatedWritesNothing) {
    DEFAULT_SYMBOLS();
    fs::create_directory("aaa");
    EXPECT_EQ(DO_PRINT(), -1);
    EXPECT_TRUE(fs::is_directory("aaa"));
    EXPECT_TRUE(fs::is_empty("aaa"));
    EXPECT_EQ(DO_PRINT_TO("missing/aaa"), -1);
    EXPECT_FALSE(fs::exists("missing"));
    size_t entries = 0;
    for (const auto &e : fs::directory_iterator(dir)) {
        (void)e;
        entries++;
    }
    EXPECT_EQ(entries, 1u); // only the directory "aaa"
}

std::set<std::string> entries(const std::string &dir) {
    std::set<std::string> names;
    for (auto &e : fs::directory_iterator(dir)) names.insert(e.path().filename().string());
    return names;
}

// A run that cannot write the whole listing leaves the old one as it was: the listing
// goes into a work file that replaces "aaa" only when complete. "aaa" read-only, no
// plain file, or every work name taken: not replaced either; nothing waits on a FIFO.
enum class ListObstacle { DiskFull, RealDiskFull, ReadOnly, Fifo, EveryWorkNameTaken };
struct ListCase {
    const char *name;
    ListObstacle obstacle;
};

class FailedListing : public SimTest, public ::testing::WithParamInterface<ListCase> {};

TEST_P(FailedListing, LeavesTheOldListing) {
    DEFAULT_SYMBOLS();
    std::optional<kbtest::SmallDisk> disk;
    std::string where = ".";
    if (GetParam().obstacle == ListObstacle::RealDiskFull) {
        disk.emplace("disk", 64 * 1024);
        if (!disk->mounted()) GTEST_SKIP() << disk->why();
        where = "disk";
    }
    const std::string target = where + "/aaa";
    std::set<std::string> left = {"aaa"};
    if (GetParam().obstacle == ListObstacle::Fifo) ASSERT_EQ(mkfifo(target.c_str(), 0644), 0);
    else kbtest::write_file(target, "old listing");
    SYMBL[0][0] = 'Q'; // the listing that fails to be written
    struct rlimit saved {};
    getrlimit(RLIMIT_FSIZE, &saved);
    switch (GetParam().obstacle) {
    case ListObstacle::DiskFull: {
        std::signal(SIGXFSZ, SIG_IGN);
        struct rlimit small = saved;
        small.rlim_cur = 2000; // inside the raw dump
        setrlimit(RLIMIT_FSIZE, &small);
        break;
    }
    case ListObstacle::RealDiskFull:
        ASSERT_GT(disk->fill("filler"), 0u);
        left.insert("filler");
        break;
    case ListObstacle::ReadOnly: chmod(target.c_str(), 0444); break; // as whoever runs the tests, root in CI
    case ListObstacle::Fifo: break;
    case ListObstacle::EveryWorkNameTaken:
        for (int n = 0; n < 100; n++) {
            char name[16];
            std::snprintf(name, sizeof name, "KBPROG%02d.$$$", n);
            fs::create_directory(name);
            left.insert(name);
        }
        break;
    }
    EXPECT_EQ(kbtest::in_child([&] { return DO_PRINT_TO(target.c_str()) == -1 ? 0 : 1; }), 0);
    setrlimit(RLIMIT_FSIZE, &saved);
    if (GetParam().obstacle == ListObstacle::Fifo) EXPECT_EQ(kbtest::kind_of(target), "fifo");
    else EXPECT_EQ(kbtest::read_file(target), "old listing");
    EXPECT_EQ(entries(where), left) << "a work file was left behind";
}

INSTANTIATE_TEST_SUITE_P(Obstacles, FailedListing,
                         ::testing::Values(ListCase{"DiskFull", ListObstacle::DiskFull},
                                           ListCase{"RealDiskFull", ListObstacle::RealDiskFull},
                                           ListCase{"ReadOnly", ListObstacle::ReadOnly},
                                           ListCase{"Fifo", ListObstacle::Fifo},
                                           ListCase{"EveryWorkNameTaken", ListObstacle::EveryWorkNameTaken}),
                         [](const ::testing::TestParamInfo<ListCase> &i) { return std::string(i.param.name); });

// "aaa" that is a link: the link is replaced by the listing, what it points to is not
// written.
TEST_F(SimTest, ListingOverALinkLeavesWhatItPointsTo) {
    DEFAULT_SYMBOLS();
    kbtest::write_file("victim.txt", "not a listing");
    ASSERT_EQ(symlink("victim.txt", "aaa"), 0);
    ASSERT_EQ(DO_PRINT(), 0);
    EXPECT_EQ(kbtest::read_file("victim.txt"), "not a listing");
    EXPECT_EQ(kbtest::kind_of("aaa"), "file");
    EXPECT_EQ(kbtest::read_file("aaa").compare(0, 9, "0 76  0\r\n"), 0);
}

// The listing never replaces the code file it lists, under whatever name: in the
// editor the current code file may be "aaa" itself.
TEST_F(SimTest, ListingNeverReplacesTheCodeFile) {
    DEFAULT_SYMBOLS();
    ASSERT_EQ(WRITE_KEY("aaa"), 0);
    const std::string code = kbtest::read_file("aaa");
    fs::create_directory("sub");
    ASSERT_EQ(link("aaa", "sub/hard.cod"), 0);
    ASSERT_EQ(symlink("../aaa", "sub/soft.cod"), 0);
    for (const char *name : {"aaa", "./aaa", "sub/../aaa", "sub/hard.cod", "sub/soft.cod"}) {
        SCOPED_TRACE(name);
        std::snprintf(FILENAME, sizeof FILENAME, "%s", name);
        EXPECT_EQ(DO_PRINT(), PRINT_OVER_CODEFILE);
        EXPECT_EQ(DO_PRINT_OF(name, "aaa"), PRINT_OVER_CODEFILE);
        EXPECT_EQ(kbtest::read_file("aaa"), code);
    }
    std::snprintf(FILENAME, sizeof FILENAME, "%s", "k128.cod"); // another file, or none
    ASSERT_EQ(DO_PRINT(), 0);
    EXPECT_EQ(kbtest::read_file("aaa").compare(0, 9, "0 76  0\r\n"), 0);
    EXPECT_EQ(kbtest::read_file("sub/hard.cod"), code); // the old "aaa" lives on under its other name
}

TEST_F(SimTest, FailedWriteIsReported) {
    struct stat st;
    if (stat("/dev/full", &st) != 0 || !S_ISCHR(st.st_mode)) GTEST_SKIP() << "no /dev/full";
    DEFAULT_SYMBOLS();
    for (int run = 0; run < 20; run++) EXPECT_EQ(DO_PRINT_TO("/dev/full"), -1);
    EXPECT_TRUE(fs::exists("/dev/full")); // a device is never removed
    EXPECT_EQ(DO_PRINT(), 0);             // every failed run closed its file
}

} // namespace
