// kbtool export, import and diff, run as a program from the build tree in a scratch
// directory: the round trip of saved files, the messages of refused inputs (with
// nothing written), the differences and the exit statuses.
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

#include <nlohmann/json.hpp>

#include <filesystem>
#include <set>

#include "capture/codetables.h"
#include "host/layouttext/layouttext.h"
#include "model/codefile.h"
#include "app/main.h"
#include "tools/listing.h"
#include "tests/host/layouts.h"
#include "tests/support/hostfiles.h"
#include "tests/support/simfixture.h"

namespace {

namespace fs = std::filesystem;
using namespace layouttext;
using kbtest::file_exists;
using kbtest::read_file;
using kbtest::write_file;

// What one run of kbtool left behind, for the tests to compare. The cases below expect 0 for
// success or equal layouts. For export and import, 1 is a file that cannot be read or written and
// 2 is refused content or arguments. For diff, 1 means differences were found, so an unreadable
// file gives 2 there.
struct Outcome {
    int status;
    std::string out, err;
};

// kbtool with ARGS: its exit status, standard output and error output.
Outcome kbtool(const std::string &args) {
    // The path is quoted, so blanks in it do no harm; ARGS is not, so the shell splits it into
    // words. The redirections stand after ARGS and the last one for a stream wins, so a ">" inside
    // ARGS would have no effect here.
    std::string cmd = std::string("'") + KBTOOL_PATH + "' " + args + " >kbtool.out 2>kbtool.err";
    // Initializers in braces are evaluated from left to right, so the command has ended before its
    // two output files are read. With a call in parentheses that order would not be certain.
    Outcome r{kbtest::run_command(cmd), read_file("kbtool.out"), read_file("kbtool.err")};
    // The captured output must be gone before a test calls files_here(), which would otherwise
    // list these two names beside the ones the program made.
    std::remove("kbtool.out");
    std::remove("kbtool.err");
    return r;
}

// The names in the current directory.
std::set<std::string> operator+(std::set<std::string> a, const std::set<std::string> &b) {
    // A is a copy, so the caller's set stays as it was. A name in both sets is kept once; the pipe
    // test needs this, as "out.txt" may stand on both sides there.
    a.insert(b.begin(), b.end());
    return a;
}

// A sorted set makes the comparison independent of the order in which the directory is read.
// Folders, pipes and links count by their own names, and "." and ".." are left out, so a stray
// work file of the program shows up as one name too many.
std::set<std::string> files_here() {
    std::set<std::string> names;
    for (const auto &e : fs::directory_iterator(".")) names.insert(e.path().filename().string());
    return names;
}

// ---- round trip through the program -----------------------------------------

class KbtoolRoundTrip : public kbtest::SimConfigTest {};

// Each round takes a random layout through code file, JSON and back. The JSON is exported twice,
// once to a file and once to the standard output, and both must hold the same bytes. The code file
// is then compared as a whole, so a field that export loses or import changes shows up.
TEST_P(KbtoolRoundTrip, SavedFilesComeBackByteForByte) {
    const std::string cfg = KBCFG->NAME;
    // The seed depends only on the build, so a failing round can be repeated. For 128 keys it is
    // 14 * 128 = 1792 plus VARIANT, which tells builds of the same key count apart. The generator
    // runs on from round to round, so each round draws new values.
    std::mt19937 rng(14u * unsigned(NKEYS) + unsigned(KBCFG->VARIANT));
    for (int round = 0; round < 4; round++) {
        ASSERT_TRUE(write_code_file(kbtest::random_layout(rng, KBCFG), "a.cod"));
        Outcome e = kbtool(cfg + " export a.cod a.json");
        ASSERT_EQ(e.status, 0) << e.err;
        Outcome s = kbtool(cfg + " export a.cod");
        ASSERT_EQ(s.status, 0) << s.err;
        EXPECT_EQ(s.out, read_file("a.json")) << "standard output and OUT.json differ";
        Outcome i = kbtool(cfg + " import a.json b.cod");
        ASSERT_EQ(i.status, 0) << i.err;
        ASSERT_EQ(read_file("b.cod"), read_file("a.cod")) << "round " << round;
        // The three names are the same in each round because later rounds write over the files of
        // earlier ones. Any further name would be something that export or import left behind.
        EXPECT_EQ(files_here(), (std::set<std::string>{"a.cod", "a.json", "b.cod"}));
    }
}

// The default layouts: the 120-key builds' arrows and "<──", the other builds' names.
TEST_P(KbtoolRoundTrip, DefaultSymbols) {
    const std::string cfg = KBCFG->NAME;
    ASSERT_EQ(kbtool(cfg + " defaults d.cod").status, 0);
    Outcome e = kbtool(cfg + " export d.cod");
    ASSERT_EQ(e.status, 0) << e.err;
    // Rows are chosen by key count, so one table serves the builds: a row with 120 is checked in
    // each build of 120 keys and passed over in the others.
    const struct {
        int keys;
        int key;
        const char *symbol;
    } expected[] = {
        {120, 47, "<──"}, {120, 58, "←"},    {120, 59, "↑"},   {120, 60, "→"},    {120, 79, "↓"},
        {120, 49, "8 ↑"}, {128, 1, "Esc"},   {128, 124, "Right"}, {78, 1, "`"}, {78, 78, "F12"},
    };
    for (const auto &x : expected) {
        if (x.keys != NKEYS) continue;
        // The record is looked for as raw text, which also fixes field order, spacing and
        // unescaped UTF-8. For key 1 of 128 it is {"key": 1, "symbol": "Esc", and the comma after
        // the number keeps key 1 from matching key 10 or key 124.
        std::string line = "{\"key\": " + std::to_string(x.key) + ", \"symbol\": \"" + x.symbol + "\",";
        EXPECT_NE(e.out.find(line), std::string::npos) << line;
    }
    // The text taken from the standard output is itself the input of the import, so the default
    // layout makes the whole round trip too and must give the bytes of d.cod again.
    write_file("d.json", e.out);
    ASSERT_EQ(kbtool(cfg + " import d.json r.cod").status, 0);
    EXPECT_EQ(read_file("r.cod"), read_file("d.cod"));
}

// Runs both tests above once for each configuration in all_configs(), with ConfigName supplying
// the last part of the test name.
INSTANTIATE_TEST_SUITE_P(Builds, KbtoolRoundTrip, ::testing::ValuesIn(kbtest::all_configs()), kbtest::ConfigName());

// ---- refused imports -----------------------------------------------------------

// The 128-key default layout with a key string on key 5, as JSON.
class Refused : public kbtest::SimTest {
protected:
    // Builds the shared starting point in memory: the default symbols are filled in first, then
    // from_model() takes them out as a layout, which is changed and saved as t.cod. A failed
    // ASSERT here keeps the test body from running, so tests may rely on t.cod, base and target.
    void SetUp() override {
        SimTest::SetUp();
        DEFAULT_SYMBOLS();
        Layout l = from_model();
        // Index 4 is key 5. Code 0 with the key's own number as attribute makes it a key string,
        // which export writes as kind "string". KEY5 below spells out the same record and must
        // change together with this line.
        l.keys[4] = {"STR", 0, 5};
        // The bytes 1C 12 32 are the decimal codes 28, 18, 50 in SLOT5 below, followed by the
        // in-use byte and the text. This is the one slot that the exported text lists, which is
        // why its faults are reported as "strings entry 1" until its slot number is known.
        l.slots[4] = {"\x1C\x12\x32", 1, "a S^b"};
        base = to_json(l);
        ASSERT_TRUE(write_code_file(l, "t.cod"));
        target = read_file("t.cod");
    }
    // The exported text and the bytes of t.cod. Tests make their faulty inputs from the first and
    // compare with the second to show that t.cod was left alone.
    std::string base, target;
};

// One faulty input and the message it must get, without the "kbtool: in.json: " in front and the
// line end behind. FROM and TO are std::string and not plain pointers because some cases carry a
// zero byte, at which a C string would end.
struct Bad {
    std::string from; // replaced once in the exported text; empty: TO is the whole text
    std::string to;
    const char *message;
};

// This and the next two constants repeat records exactly as export writes them, blanks included.
// They are search patterns: if the format of to_json() changes, RefusedImport stops at its check
// that the pattern is found. They must also stand before BAD, because objects in one source file
// are initialized in the order they are defined.
const std::string KEY5 = "{\"key\": 5, \"symbol\": \"STR\", \"code\": 0, \"attribute\": 5, \"kind\": \"string\", \"matrix\": 32}";
const std::string LOCK2 = "{\"position\": 2, \"symbol\": \"F2\", \"code\": 6, \"attribute\": 0, \"modifiers\": []}";
const std::string SLOT5 = "{\"slot\": 5, \"in_use\": 1, \"codes\": [28, 18, 50], \"text\": \"a S^b\"}";
// A valid beginning of a layout with its object still open, for cases that give the whole text
// themselves. The case adds the remaining fields and the closing brace.
const std::string TOP = "{\"format\": \"kbprog-layout\", \"version\": 1, \"build\": \"k128c\", ";

// N counts copies, not bytes: 13 times "ß" is 26 bytes of UTF-8 but 13 characters, and the symbol
// limit of 12 is reported in characters. An N of 0 gives an empty text.
std::string repeated(const std::string &s, int n) {
    std::string out;
    for (int i = 0; i < n; i++) out += s;
    return out;
}

// Each case expects exactly one message, so the table also fixes which check speaks first. Limits
// are tried from both sides where that matters: 16 nested lists pass the depth check and fail as
// "no JSON object", while 17 fail for their depth. In the case of 23 codes, the text has 15
// characters, 8 letters and 7 blanks, and each of the 4 capitals adds 2 codes for shift: 15 + 4 *
// 2 = 23, above the limit of 16.
const Bad BAD[] = {
    // the text
    {"", "", "line 1, column 1: syntax error while parsing value - unexpected end of input; expected '[', '{', or a literal"},
    {"\"code\": 5, \"attribute\": 4", "\"code\": 5 \"attribute\": 4",
     "line 7, column 52: syntax error while parsing object - unexpected string literal; expected '}'"},
    {"\n  ]\n}\n", "\n  ]\n", "line 146, column 1: syntax error while parsing object - unexpected end of input; expected '}'"},
    {"2, \"symbol\": \"F1\"", "2, \"symbol\": \"F\xE1\"",
     "line 7, column 29: syntax error while parsing value - invalid string: ill-formed UTF-8 byte; last read: '\"F\xE1\"'"},
    {"", "[]", "not a kbprog-layout file: the text is no JSON object"},
    {"\"format\": \"kbprog-layout\"", "\"format\": \"kbprog-layouts\"", "not a kbprog-layout file: field \"format\" is not \"kbprog-layout\""},
    {"\"version\": 1", "\"version\": 2", "version 2 is not read here (only 1)"},
    {"\"version\": 1", "\"version\": \"1\"", "version \"1\" is not an integer"},
    {"\"version\": 1,", "\"version\": 1, \"version\": 1,", "field \"version\" given twice"},
    {"\"version\": 1,", "\"version\": 1, \"comment\": \"store 7\",", "unknown field \"comment\""},
    {"\"build\": \"k128c\"", "\"build\": \"k120c\"", "build \"k120c\" does not match k128c"},
    {"  \"build\": \"k128c\",\n", "", "field \"build\" missing"},
    {"", TOP + "\"keys\": 5, \"key_lock\": [], \"strings\": []}", "keys is not a list"},
    {"", TOP + "\"keys\": []}", "key 1 missing"},
    {"", TOP + "\"key_lock\": [], \"strings\": []}", "field \"keys\" missing"},
    {"", TOP + "\"keys\": {\"x\": {\"a\": 1, \"a\": 2}}}", "field \"keys\": field \"a\" given twice"},
    {"", TOP + "\"keys\": [{\"a\": 1, \"a\": 2}], \"keys\": []}", "keys entry 1: field \"a\" given twice"},
    {"", "{\"format\":\"kbprog-layout\",\"version\":1,\"build\":\"k120c\",\"keys\":{\"x\":{\"a\":1,\"a\":2}},\"keys\":[]}",
     "field \"keys\": field \"a\" given twice"},
    {"", TOP + "\"keys\": {\"0\": {\"a\": 1, \"a\": 2}}, \"keys\": [{\"key\": 3}]}", "field \"keys\": field \"a\" given twice"},
    // a list given twice: the entry is named from the list that holds the field twice
    {"", TOP + "\"keys\": [{\"key\": 1, \"a\": 1, \"a\": 2}], \"keys\": [{\"key\": 7}]}", "key 1: field \"a\" given twice"},
    {"", TOP + "\"strings\": [{\"slot\": 3}, {\"slot\": 4, \"text\": \"a\", \"text\": \"b\"}], \"strings\": [{\"slot\": 9}, {\"slot\": 8}]}",
     "string 4: field \"text\" given twice"},
    {"", TOP + "\"key_lock\": [{\"symbol\": \"a\", \"symbol\": \"b\", \"position\": 2}], \"key_lock\": []}",
     "key-lock 2: field \"symbol\" given twice"},
    {"", "[{\"a\": 1, \"a\": 2}]", "field \"a\" given twice"},
    {"", repeated("[", 17) + repeated("]", 17), "values nested more than 16 deep"},
    {"", repeated("[", 16) + repeated("]", 16), "not a kbprog-layout file: the text is no JSON object"},
    // keys
    {KEY5, "5", "keys entry 5 is not an object"},
    {"    " + KEY5 + ",\n", "", "key 5 missing"},
    {"{\"key\": 6,", "{\"key\": 5,", "key 5 given twice"},
    {"{\"key\": 5,", "{\"key\": 0,", "keys entry 5: key 0 is out of range 1..128"},
    {"{\"key\": 5,", "{\"key\": 129,", "keys entry 5: key 129 is out of range 1..128"},
    {"{\"key\": 5,", "{\"key\": \"5\",", "keys entry 5: key \"5\" is not an integer"},
    {"{\"key\": 5, ", "{", "keys entry 5: field \"key\" missing"},
    {"\"code\": 5, \"attribute\": 4", "\"code\": 256, \"attribute\": 4", "key 2: code 256 is out of range 0..255"},
    {"\"code\": 5, \"attribute\": 4", "\"code\": -1, \"attribute\": 4", "key 2: code -1 is out of range 0..255"},
    {"\"code\": 5, \"attribute\": 4", "\"code\": 5.0, \"attribute\": 4", "key 2: code 5.0 is not an integer"},
    {"\"code\": 5, \"attribute\": 4", "\"code\": 18446744073709551616, \"attribute\": 4", "key 2: code 1.8446744073709552e+19 is not an integer"},
    {"\"code\": 5, \"attribute\": 4", "\"code\": 5, \"code\": 6, \"attribute\": 4", "key 2: field \"code\" given twice"},
    // numbers beyond a double, zero bytes anywhere, anything after the document
    {"\"code\": 5, \"attribute\": 4", "\"code\": 1e400, \"attribute\": 4", "line 7, column 44: number 1e400 is out of range"},
    {"\"code\": 5, \"attribute\": 4", "\"code\": 5, \"attribute\": -1E+999", "line 7, column 62: number -1E+999 is out of range"},
    {"\"code\": 5, \"attribute\": 4", "\"code\": 1e-400, \"attribute\": 4", "key 2: code 0.0 is not an integer"},
    {"\"code\": 5, \"attribute\": 4", "\"code\": 5" + std::string(1, '\0') + ", \"attribute\": 4",
     "line 7, column 41: a zero byte, which no layout text holds"},
    {"\n  ]\n}\n", "\n  ]\n}\n" + std::string(1, '\0') + "{\"more\": 1}", "line 147, column 1: a zero byte, which no layout text holds"},
    {"\n  ]\n}\n", "\n  ]\n}\n" + std::string(1, '\0'), "line 147, column 1: a zero byte, which no layout text holds"},
    {"\n  ]\n}\n", "\n  ]\n}\n{}",
     "line 147, column 1: syntax error while parsing value - unexpected '{'; expected end of input"},
    {"\n  ]\n}\n", "\n  ]\n}\nx",
     "line 147, column 1: syntax error while parsing value - invalid literal; last read: '\"a S^b\"}<U+000A>  ]<U+000A>}<U+000A>x'; "
     "expected end of input"},
    {"\"code\": 5, \"attribute\": 4", "\"attribute\": 4", "key 2: field \"code\" missing"},
    {"\"code\": 5, \"attribute\": 4", "\"code\": 5, \"attribute\": 300", "key 2: attribute 300 is out of range 0..255"},
    {"2, \"symbol\": \"F1\"", "2, \"symbol\": \"ABCDEFGHIJKLM\"", "key 2: symbol has 13 characters, at most 12"},
    {"2, \"symbol\": \"F1\"", "2, \"symbol\": \"" + repeated("ß", 13) + "\"", "key 2: symbol has 13 characters, at most 12"},
    {"2, \"symbol\": \"F1\"", "2, \"symbol\": \"5€\"", "key 2: symbol: \"€\" (U+20AC) is not in code page 437"},
    {"2, \"symbol\": \"F1\"", "2, \"symbol\": \"F\\u0000\"", "key 2: symbol: U+0000 (a zero character) is not allowed"},
    {"2, \"symbol\": \"F1\"", "2, \"symbol\": 1", "key 2: symbol 1 is not a text"},
    {"2, \"symbol\": \"F1\", ", "2, ", "key 2: field \"symbol\" missing"},
    {"\"matrix\": 8}", "\"matrix\": 8, \"colour\": \"red\"}", "key 2: unknown field \"colour\""},
    {"\"symbol\": \"F1\", \"code\": 5, \"attribute\": 4, \"kind\": \"code\"",
     "\"symbol\": \"F1\", \"code\": 5, \"attribute\": 4, \"kind\": \"null\"",
     "key 2: kind \"null\" does not match code 05 and attribute 04 (kind \"code\")"},
    {"\"modifiers\": [\"alt\"], \"matrix\": 8}", "\"modifiers\": [\"shift\"], \"matrix\": 8}",
     "key 2: modifiers [\"shift\"] do not match attribute 04 ([\"alt\"])"},
    {"\"modifiers\": [\"alt\"], \"matrix\": 8}", "\"modifiers\": [\"alt\", \"hyper\"], \"matrix\": 8}",
     "key 2: modifiers: unknown word \"hyper\""},
    {"\"modifiers\": [\"alt\"], \"matrix\": 8}", "\"modifiers\": \"alt\", \"matrix\": 8}",
     "key 2: modifiers \"alt\" is not a list of words"},
    {"\"modifiers\": [\"alt\"], \"matrix\": 8}", "\"modifiers\": [\"alt\"], \"matrix\": 9}",
     "key 2: matrix 9 does not match this build's matrix code 8"},
    {"\"kind\": \"string\", \"matrix\": 32}", "\"kind\": \"string\", \"modifiers\": [], \"matrix\": 32}",
     "key 5: modifiers given for a key of kind \"string\""},
    // key lock
    {"{\"position\": 2,", "{\"position\": 7,", "key_lock entry 2: position 7 is out of range 1..6"},
    {"{\"position\": 3,", "{\"position\": 2,", "key-lock 2 given twice"},
    {"    {\"position\": 3, \"symbol\": \"F3\", \"code\": 4, \"attribute\": 0, \"modifiers\": []},\n", "",
     "key-lock 3 missing"},
    {LOCK2, "{\"position\": 2, \"symbol\": \"F2\", \"code\": 6, \"attribute\": 256, \"modifiers\": []}",
     "key-lock 2: attribute 256 is out of range 0..255"},
    {LOCK2, "{\"position\": 2, \"symbol\": \"F2\", \"code\": 6, \"attribute\": 0, \"kind\": \"code\"}",
     "key-lock 2: unknown field \"kind\""},
    {LOCK2, "{\"position\": 2, \"symbol\": \"F2\", \"code\": 6, \"attribute\": 1, \"modifiers\": []}",
     "key-lock 2: modifiers [] do not match attribute 01 ([\"ctrl\"])"},
    // strings
    {"{\"slot\": 5,", "{\"slot\": 0,", "strings entry 1: slot 0 is out of range 1..128"},
    {"{\"slot\": 5,", "{\"slot\": 129,", "strings entry 1: slot 129 is out of range 1..128"},
    {SLOT5, SLOT5 + ", " + SLOT5, "string 5 given twice"},
    {"[28, 18, 50]", "[28, 0, 50]", "string 5: codes entry 2 is 0; a key string holds no 0"},
    {"[28, 18, 50]", "[28, 18, 256]", "string 5: code 256 (codes entry 3) is out of range 1..255"},
    {"[28, 18, 50]", "[28, \"x\"]", "string 5: code \"x\" (codes entry 2) is not an integer"},
    {"[28, 18, 50]", "[1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17]", "string 5: codes has 17 entries, at most 16"},
    {"[28, 18, 50]", "28", "string 5: codes 28 is not a list"},
    {", \"codes\": [28, 18, 50], \"text\": \"a S^b\"", "", "string 5: field \"codes\" missing"},
    // a key string by its text alone: typed on the US keyboard
    {"\"codes\": [28, 18, 50], \"text\": \"a S^b\"", "\"text\": \"café\"",
     "string 5: text \"café\": no key of the US keyboard types \"é\""},
    {"\"codes\": [28, 18, 50], \"text\": \"a S^b\"", "\"text\": \"a\\tb\"",
     "string 5: text \"a\\tb\": no key of the US keyboard types \"\\t\""},
    {"\"codes\": [28, 18, 50], \"text\": \"a S^b\"", "\"text\": \"\"", "string 5: text \"\": an empty text types no key"},
    {"\"codes\": [28, 18, 50], \"text\": \"a S^b\"", "\"text\": \"a B c D e F g H\"",
     "string 5: text \"a B c D e F g H\": typing it takes 23 codes, at most 16"},
    {"\"in_use\": 1, \"codes\": [28, 18, 50], \"text\": \"a S^b\"", "\"text\": \"ab\", \"in_use\": 256",
     "string 5: in_use 256 is out of range 0..255"},
    {"\"in_use\": 1", "\"in_use\": 256", "string 5: in_use 256 is out of range 0..255"},
    {"\"in_use\": 1, ", "", "string 5: field \"in_use\" missing"},
    {"\"text\": \"a S^b\"", "\"text\": \"" + std::string(80, 'x') + "\"", "string 5: text has 80 characters, at most 79"},
    {"\"text\": \"a S^b\"", "\"text\": \"a ½ ¾\"", "string 5: text: \"¾\" (U+00BE) is not in code page 437"},
    {"\"text\": \"a S^b\"", "\"text\": \"a S^b\", \"key\": 5", "string 5: unknown field \"key\""},
};

// Joins the ready-made files of Refused with a parameter from BAD. Refused itself stays without a
// parameter, so that plain TEST_F tests and the class Diff can use it as well.
class RefusedImport : public Refused, public ::testing::WithParamInterface<Bad> {};

// Makes the faulty text, imports it over the existing t.cod and then into a name that does not
// exist yet. The first run shows that an old file survives a refusal, the second that no new file
// is begun.
TEST_P(RefusedImport, OneMessageAndNothingWritten) {
    const Bad &bad = GetParam();
    std::string text = bad.to;
    // An empty FROM means that TO is the complete input. In the first case of the table TO is
    // empty as well, so there the import reads a file of 0 bytes.
    if (!bad.from.empty()) {
        text = base;
        size_t at = text.find(bad.from);
        ASSERT_NE(at, std::string::npos) << bad.from;
        // The pattern must occur exactly once. With a second match, the replacement might hit
        // another record than the one the message names, so a new case needs a pattern long enough
        // to be unique in the exported text.
        ASSERT_EQ(text.find(bad.from, at + 1), std::string::npos) << "more than once: " << bad.from;
        text.replace(at, bad.from.size(), bad.to);
    }
    write_file("in.json", text);
    Outcome r = kbtool("k128c import in.json t.cod");
    EXPECT_EQ(r.status, 2);
    // The whole error output is compared, so a second message or a missing line end fails too.
    EXPECT_EQ(r.err, std::string("kbtool: in.json: ") + bad.message + "\n");
    EXPECT_EQ(read_file("t.cod"), target);
    // Neither a work file beside t.cod nor any other trace may remain. The capture files are
    // already gone, as kbtool() removes them before it returns.
    EXPECT_EQ(files_here(), (std::set<std::string>{"in.json", "t.cod"}));
    Outcome fresh = kbtool("k128c import in.json new.cod");
    EXPECT_EQ(fresh.status, 2);
    EXPECT_FALSE(file_exists("new.cod"));
}

// No name generator is given, so the tests are numbered by their place in BAD, starting at 0. A
// case put in the middle shifts the numbers of those after it; the message in a failure is the
// surer guide to the row.
INSTANTIATE_TEST_SUITE_P(Cases, RefusedImport, ::testing::ValuesIn(BAD));

// The counterpart of the refusals: the same text without a change is imported and gives the bytes
// of t.cod. So what RefusedImport sees refused is refused for its one change and not for something
// in the common text.
TEST_F(Refused, TheUnchangedTextIsTaken) {
    write_file("in.json", base);
    Outcome r = kbtool("k128c import in.json t2.cod");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(read_file("t2.cod"), target);
}

// ---- files that cannot be read or written ----------------------------------------

TEST_F(Refused, FilesThatFail) {
    write_file("in.json", base);
    // Cut to 100 bytes, well below the 14554 of a k128c code file, so that the size alone refuses
    // it.
    write_file("short.cod", target.substr(0, 100));
    // Mode 0555 lets the folder be listed and entered but no file be made in it, which is what the
    // "ro/out.json" case needs.
    ASSERT_EQ(mkdir("ro", 0555), 0);
    // Names that are no plain file; and a read-only file, read-only for root too.
    ASSERT_EQ(mkfifo("fifo.json", 0644), 0);
    ASSERT_EQ(mkdir("dir.json", 0755), 0);
    write_file("ro.json", "old text");
    ASSERT_EQ(chmod("ro.json", 0444), 0);
    // Status 1 marks trouble with the file itself, status 2 a file that was read but holds the
    // wrong thing. The pipes have no process at their other end, so opening one in the ordinary
    // way would wait; the program has to find out what the name is first, or the test would hang.
    // "./t.cod" beside "t.cod" shows that the same file is recognized under another spelling.
    const struct {
        const char *args;
        int status;
        const char *err;
    } cases[] = {
        {"k128c export missing.cod", 1, "kbtool: cannot read missing.cod: no such file\n"},
        {"k128c export ro", 1, "kbtool: cannot read ro: a folder, not a file\n"},
        {"k128c export short.cod", 2, "kbtool: short.cod: not a k128c code file (100 bytes, not 14554)\n"},
        {"k120m export t.cod", 2, "kbtool: t.cod: not a k120m code file (14554 bytes, not 13650)\n"},
        {"k128c export t.cod nodir/out.json", 1, "kbtool: cannot write nodir/out.json: no such folder\n"},
        {"k128c export t.cod ro/out.json", 1, "kbtool: cannot write ro/out.json: permission denied\n"},
        {"k128c export t.cod >/dev/full", 1, "kbtool: cannot write the standard output: no space left on the disk\n"},
        {"k128c export t.cod ro.json", 1, "kbtool: cannot write ro.json: read-only\n"},
        {"k128c export t.cod fifo.json", 1, "kbtool: cannot write fifo.json: not a plain file\n"},
        {"k128c export t.cod t.cod", 1, "kbtool: the JSON text would replace the code file t.cod\n"},
        {"k128c export t.cod ./t.cod", 1, "kbtool: the JSON text would replace the code file t.cod\n"},
        {"k128c export fifo.json", 1, "kbtool: cannot read fifo.json: not a plain file\n"},
        {"k128c import missing.json t.cod", 1, "kbtool: cannot read missing.json: no such file\n"},
        {"k128c import fifo.json t.cod", 1, "kbtool: cannot read fifo.json: not a plain file\n"},
        {"k128c import dir.json t.cod", 1, "kbtool: cannot read dir.json: a folder, not a file\n"},
        {"k128c import in.json nodir/t.cod", 1, "kbtool: cannot write nodir/t.cod: no such folder\n"},
        {"k128c import in.json in.json", 1, "kbtool: the code file would replace the JSON text in.json\n"},
        {"k128c import in.json ./in.json", 1, "kbtool: the code file would replace the JSON text in.json\n"},
        {"k120c import in.json t.cod", 2, "kbtool: in.json: build \"k128c\" does not match k120c\n"},
    };
    for (const auto &c : cases) {
        // As root a mode does not keep a file from being written: those cases need a user.
        if (geteuid() == 0 && std::strstr(c.args, "ro/")) continue;
        std::string cmd = c.args;
        std::string out;
        // /dev/full fails each write with "no space left", so this case shows that an error on the
        // standard output reaches the exit status. The command is run directly because kbtool()
        // would send the output to its own file instead.
        if (cmd.find(">/dev/full") != std::string::npos) {
            // Its own redirection of the standard output, after kbtool()'s.
            int status = kbtest::run_command(std::string("'") + KBTOOL_PATH + "' " + c.args + " 2>kbtool.err");
            EXPECT_EQ(status, c.status) << c.args;
            EXPECT_EQ(read_file("kbtool.err"), c.err) << c.args;
            std::remove("kbtool.err");
            continue;
        }
        Outcome r = kbtool(c.args);
        EXPECT_EQ(r.status, c.status) << c.args;
        EXPECT_EQ(r.err, c.err) << c.args;
        EXPECT_EQ(r.out, "") << c.args;
    }
    // Looked at once after all the cases: the files that served as input or as a forbidden target
    // must still hold their first bytes, whichever case touched them.
    EXPECT_EQ(read_file("t.cod"), target);
    EXPECT_EQ(read_file("in.json"), base);
    EXPECT_EQ(read_file("ro.json"), "old text");
    struct stat st;
    // lstat() looks at the name itself and does not follow a link, so this holds only if the pipe
    // was neither replaced by a file nor by a link to something else.
    EXPECT_TRUE(lstat("fifo.json", &st) == 0 && S_ISFIFO(st.st_mode));
    EXPECT_EQ(files_here(),
              (std::set<std::string>{"in.json", "t.cod", "short.cod", "ro", "fifo.json", "dir.json", "ro.json"}));
    chmod("ro", 0755);
}

// A code file padded after the layout, as a serial line delivers it: taken or refused
// by the program's own reading rule, and a taken one is the layout without padding.
TEST_F(Refused, PaddedCodeFiles) {
    const std::string pad(1, char(CODEFILE_PAD));
    // The tails stand on both sides of the limit: CODEFILE_PAD_MAX pad bytes are taken and one
    // more is refused. A byte other than the pad refuses the file wherever it stands, alone as in
    // zero.cod or between pads as in padx.cod.
    const struct {
        const char *name;
        std::string tail;
        bool taken;
    } cases[] = {
        {"pad1.cod", pad, true},
        {"padmax.cod", repeated(pad, CODEFILE_PAD_MAX), true},
        {"padmore.cod", repeated(pad, CODEFILE_PAD_MAX + 1), false},
        {"zero.cod", std::string(1, '\0'), false},
        {"padx.cod", repeated(pad, 20) + "x" + repeated(pad, 20), false},
    };
    // The export of the file without padding is the yardstick: a padded file that is taken must
    // export to exactly this text.
    const Outcome plain = kbtool("k128c export t.cod");
    ASSERT_EQ(plain.status, 0) << plain.err;
    write_file("t.json", plain.out);
    for (const auto &c : cases) {
        write_file(c.name, target + c.tail);
        // The message gives the size of the whole file with its tail. For zero.cod that is 14554 +
        // 1 = 14555 bytes, for padx.cod 14554 + 20 + 1 + 20 = 14595.
        const std::string refused = std::string("kbtool: ") + c.name + ": not a k128c code file (" +
                                    std::to_string(target.size() + c.tail.size()) + " bytes, not 14554)\n";
        Outcome e = kbtool(std::string("k128c export ") + c.name);
        EXPECT_EQ(e.status, c.taken ? 0 : 2) << c.name;
        EXPECT_EQ(e.out, c.taken ? plain.out : "") << c.name;
        EXPECT_EQ(e.err, c.taken ? "" : refused) << c.name;
        // The padded file is compared with a code file and with a JSON text. A taken one must
        // equal both without a line of output; a refused one gives the same message as export did.
        for (const char *other : {"t.cod", "t.json"}) {
            Outcome d = kbtool(std::string("k128c diff ") + c.name + " " + other);
            EXPECT_EQ(d.status, c.taken ? 0 : 2) << c.name << " " << other;
            EXPECT_EQ(d.out, "") << c.name << " " << other;
            EXPECT_EQ(d.err, c.taken ? "" : refused) << c.name << " " << other;
        }
        std::remove(c.name);
    }
}

TEST_F(Refused, WrongArgumentsSayWhatTheSubcommandWants) {
    // None of the files named here exists. That the answer is the usage message with status 2, and
    // not "no such file", shows that the number of arguments is checked before a file is opened.
    const struct {
        const char *args, *err;
    } CASES[] = {
        {"k128c export", "kbtool: export wants FILE and perhaps OUT.json (kbtool CONFIG export --help)\n"},
        {"k128c export a b c", "kbtool: export wants FILE and perhaps OUT.json (kbtool CONFIG export --help)\n"},
        {"k128c import a.json", "kbtool: import wants IN.json and FILE (kbtool CONFIG import --help)\n"},
        {"k128c diff a", "kbtool: diff wants A and B (kbtool CONFIG diff --help)\n"},
        {"k128c diff a b c", "kbtool: diff wants A and B (kbtool CONFIG diff --help)\n"},
    };
    for (const auto &c : CASES) {
        Outcome r = kbtool(c.args);
        EXPECT_EQ(r.status, 2) << c.args;
        EXPECT_EQ(r.err, c.err) << c.args;
        EXPECT_EQ(r.out, "") << c.args;
    }
}

// ---- diff ---------------------------------------------------------------------

class Diff : public Refused {
protected:
    // Code file NAME of the layout of t.cod after CHANGE; its JSON text NAME.json too.
    void changed_file(const std::string &name, void (*change)(Layout &)) {
        // The layout is read from t.cod anew on each call, so changes do not add up from case to
        // case. CHANGE is a plain function pointer, which means that the lambdas passed to it
        // cannot capture anything.
        Layout l;
        std::string error;
        // A failed ASSERT leaves only this helper, not the test that called it. The caller then
        // goes on to its diff without the files it expected, so the first failure reported is the
        // one to read.
        ASSERT_EQ(read_code_file("t.cod", &l, &error), READ_OK) << error;
        change(l);
        ASSERT_TRUE(write_code_file(l, name));
        // The ending is added to the full name: "b.cod" gives "b.cod.json".
        write_file(name + ".json", to_json(l));
    }
};

TEST_F(Diff, EqualLayouts) {
    // The same text is saved under two names, one without the ending .json, because the side must
    // be recognized by its content. Equal sides give status 0 and no output at all.
    write_file("t.json", base);
    write_file("t-json-named.txt", base);
    for (const char *args : {"t.cod t.cod", "t.cod t.json", "t.json t.cod", "t.json t.json", "t-json-named.txt t.cod"}) {
        Outcome r = kbtool(std::string("k128c diff ") + args);
        EXPECT_EQ(r.status, 0) << args << ": " << r.err;
        EXPECT_EQ(r.out, "") << args;
        EXPECT_EQ(r.err, "") << args;
    }
}

TEST_F(Diff, OneFieldOfEachKind) {
    // Each row changes one field and gives the line expected in both directions. Indexes count
    // from 0 and messages from 1, so keys[16] is key 17 and slots[60] is string 61. Codes are
    // printed as two hex digits, while symbols and texts appear as UTF-8: the byte E1 is shown as
    // "ß" and 1B as "←".
    const struct {
        void (*change)(Layout &);
        const char *line, *back;
    } cases[] = {
        {[](Layout &x) { x.keys[16].symbol = "F1"; }, "key 17: symbol \"Esc\" -> \"F1\"\n", "key 17: symbol \"F1\" -> \"Esc\"\n"},
        {[](Layout &x) { x.keys[4].code = 0x0D; }, "key 5: code 00 -> 0D\n", "key 5: code 0D -> 00\n"},
        {[](Layout &x) { x.keys[2].attribute = 0; }, "key 3: attribute 04 -> 00\n", "key 3: attribute 00 -> 04\n"},
        {[](Layout &x) { x.lock[3].symbol = "\xE1"; }, "key-lock 4: symbol \"F4\" -> \"ß\"\n", "key-lock 4: symbol \"ß\" -> \"F4\"\n"},
        {[](Layout &x) { x.lock[0].code = 0x0C; }, "key-lock 1: code 05 -> 0C\n", "key-lock 1: code 0C -> 05\n"},
        {[](Layout &x) { x.lock[1].attribute = 4; }, "key-lock 2: attribute 00 -> 04\n", "key-lock 2: attribute 04 -> 00\n"},
        {[](Layout &x) { x.slots[4].codes = "\x1C"; }, "string 5: codes [1C 12 32] -> [1C]\n", "string 5: codes [1C] -> [1C 12 32]\n"},
        {[](Layout &x) { x.slots[4].in_use = 0; }, "string 5: in-use 01 -> 00\n", "string 5: in-use 00 -> 01\n"},
        {[](Layout &x) { x.slots[4].text = "a S^\x1B"; }, "string 5: text \"a S^b\" -> \"a S^←\"\n", "string 5: text \"a S^←\" -> \"a S^b\"\n"},
        {[](Layout &x) { x.slots[60].text = "only a text"; }, "string 61: text \"\" -> \"only a text\"\n",
         "string 61: text \"only a text\" -> \"\"\n"},
    };
    write_file("t.json", base);
    for (const auto &c : cases) {
        // Writes b.cod and b.cod.json over those of the row before, so both forms hold the same
        // single change.
        changed_file("b.cod", c.change);
        // code file against code file, JSON against code file, code file against JSON
        for (const char *args : {"t.cod b.cod", "t.json b.cod", "t.cod b.cod.json"}) {
            Outcome r = kbtool(std::string("k128c diff ") + args);
            EXPECT_EQ(r.status, 1) << args << ": " << r.err;
            EXPECT_EQ(r.out, c.line) << args;
        }
        // With the sides exchanged, old and new value must change places as well, so the left of
        // the arrow belongs to the first argument and the right to the second.
        Outcome back = kbtool("k128c diff b.cod.json t.cod");
        EXPECT_EQ(back.status, 1);
        EXPECT_EQ(back.out, c.back);
    }
}

TEST_F(Diff, EveryDifferenceInOrder) {
    // The changes are made in another order than they are reported. The output goes through keys,
    // key lock and strings by number, and within a record through symbol, code and attribute, or
    // codes, in-use byte and text. Key 5 gets no code line because its code was 0 before and stays
    // 0.
    changed_file("b.cod", [](Layout &x) {
        x.slots[4] = Slot();
        x.keys[4] = {"NULL", 0, NULLKEY_ATRI};
        x.lock[5].code = 0;
        x.keys[127].code = 0x5B;
    });
    Outcome r = kbtool("k128c diff t.cod b.cod.json");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "key 5: symbol \"STR\" -> \"NULL\"\n"
                     "key 5: attribute 05 -> 81\n"
                     "key 128: code 5A -> 5B\n"
                     "key-lock 6: code 0B -> 00\n"
                     "string 5: codes [1C 12 32] -> []\n"
                     "string 5: in-use 01 -> 00\n"
                     "string 5: text \"a S^b\" -> \"\"\n");
}

