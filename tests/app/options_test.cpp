// The option loop of MAIN, in-process: which arguments change which option, in which
// order, and what reaches the keyboard on the batch road.
#include <algorithm>
#include <string>
#include <vector>

#include "app/main.h"
#include "model/codefile.h"
#include "model/layout.h"
#include "platform/sim/progkbd.h"
#include "tests/link/wire.h"

using namespace kbtest;

namespace {

// ENTRY (MAIN or READ_OPTIONS) with the program's name and ARGS.
INT16 run(INT16 (*entry)(INT16, char **), std::vector<std::string> args) {
    // ARGS comes in by value because ENTRY takes writable char pointers: a.data() points into
    // strings this call owns, and they live until ENTRY has returned.
    std::vector<char *> argv;
    // Goes in before the pointers are collected; a later insertion could move the strings and
    // leave argv dangling.
    args.insert(args.begin(), "kbprog128c");
    for (auto &a : args) argv.push_back(a.data());
    // Ends the list as in a C argv, but is not counted: {"-repeat"} gives a count of 2 and three
    // pointers.
    argv.push_back(nullptr);
    return entry(INT16(args.size()), argv.data());
}
INT16 run_main(std::vector<std::string> args) { return run(MAIN, std::move(args)); }

struct Options {
    INT16 repeat, click, extkb, modekey, delay;
    std::string country;
    bool operator==(const Options &o) const {
        return repeat == o.repeat && click == o.click && extkb == o.extkb && modekey == o.modekey &&
               delay == o.delay && country == o.country;
    }
};
std::ostream &operator<<(std::ostream &os, const Options &o) {
    return os << "repeat " << o.repeat << " click " << o.click << " extkb " << o.extkb << " modekey " << o.modekey
              << " delay " << o.delay << " country " << o.country;
}
Options current() { return {REPEAT, CLICK, EXTKB, MODEKEY, KDELAY, KBTYPE_STR}; }
// CLICK and EXTKB begin at 1, which is why -noclick and -NOKB are expected to bring them to 0,
// while -repeat and -MODEKEY raise theirs to 1.
const Options INITIAL{0, 1, 1, 0, 1, "US"};

// NAME becomes part of the test's name, so it must be unique and hold just letters, digits and
// underscores. ARGS leaves out the program's name, which run() puts in front.
struct Case {
    const char *name;
    std::vector<std::string> args;
    Options expected;
};
void PrintTo(const Case &c, std::ostream *os) { *os << c.name; }

class OptionLoop : public SimTest, public ::testing::WithParamInterface<Case> {};

TEST_P(OptionLoop, SetsTheOptions) {
    const Case &c = GetParam();
    EXPECT_EQ(run(READ_OPTIONS, c.args), -1);
    EXPECT_EQ(current(), c.expected);
}

// Changes its own copy of O, so INITIAL stays as it is and a case spells out just the option it
// moves.
Options with(Options o, void (*change)(Options &)) {
    change(o);
    return o;
}

// An option is known in all small or all capital letters; mixed case is passed over. In a delay,
// blanks and a sign may lead, reading stops at the first character that is no digit ("7x" gives
// 7), an empty value gives 0, and the low 16 bits are kept: 65546 = 65536 + 10 gives 10. An
// unknown country leaves US.
INSTANTIATE_TEST_SUITE_P(
    App, OptionLoop,
    ::testing::Values(
        Case{"none", {}, INITIAL},
        Case{"repeat", {"-repeat"}, with(INITIAL, [](Options &o) { o.repeat = 1; })},
        Case{"REPEAT", {"-REPEAT"}, with(INITIAL, [](Options &o) { o.repeat = 1; })},
        Case{"Repeat_mixed_case_ignored", {"-Repeat"}, INITIAL},
        Case{"nokb_both_cases", {"-NOKB"}, with(INITIAL, [](Options &o) { o.extkb = 0; })},
        Case{"nokb_lower", {"-nokb"}, with(INITIAL, [](Options &o) { o.extkb = 0; })},
        Case{"Nokb_mixed_ignored", {"-NoKB"}, INITIAL},
        Case{"noclick", {"-noclick"}, with(INITIAL, [](Options &o) { o.click = 0; })},
        Case{"NOCLICK", {"-NOCLICK"}, with(INITIAL, [](Options &o) { o.click = 0; })},
        Case{"MODEKEY", {"-MODEKEY"}, with(INITIAL, [](Options &o) { o.modekey = 1; })},
        Case{"modekey", {"-modekey"}, with(INITIAL, [](Options &o) { o.modekey = 1; })},
        Case{"whole_argument_only", {"-repeatx", "-noclick2"}, INITIAL},
        Case{"delay_300", {"-delay=300"}, with(INITIAL, [](Options &o) { o.delay = 300; })},
        Case{"DELAY_upper", {"-DELAY=12"}, with(INITIAL, [](Options &o) { o.delay = 12; })},
        Case{"Delay_mixed_ignored", {"-Delay=12"}, INITIAL},
        Case{"delay_7x", {"-delay=7x"}, with(INITIAL, [](Options &o) { o.delay = 7; })},
        Case{"delay_empty", {"-delay="}, with(INITIAL, [](Options &o) { o.delay = 0; })},
        Case{"delay_minus_1", {"-delay=-1"}, with(INITIAL, [](Options &o) { o.delay = -1; })},
        Case{"delay_blanks_sign", {"-delay=  +42"}, with(INITIAL, [](Options &o) { o.delay = 42; })},
        Case{"delay_low_16_bits", {"-delay=65546"}, with(INITIAL, [](Options &o) { o.delay = 10; })},
        Case{"later_overrides", {"-delay=5", "-delay=6"}, with(INITIAL, [](Options &o) { o.delay = 6; })},
        Case{"germany", {"-extkb=germany"}, with(INITIAL, [](Options &o) { o.country = "GERMANY"; })},
        Case{"GERMANY", {"-EXTKB=GERMANY"}, with(INITIAL, [](Options &o) { o.country = "GERMANY"; })},
        Case{"uk2_selects_uk", {"-extkb=uk2"}, with(INITIAL, [](Options &o) { o.country = "UK"; })},
        Case{"unknown_country_stays_us", {"-extkb=mars"}, INITIAL},
        Case{"Extkb_mixed_ignored", {"-Extkb=uk"}, INITIAL},
        Case{"unknown_arguments_ignored", {"foo", "-x", "", "-"}, INITIAL},
        Case{"all", {"-repeat", "-noclick", "-NOKB", "-MODEKEY", "-delay=2", "-extkb=italy"},
             Options{1, 0, 0, 1, 2, "ITALY"}}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(ReadOptions, TheBatchArgumentEndsTheLoop) {
    // The result is the argv index of the batch argument: the program's name is 0, -repeat 1 and
    // -PROGRAM=x 2. An empty name after '=' still stops the loop, while the mixed spelling runs to
    // the end and gives -1.
    EXPECT_EQ(run(READ_OPTIONS, {"-repeat", "-PROGRAM=x", "-noclick"}), 2);
    EXPECT_EQ(run(READ_OPTIONS, {"-program="}), 1);
    EXPECT_EQ(run(READ_OPTIONS, {"-Program=x"}), -1);
}

// The usage forms end the loop as the batch argument does: before it they win, after
// it they are not read; anything near them is an unknown argument.
TEST(ReadOptions, TheUsageFormsEndTheLoop) {
    const struct {
        const char *form;
        INT16 result;
    } FORMS[] = {{"--help", OPTIONS_HELP},       {"--HELP", OPTIONS_HELP},      {"-?", OPTIONS_HELP},
                 {"/?", OPTIONS_HELP},           {"--version", OPTIONS_VERSION}, {"--VERSION", OPTIONS_VERSION}};
    for (const auto &f : FORMS) {
        SCOPED_TRACE(f.form);
        EXPECT_EQ(run(READ_OPTIONS, {f.form}), f.result);
        EXPECT_EQ(run(READ_OPTIONS, {"-repeat", f.form, "-PROGRAM=x"}), f.result);
        EXPECT_EQ(run(READ_OPTIONS, {"-PROGRAM=x", f.form}), 1);
    }
    EXPECT_EQ(run(READ_OPTIONS, {"--version", "--help"}), OPTIONS_VERSION);
    // The whole argument has to match one of the exact spellings, so even "--help=1" is stepped
    // over and the loop runs to its end, hence -1.
    for (const char *near : {"--Help", "-help", "help", "/h", "-h", "?", "--help=1", "--Version", "-version",
                             "-v", "-V", "--version=1"}) {
        SCOPED_TRACE(near);
        EXPECT_EQ(run(READ_OPTIONS, {near}), -1);
    }
}

using BatchRoad = KeyboardTest;

// The code file the editor edits: the first argument after the program's name that
// is not empty and has no leading '-'; the program's name itself never counts.
TEST(FileArgument, TheFirstArgumentWithoutADashNamesTheCodeFile) {
    // A leading '/' does not make an argument an option here, so an absolute path is taken as the
    // name.
    const struct {
        std::vector<std::string> args;
        const char *named; // nullptr: none
    } cases[] = {
        {{}, nullptr},
        {{"ed.cod"}, "ed.cod"},
        {{"-repeat", "ed.cod", "other.cod"}, "ed.cod"},
        {{"-Repeat", "-x", "", "-", "--version"}, nullptr},
        {{"/home/u/ed.cod"}, "/home/u/ed.cod"},
        {{"dir/k.cod", "-delay=3"}, "dir/k.cod"},
    };
    for (const auto &c : cases) {
        std::vector<std::string> args = c.args;
        args.insert(args.begin(), "kbprog128c");
        std::vector<char *> argv;
        for (auto &a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        const char *named = FILE_ARGUMENT(INT16(args.size()), argv.data());
        // EXPECT_STREQ takes two null pointers as equal, so the cases without a name need no check
        // of their own.
        EXPECT_STREQ(named, c.named) << ::testing::PrintToString(c.args);
    }
}

// A name FILENAME holds whole becomes FILENAME; a longer one is refused whole (never
// cut to another file's name), with the message, and FILENAME stays.
TEST_F(BatchRoad, ANameTooLongForFilenameIsRefused) {
    // The lengths lie on both sides of the limit: FILENAME also holds the closing zero, so sizeof
    // FILENAME - 1 is the longest that fits and sizeof FILENAME is already refused.
    for (size_t length : {size_t(1), sizeof FILENAME - 1, sizeof FILENAME, sizeof FILENAME + 1, size_t(300)}) {
        SCOPED_TRACE(length);
        // Puts the build's own name back each round; otherwise a name accepted earlier would still
        // stand in FILENAME when a refusal is checked against k128.cod.
        INIT_PROGRAM(&CONFIG_K128C);
        std::string name(length, 'n'), shown;
        capture_console(&shown);
        bool fits = length < sizeof FILENAME;
        EXPECT_EQ(USE_FILE_NAME(name.c_str()), fits ? 0 : -1);
        EXPECT_STREQ(FILENAME, fits ? name.c_str() : "k128.cod");
        shown.erase(std::remove(shown.begin(), shown.end(), '\n'), shown.end()); // (the text screen wraps)
        EXPECT_EQ(shown, fits ? "" : "File name " + name + " too long (at most 79 characters)");
    }
}


TEST_F(BatchRoad, ArgumentsAfterTheBatchOptionAreNotRead) {
    keyboard({});
    ASSERT_EQ(WRITE_KEY("a.cod"), 0);
    std::string shown;
    capture_console(&shown);
    EXPECT_EQ(run_main({"-repeat", "-PROGRAM=a.cod"}), EXIT_PROGRAM_OK);
    // 0x08 here against 0x0A in the next run: -repeat ahead of the batch argument clears bit 0x02,
    // and behind it the bit stays set.
    EXPECT_EQ(sim::progkbd_options(), 0x08);

    keyboard({});
    capture_console(&shown);
    EXPECT_EQ(run_main({"-PROGRAM=a.cod", "-repeat"}), EXIT_PROGRAM_OK);
    EXPECT_EQ(sim::progkbd_options(), 0x0A);
    EXPECT_EQ(REPEAT, 0);

    keyboard({});
    capture_console(&shown);
    EXPECT_EQ(run_main({"-program=a.cod", "-delay=9"}), EXIT_PROGRAM_OK);
    // The starting delay of 1 arrives, not the 9 given behind the batch argument.
    EXPECT_EQ(sim::progkbd_delay(), 0x01);
}

TEST_F(BatchRoad, OptionsReachTheKeyboard) {
    keyboard({});
    ASSERT_EQ(WRITE_KEY("a.cod"), 0);
    std::string shown;
    capture_console(&shown);
    EXPECT_EQ(run_main({"-repeat", "-noclick", "-NOKB", "-MODEKEY", "-delay=300", "-PROGRAM=a.cod"}), 0);
    EXPECT_NE(shown.find("Program OK      "), std::string::npos) << shown;
    // Against the 0x0A sent when no option is given, bits 0x08 and 0x02 are cleared and bits 0x10
    // and 0x01 are set.
    EXPECT_EQ(sim::progkbd_options(), 0x11);
    // The keyboard gets one byte of the delay: 300 is 0x012C, so 0x2C arrives.
    EXPECT_EQ(sim::progkbd_delay(), 0x2C);
}

// The 78-key build limits the delay only when the editor starts; the batch road
// sends the low byte of whatever was given.
TEST_F(BatchRoad, SeventyEightKeyBuildSendsTheBatchDelayUnchanged) {
    // SENT is the byte at the keyboard, KEPT what stays in KDELAY. 266 = 256 + 10 arrives as 10
    // while KDELAY still holds 266, so reading the option does not cut it.
    const struct {
        const char *arg;
        uint8_t sent;
        INT16 kept;
    } cases[] = {{"-delay=12", 12, 12}, {"-delay=266", 10, 266}};
    for (auto &c : cases) {
        SCOPED_TRACE(c.arg);
        keyboard({}, &CONFIG_K78C);
        // Written after the 78-key build is chosen, since a code file's length depends on the
        // build and MAIN refuses one of the wrong length.
        ASSERT_EQ(WRITE_KEY("k78.cod"), 0);
        std::string shown;
        capture_console(&shown);
        EXPECT_EQ(run_main({c.arg, "-PROGRAM=k78.cod"}), EXIT_PROGRAM_OK);
        EXPECT_EQ(sim::progkbd_delay(), c.sent);
        EXPECT_EQ(KDELAY, c.kept);
    }
}

struct Missing {
    const char *name;
    const char *arg;
    const char *message;
};
void PrintTo(const Missing &c, std::ostream *os) { *os << c.name; }

class MissingFile : public KeyboardTest, public ::testing::WithParamInterface<Missing> {};

TEST_P(MissingFile, SaysSoAndSendsNothing) {
    const Missing &c = GetParam();
    keyboard({});
    std::string shown;
    capture_console(&shown);
    EXPECT_EQ(run_main({c.arg, "-repeat"}), EXIT_NO_FILE);
    EXPECT_EQ(shown, c.message);
    // The file is looked for before the first byte goes out, so a wrong name leaves the keyboard
    // untouched.
    EXPECT_EQ(received_text(), "");
}

// The message repeats the name just as it stands after '=', so an empty one leaves two blanks
// between "File" and "not".
INSTANTIATE_TEST_SUITE_P(
    App, MissingFile,
    ::testing::Values(Missing{"named", "-PROGRAM=nofile.cod", "File nofile.cod not found in program procedure\n"},
                      Missing{"empty_name", "-PROGRAM=", "File  not found in program procedure\n"},
                      Missing{"lower_case", "-program=x", "File x not found in program procedure\n"}),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