TEST_F(Diff, Errors) {
    write_file("bad.json", base.substr(0, 200));
    // These 12 bytes do not begin like a JSON text, so the file is judged as a code file and
    // refused for its size.
    write_file("other.bin", "not a layout");
    // One pipe has the ending .json and the other has none, so that both must be refused as what
    // they are, whatever the name suggests. Nothing writes into them, so a plain attempt to read
    // would wait without end.
    ASSERT_EQ(mkfifo("fifo.json", 0644), 0);
    ASSERT_EQ(mkfifo("fifo", 0644), 0);
    ASSERT_EQ(mkdir("dir.json", 0755), 0);
    const struct {
        const char *args, *err;
    } cases[] = {
        {"t.cod missing.cod", "kbtool: cannot read missing.cod: no such file\n"},
        {"missing.json t.cod", "kbtool: cannot read missing.json: no such file\n"},
        {"t.cod bad.json",
         "kbtool: bad.json: line 7, column 14: syntax error while parsing object - unexpected end of input; expected '}'\n"},
        {"other.bin t.cod", "kbtool: other.bin: not a k128c code file (12 bytes, not 14554)\n"},
        {"fifo.json t.cod", "kbtool: cannot read fifo.json: not a plain file\n"},
        {"t.cod fifo", "kbtool: cannot read fifo: not a plain file\n"},
        {"t.cod dir.json", "kbtool: cannot read dir.json: a folder, not a file\n"},
    };
    for (const auto &c : cases) {
        Outcome r = kbtool(std::string("k128c diff ") + c.args);
        EXPECT_EQ(r.status, 2) << c.args;
        EXPECT_EQ(r.err, c.err) << c.args;
        EXPECT_EQ(r.out, "") << c.args;
    }
}

// A side is a layout's text or a code file by what it holds, not by its name or size.
TEST_F(Diff, SidesAreToldByWhatTheyHold) {
    std::string padded = nlohmann::ordered_json::parse(base).dump(); // the text without its blanks ...
    // Guards the subtraction below: the sizes are unsigned, so a text longer than the code file
    // would give a huge count of blanks instead of a negative one.
    ASSERT_LT(padded.size(), target.size());
    // The blanks go in just before the last brace, where JSON allows them. The text still begins
    // with "{" and ends with "}", but has exactly the 14554 bytes of a k128c code file, so its
    // size no longer tells the two apart.
    padded.insert(padded.size() - 1, std::string(target.size() - padded.size(), ' ')); // ... as long as a code file
    ASSERT_EQ(padded.size(), target.size());
    write_file("sized.json", padded);
    write_file("code.json", target); // a code file of an odd name
    Layout brace;
    std::string error;
    ASSERT_EQ(read_code_file("t.cod", &brace, &error), READ_OK) << error;
    // Gives the first key of a code file the very character that opens a JSON object, so a lone
    // "{" in the data must not make the file pass for a JSON text.
    brace.keys[0].symbol = "{";
    ASSERT_TRUE(write_code_file(brace, "brace.cod"));
    write_file("brace.txt", to_json(brace));
    for (const char *args : {"sized.json t.cod", "t.cod sized.json", "code.json t.cod", "code.json sized.json",
                             "brace.cod brace.txt"}) {
        Outcome r = kbtool(std::string("k128c diff ") + args);
        EXPECT_EQ(r.status, 0) << args << ": " << r.err << r.out;
        EXPECT_EQ(r.out, "") << args;
    }
    // Makes sure that the changed symbol was really saved and read. Without this, the comparison
    // of brace.cod with brace.txt could succeed even if the change had been lost on both sides.
    Outcome r = kbtool("k128c diff brace.cod t.cod");
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_EQ(r.out, "key 1: symbol \"{\" -> \"Esc\"\n");
}

// ---- pipes --------------------------------------------------------------------

// "-" is the standard input or output wherever a layout, a listing or JSON is read or
// written, and so are /dev/stdin, /dev/stdout and /dev/fd/N; none of them is ever
// replaced, and nothing of such a name is made.
TEST_F(Refused, PipesAndStreams) {
    write_file("t.json", base);
    // The listing has to be taken here, before the calls below set up the defaults in memory again
    // and the layout it shows is gone.
    ASSERT_EQ(DO_PRINT_TO("t.lst"), 0); // the layout in memory is t.cod's: its listing
    Layout changed;
    std::string error;
    ASSERT_EQ(read_code_file("t.cod", &changed, &error), READ_OK) << error;
    // The one change that the diff cases look for: key 5 had code 0 as a key string, which gives
    // the line "key 5: code 00 -> 0D".
    changed.keys[4].code = 0x0D;
    ASSERT_TRUE(write_code_file(changed, "b.cod"));
    INIT_PROGRAM(&CONFIG_K128C);
    SET_RIGHTARROW();
    DEFAULT_SYMBOLS();
    ASSERT_EQ(WRITE_KEY("d.ref"), 0);
    // Both reference files are read into memory and then deleted, so that the check of the
    // directory after each case does not have to allow for them.
    const std::string defaults = read_file("d.ref"), listing = read_file("t.lst");
    std::remove("d.ref");
    std::remove("t.lst");
    const std::string diff_line = "key 5: code 00 -> 0D\n";
    // The lines are parsed by the shell, so they may hold redirections, extra descriptors and a
    // pipe. The case with status 2 sends a JSON text to export, which wants a code file.
    const struct {
        const char *line; // after "kbtool" for each kbtool in it
        int status;
        const char *file; // the file it leaves ("" the standard output, kept in out.txt)
        std::string bytes;
    } CASES[] = {
        {"k128c export t.cod -", 0, "", base},
        {"k128c export t.cod", 0, "", base},
        {"k128c export t.cod /dev/stdout", 0, "", base},
        {"k128c export t.cod /proc/self/fd/1", 0, "", base},
        {"k128c export t.cod /dev/fd/3 3>fd3.txt", 0, "fd3.txt", base},
        {"k128c export - <t.cod", 0, "", base},
        {"k128c export /dev/stdin <t.cod", 0, "", base},
        {"k128c export - < t.json", 2, "", ""},
        {"k128c export t.cod - | KBTOOL k128c import - p.cod", 0, "p.cod", target},
        {"k128c import - p.cod <t.json", 0, "p.cod", target},
        {"k128c import /dev/fd/4 p.cod 4<t.json", 0, "p.cod", target},
        {"k128c import t.json -", 0, "", target},
        {"k128c import t.json /dev/stdout", 0, "", target},
        {"k128c diff - t.cod <t.json", 0, "", ""},
        {"k128c diff - t.cod <t.cod", 0, "", ""},
        {"k128c diff t.cod - <b.cod", 1, "", diff_line},
        {"k128c diff t.json /dev/stdin <b.cod", 1, "", diff_line},
        {"k128c list t.cod -", 0, "", listing},
        {"k128c list - - <t.cod", 0, "", listing},
        {"k128c list t.cod /dev/fd/5 5>fd5.txt", 0, "fd5.txt", listing},
        {"k128c defaults -", 0, "", defaults},
        {"k128c defaults /dev/stdout", 0, "", defaults},
    };
    const std::string kbtool_path = std::string("'") + KBTOOL_PATH + "'";
    for (const auto &c : CASES) {
        SCOPED_TRACE(c.line);
        std::string line = c.line;
        // Puts the quoted path in place of each further KBTOOL, as in the second half of a pipe; 6
        // is the length of that word. The first kbtool of a line is added in the command below.
        for (size_t at; (at = line.find("KBTOOL")) != std::string::npos;) line.replace(at, 6, kbtool_path);
        // The redirections at the end belong to the last command of a pipe, and so does the exit
        // status. In the case of export piped into import, out.txt, err.txt and the status
        // therefore all come from the import.
        const int status = kbtest::run_command("cd . && " + kbtool_path + " " + line + " >out.txt 2>err.txt");
        EXPECT_EQ(status, c.status) << read_file("err.txt");
        if (c.status != 2) {
            // Compared inside EXPECT_TRUE so that a failure does not print whole code files, which
            // are binary, into the log.
            EXPECT_TRUE(read_file(*c.file ? c.file : "out.txt") == c.bytes) << "what it wrote";
        }
        // /dev/stdout must still be the link it was. A save that puts a finished work file in the
        // place of its target would have replaced it with a plain file, which root is able to do.
        EXPECT_EQ(kbtest::kind_of("/dev/stdout"), "link");
        // The file a case leaves is added to the five that are there each time. Where the output
        // went to the standard output the added name is "out.txt", which the set already has.
        EXPECT_EQ(files_here(), (std::set<std::string>{"t.cod", "t.json", "b.cod", "out.txt", "err.txt"}) +
                                    std::set<std::string>{*c.file ? c.file : "out.txt"});
        // Clears the outputs so that the next case cannot pass on the bytes of this one. Removing
        // a name that this case did not make merely fails, and that result is not looked at.
        for (const char *name : {"out.txt", "err.txt", "p.cod", "fd3.txt", "fd5.txt"}) std::remove(name);
    }
}

// ---- the text keeps what its file is ---------------------------------------------

// export over a text it replaces: a link stays a link to the same file, another
// user's private file stays hers, with its mode, and a file of two names is one file
// still; as root and as an ordinary user (the rules are the program's own save,
// tested in full in tests/model/).
TEST_F(Refused, ExportKeepsWhatTheTextIs) {
    const uid_t other = 4242;
    if (geteuid() != 0) GTEST_SKIP() << "files of another user need root to make";
    // The test process remains root in both passes; in the second one only kbtool runs as an
    // ordinary user.
    for (bool as_user : {false, true}) {
        SCOPED_TRACE(as_user ? "as an ordinary user" : "as root");
        fs::create_directory("store");
        // The mode is set in a step of its own because the one given at creation is cut by the
        // umask. The ordinary user has to be able to make files in this folder, where the target
        // of the link lies.
        chmod("store", 0777);
        const uid_t who = as_user ? kbtest::ORDINARY_USER : 0;
        write_file("store/a.json", "old");
        chown("store/a.json", who, who);
        ASSERT_EQ(symlink("store/a.json", "link.json"), 0);
        write_file("private.json", "old");
        chown("private.json", other, other);
        // In the pass as an ordinary user the file still belongs to somebody else, so it must be
        // writable for everyone or the export could not succeed. As root it can be private, with
        // mode 0600.
        chmod("private.json", as_user ? 0666 : 0600);
        write_file("two.json", "old");
        chown("two.json", who, who);
        // A hard link: both names stand for one file, so text written into that file shows under
        // either name.
        ASSERT_EQ(link("two.json", "names.json"), 0);
        chmod(".", 0777);
        // The user id here has to be the same user as kbtest::ORDINARY_USER, who was made the
        // owner of the files above. Clearing the groups takes away the rights that root's own
        // groups would still give.
        const std::string run = as_user ? "setpriv --reuid=65534 --regid=65534 --clear-groups " : "";
        for (const char *out : {"link.json", "private.json", "two.json"}) {
            const int status = kbtest::run_command(run + "'" + KBTOOL_PATH + "' k128c export t.cod " + out +
                                                   " >out.txt 2>err.txt");
            EXPECT_EQ(status, 0) << out << ": " << read_file("err.txt");
        }
        chmod(".", 0700);
        // The name must still be a link, and the next check reads the new text from the file it
        // points to. Had the export replaced the link, store/a.json would still hold "old".
        EXPECT_EQ(kbtest::kind_of("link.json"), "link");
        EXPECT_TRUE(read_file("store/a.json") == base);
        struct stat st;
        ASSERT_EQ(stat("private.json", &st), 0);
        EXPECT_EQ(st.st_uid, other);
        // The mask keeps the permission bits and drops the file type, which st_mode holds as well.
        EXPECT_EQ(st.st_mode & 07777, as_user ? 0666u : 0600u);
        EXPECT_TRUE(read_file("private.json") == base);
        // The export was told to write two.json, and the text is read under the other name. A new
        // file put in the place of two.json would have left "old" here.
        EXPECT_TRUE(read_file("names.json") == base);
        EXPECT_EQ(files_here(), (std::set<std::string>{"t.cod", "store", "link.json", "private.json", "two.json",
                                                       "names.json", "out.txt", "err.txt"}));
        // The folder of the link's target is looked at by itself, since files_here() does not look
        // into folders and would miss a work file made beside a.json.
        std::set<std::string> in_store;
        for (const auto &e : fs::directory_iterator("store")) in_store.insert(e.path().filename().string());
        EXPECT_EQ(in_store, std::set<std::string>{"a.json"}) << "a work file was left behind";
        // The second pass makes the same names again, and symlink() and link() fail if the name
        // exists. Removing link.json takes away the link itself; its target goes with the folder.
        for (const char *name : {"link.json", "private.json", "two.json", "names.json", "out.txt", "err.txt"}) std::remove(name);
        fs::remove_all("store");
    }
}

} // namespace
