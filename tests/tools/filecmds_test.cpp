// The file commands: open, save, save as, the listing and the save question, with
// their messages, the name buffer's memory and the failures that must not lose work.
#include <sys/stat.h>

#include <functional>
#include <string>
#include <vector>

#include "editor/menus.h"
#include "model/codefile.h"
#include "model/layout.h"
#include "capture/codetables.h"
#include "platform/sim/console.h"
#include "platform/sim/dos.h"
#include "platform/sim/machine.h"
#include "tests/support/editortest.h"
#include "tools/filecmds.h"
#include "tools/listing.h"

namespace {

using namespace kbtest;

// Pixel rows of the two status lines: 106 - 18 = 88 for the upper one and 106 - 10 = 96 for the
// lower. They are handed to read_line as its y, after the x.
constexpr int UPPER = 106 - 18, LOWER = 106 - 10;
// Compared with the whole upper line, so the odd spacing around the comma and the question mark is
// part of what the tests pin down.
const std::string QUESTION = "You have make some change , Do you want to Save ? Y/n";

// Runs a file command on a drawn editor screen, with the parameter naming the display. A command
// shows its message and takes it away again before it returns, so a test arms watch_message first,
// then calls the command, then looks at lower_seen or upper_seen. What must be gone afterwards is
// checked with lines_blank.
class FileCmds : public EditorTest, public ::testing::WithParamInterface<const char *> {
protected:
    // The base set-up comes first, as editor_screen then draws on the machine and in the scratch
    // directory that it prepares.
    void SetUp() override {
        EditorTest::SetUp();
        editor_screen(&CONFIG_K128C, GetParam());
    }
    // What the lower and the upper status line show half way through the next
    // one-second message.
    void watch_message() {
        // Preset so that a test expecting a message fails with readable text when the scheduled
        // look at the screen never took place.
        lower_seen = upper_seen = "(no message)";
        // The 500 ms count in machine time from this call, not from the start of the message, so
        // arm it right before the command. One call gives one look: a test that expects a second
        // message has to call it again.
        sim::schedule(sim::now() + 500 * sim::MS, [this] {
            lower_seen = read_line(0, LOWER);
            upper_seen = read_line(0, UPPER);
        });
    }
    // Reads 80 characters of both lines, so leftovers far to the right of a short message or
    // prompt are noticed too.
    static bool lines_blank() { return read_line(0, LOWER, 80).empty() && read_line(0, UPPER, 80).empty(); }
    std::string lower_seen, upper_seen;
};

// A code file NAME whose key number 1 is called SYMBOL, the layout in memory as it was.
void write_layout_file(const std::string &name, const char *symbol) {
    // The whole array is kept, not just the text up to its zero, so that the layout in memory is
    // byte for byte the same after the file is written. Tests rely on this: a symbol found in
    // SYMBL[0] later must have come from reading the file.
    char old[SYMBOL_SIZE];
    memcpy(old, SYMBL[0], SYMBOL_SIZE);
    snprintf(SYMBL[0], SYMBOL_SIZE, "%s", symbol);
    ASSERT_EQ(WRITE_KEY(name.c_str()), 0);
    memcpy(SYMBL[0], old, SYMBOL_SIZE);
}

// Gives the bytes that saving the present layout should produce. It goes through a file name of
// its own and removes it, so later file_exists checks are not disturbed. As it returns a value it
// has to use EXPECT_EQ: the ASSERT macros work in void functions only.
std::string code_file_of_layout() {
    EXPECT_EQ(WRITE_KEY("layout.ref"), 0);
    std::string bytes = read_file("layout.ref");
    std::remove("layout.ref");
    return bytes;
}

// ---- save -------------------------------------------------------------------------------

TEST_P(FileCmds, SaveWritesTheLayoutToFilenameAndClearsHasEdit) {
    HAS_EDIT = 1;
    SYMBL[5][0] = 'Q';
    // Taken after the symbol was changed, so the expected bytes contain the edit. Taken earlier,
    // they would describe the layout before it.
    std::string want = code_file_of_layout();
    watch_message();
    EXPECT_EQ(DO_SAVE(), 0);
    EXPECT_EQ(lower_seen, "Save key code at k128.cod");
    EXPECT_TRUE(read_file("k128.cod") == want);
    EXPECT_EQ(HAS_EDIT, 0);
    EXPECT_TRUE(lines_blank());
}

TEST_P(FileCmds, AFailedSaveSaysSoWritesNothingAndKeepsHasEdit) {
    HAS_EDIT = 1;
    snprintf(FILENAME, sizeof FILENAME, "%s", "nodir/k128.cod");
    watch_message();
    EXPECT_EQ(DO_SAVE(), -1);
    EXPECT_EQ(lower_seen, "Save key code at nodir/k128.cod failed !");
    EXPECT_EQ(HAS_EDIT, 1);
    // The save must not make the missing directory in order to succeed.
    EXPECT_FALSE(file_exists("nodir"));
    EXPECT_STREQ(FILENAME, "nodir/k128.cod");
    EXPECT_TRUE(lines_blank());
}

TEST_P(FileCmds, AFailedSaveLeavesTheOldFileAsItWas) {
    // The pass that occupies the work names has to be the last one: its directories stay in place
    // after the loop body, and write_layout_file at the top of a following pass would have to
    // write among them.
    for (bool read_only : {true, false}) {
        SCOPED_TRACE(read_only ? "read-only (as whoever runs the tests, root in CI)" : "no work file can be made");
        write_layout_file("k128.cod", "OLD");
        std::string before = read_file("k128.cod");
        if (read_only) chmod("k128.cod", 0444);
        // With read_only set the condition fails at once and no directory is made. Otherwise
        // directories KBPROG00.$$$ to KBPROG99.$$$ take all 100 two-digit names, so a save finds
        // none for its work file.
        for (int n = 0; n < 100 && !read_only; n++) { // every work name taken
            char name[16];
            snprintf(name, sizeof name, "KBPROG%02d.$$$", n);
            mkdir(name, 0755);
        }
        HAS_EDIT = 1;
        watch_message();
        EXPECT_EQ(DO_SAVE(), -1);
        EXPECT_EQ(lower_seen, "Save key code at k128.cod failed !");
        EXPECT_TRUE(read_file("k128.cod") == before);
        EXPECT_EQ(HAS_EDIT, 1);
        // Makes the file writable again and removes it, so the next pass can write its own "OLD"
        // file under the same name.
        chmod("k128.cod", 0644);
        std::remove("k128.cod");
    }
}

TEST_P(FileCmds, SaveAsOntoAReadOnlyFileIsRefused) {
    write_layout_file("ro.cod", "OLD");
    std::string before = read_file("ro.cod");
    chmod("ro.cod", 0444); // as whoever runs the tests, root in CI
    HAS_EDIT = 1;
    KeyFeed feed;
    feed.text("ro.cod").keys({K_ENTER});
    watch_message();
    DO_SAVEAS();
    EXPECT_EQ(lower_seen, "Save key code at ro.cod failed !");
    EXPECT_TRUE(read_file("ro.cod") == before);
    EXPECT_STREQ(FILENAME, "k128.cod");
    EXPECT_EQ(HAS_EDIT, 1);
}

// ---- save as ------------------------------------------------------------------------------

TEST_P(FileCmds, SaveAsWritesTheNewNameAndMakesItCurrent) {
    HAS_EDIT = 1;
    std::string want = code_file_of_layout();
    KeyFeed feed;
    // The probe is queued in front of the typed name, so it sees the prompt while the field is
    // still empty.
    feed.probe([&] { EXPECT_EQ(read_line(0, LOWER), "File name ="); }).text("new.cod").keys({K_ENTER});
    DO_SAVEAS();
    // Shows that the command really took the keys and ran the probe. Without this check an
    // expectation inside a probe that never ran would go unnoticed.
    EXPECT_TRUE(feed.used_up());
    EXPECT_TRUE(read_file("new.cod") == want);
    // Saving under a new name must not also write the file that was current until then.
    EXPECT_FALSE(file_exists("k128.cod"));
    EXPECT_STREQ(FILENAME, "new.cod");
    EXPECT_EQ(HAS_EDIT, 0);
    EXPECT_TRUE(lines_blank());
}

TEST_P(FileCmds, SaveAsCancelledWithEscChangesNothing) {
    HAS_EDIT = 1;
    KeyFeed feed;
    // A complete name is typed before Esc, so the test shows that cancelling discards a usable
    // name, not just an empty field.
    feed.text("new.cod").keys({K_ESC});
    DO_SAVEAS();
    EXPECT_FALSE(file_exists("new.cod"));
    EXPECT_STREQ(FILENAME, "k128.cod");
    EXPECT_EQ(HAS_EDIT, 1);
    EXPECT_TRUE(lines_blank());
}

TEST_P(FileCmds, AFailedSaveAsKeepsTheOldNameAndHasEdit) {
    HAS_EDIT = 1;
    KeyFeed feed;
    feed.text("nodir/a.cod").keys({K_ENTER});
    watch_message();
    DO_SAVEAS();
    EXPECT_EQ(lower_seen, "Save key code at nodir/a.cod failed !");
    EXPECT_FALSE(file_exists("nodir"));
    EXPECT_STREQ(FILENAME, "k128.cod");
    EXPECT_EQ(HAS_EDIT, 1);
    EXPECT_TRUE(lines_blank());
}

TEST_P(FileCmds, SaveAsWithTheEmptyNameFailsAndKeepsTheOldName) {
    HAS_EDIT = 1;
    KeyFeed feed;
    feed.keys({K_ENTER}); // nothing typed yet in any name field: the empty name
    watch_message();
    DO_SAVEAS();
    // The two blanks belong to the expected text: the empty name stands between them.
    EXPECT_EQ(lower_seen, "Save key code at  failed !");
    EXPECT_STREQ(FILENAME, "k128.cod");
    EXPECT_EQ(HAS_EDIT, 1);
}

// ---- open -------------------------------------------------------------------------------

TEST_P(FileCmds, OpenReadsTheFileRedrawsTheGridAndMakesItCurrent) {
    write_layout_file("other.cod", "ZZ");
    KeyFeed feed;
    feed.text("other.cod").keys({K_ENTER});
    DO_OPEN();
    EXPECT_STREQ(SYMBL[0], "ZZ");
    EXPECT_STREQ(FILENAME, "other.cod");
    EXPECT_EQ(HAS_EDIT, 0);
    EXPECT_TRUE(lines_blank());
    // the cell of key number 1 shows the new symbol, and the cursor's saved cell is it
    EXPECT_EQ(read_line(X1 + 2 + 6, Y1 + 14, 2), "ZZ");
    // Copies the cell as the open drew it. Moving right makes the editor put back the cell it had
    // saved under the cursor. Had the open left the old saved cell in place, the old symbol would
    // return here and the comparison would fail.
    Area want = cell(0, 0);
    feed.keys({K_RIGHT, K_ESC});
    SELECT_WHICH();
    Area got = cell(0, 0);
    // An Area holds rows of XOFF + 1 values, hence the index y * (XOFF + 1) + x. The loop covers
    // rows 0 to YOFF but leaves out the last column, x = XOFF.
    for (int y = 0; y <= YOFF; y++)
        for (int x = 0; x < XOFF; x++) ASSERT_EQ(got.values[size_t(y * (XOFF + 1) + x)], want.values[size_t(y * (XOFF + 1) + x)]);
}

// A read that fails: before anything of the layout changed (the file's bytes are
// read once first) the layout is as it was; after, on the second pass, the layout is
// in part the file's, so it becomes no file's and changed, and a save does not put
// it over any file unasked.
TEST_P(FileCmds, AnOpenWhoseReadFailsLeavesTheLayoutOrMakesItNoFilesAndChanged) {
    write_layout_file("other.cod", "ZZ");
    const std::string other = read_file("other.cod");
    // A successful read is measured first, so the cases can name a failing call by its place in
    // the read. This also loads the "ZZ" layout, which is why the defaults are set again
    // afterwards.
    const long before_read = sim::dos_file_calls();
    ASSERT_EQ(READ_KEY("other.cod"), 0);
    const long read_calls = sim::dos_file_calls() - before_read; // the last of them is the close
    INIT_LAYOUT();
    DEFAULT_SYMBOLS();
    const struct {
        const char *name;
        long failing;     // the call of the read that fails
        const char *message;
        bool torn;
    } cases[] = {
        {"the first seek", 2, "File name other.cod cannot be read !", false},
        {"a read of the first pass", 6, "File name other.cod cannot be read !", false},
        {"a read of the second pass", read_calls - 2, "File name other.cod read in part only !", true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        std::snprintf(FILENAME, sizeof FILENAME, "k128.cod");
        HAS_EDIT = 0;
        const std::string layout = layout_bytes();
        KeyFeed feed;
        feed.text("other.cod").keys({K_ENTER});
        watch_message();
        // The simulator wants the number of the call since its start, so the place within the read
        // is added to the calls made so far. It must be set just before DO_OPEN: any file call in
        // between would shift the failure to another step. Setting 0 afterwards switches it off
        // for the calls that follow.
        sim::dos_fail_call(sim::dos_file_calls() + c.failing);
        DO_OPEN();
        sim::dos_fail_call(0);
        EXPECT_EQ(lower_seen, c.message);
        EXPECT_TRUE(lines_blank());
        if (!c.torn) {
            EXPECT_TRUE(layout_bytes() == layout) << "the layout changed";
            EXPECT_STREQ(FILENAME, "k128.cod");
            EXPECT_EQ(HAS_EDIT, 0);
            continue;
        }
        EXPECT_STREQ(SYMBL[0], "ZZ") << "the grid shows what is in memory";
        EXPECT_EQ(read_line(X1 + 2 + 6, Y1 + 14, 2), "ZZ");
        EXPECT_STREQ(FILENAME, "");
        EXPECT_EQ(HAS_EDIT, 1);
        // The first look was used up by the message of the open, so the save needs its own.
        watch_message();
        EXPECT_EQ(DO_SAVE(), -1);
        EXPECT_EQ(lower_seen, "Save key code at  failed !");
        EXPECT_EQ(HAS_EDIT, 1);
        EXPECT_TRUE(read_file("other.cod") == other);
        EXPECT_FALSE(file_exists("k128.cod"));
        // The torn read left parts of the file in memory. The defaults are restored so that a case
        // added after this one would start from a whole layout.
        INIT_LAYOUT();
        DEFAULT_SYMBOLS();
    }
}

TEST_P(FileCmds, OpenOfAMissingNameSaysSoAndChangesNothing) {
    HAS_EDIT = 0;
    std::string before = code_file_of_layout();
    KeyFeed feed;
    feed.text("zz.cod").keys({K_ENTER});
    watch_message();
    DO_OPEN();
    EXPECT_EQ(lower_seen, "File name zz.cod Not found !");
    EXPECT_TRUE(code_file_of_layout() == before);
    EXPECT_STREQ(FILENAME, "k128.cod");
    EXPECT_TRUE(lines_blank());
}

TEST_P(FileCmds, TheNameBufferKeepsTheLastNameBetweenInputs) {
    // before any input the name is empty
    KeyFeed feed;
    feed.keys({K_ENTER});
    watch_message();
    DO_OPEN();
    EXPECT_EQ(lower_seen, "File name  Not found !");
    // a name typed in save as is what Enter alone gives open
    feed.text("kept.cod").keys({K_ENTER});
    DO_SAVEAS();
    ASSERT_TRUE(file_exists("kept.cod"));
    write_layout_file("kept.cod", "KEPT");
    snprintf(FILENAME, sizeof FILENAME, "%s", "k128.cod");
    feed.keys({K_ENTER});
    DO_OPEN();
    EXPECT_STREQ(SYMBL[0], "KEPT");
    EXPECT_STREQ(FILENAME, "kept.cod");
    // the field shows nothing of it when it starts
    feed.probe([&] { EXPECT_EQ(read_line(0, LOWER), "File name ="); }).keys({K_ESC});
    DO_OPEN();
}

TEST_P(FileCmds, OpenAfterEditsAsksTheSaveQuestionFirst) {
    write_layout_file("other.cod", "ZZ");
    struct Case {
        const char *name;
        std::vector<uint16_t> answers;
        bool saved;
        int asked;
    } cases[] = {
        {"y_saves", {ch('y')}, true, 1},
        {"n_goes_on", {ch('N')}, false, 1},
        {"other_keys_ask_again", {ch('a'), K_ENTER, K_ESC, ch('n')}, false, 4},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Removed in each pass, so that the file's existence afterwards tells whether this pass
        // saved it.
        std::remove("k128.cod");
        snprintf(FILENAME, sizeof FILENAME, "%s", "k128.cod");
        HAS_EDIT = 1;
        int asked = 0;
        KeyFeed feed;
        // One probe goes before each answer, so asked counts the answers that were given while the
        // question stood on the screen. The keys a, Enter, Esc and n must give 4: the three wrong
        // ones neither end the question nor remove it.
        for (uint16_t a : c.answers) {
            feed.probe([&] {
                    if (read_line(0, UPPER) == QUESTION) asked++;
                })
                .keys({a});
        }
        feed.probe([&] {
                EXPECT_EQ(read_line(0, UPPER), ""); // the question is gone while the name is typed
                EXPECT_EQ(read_line(0, LOWER), "File name =");
            })
            .text("other.cod")
            .keys({K_ENTER});
        DO_OPEN();
        EXPECT_TRUE(feed.used_up());
        EXPECT_EQ(asked, c.asked);
        EXPECT_EQ(file_exists("k128.cod"), c.saved);
        EXPECT_STREQ(FILENAME, "other.cod");
        EXPECT_EQ(HAS_EDIT, 0); // the layout is the file's now
        EXPECT_STREQ(SYMBL[0], "ZZ");
    }
}

TEST_P(FileCmds, OpenWithoutEditsAsksNoQuestion) {
    HAS_EDIT = 0;
    KeyFeed feed;
    feed.probe([&] { EXPECT_EQ(read_line(0, UPPER), ""); }).keys({K_ESC});
    DO_OPEN();
    EXPECT_TRUE(feed.used_up());
}

TEST_P(FileCmds, OpenAfterEditsCancelledKeepsHasEdit) {
    HAS_EDIT = 1;
    KeyFeed feed;
    feed.keys({ch('n'), K_ESC});
    DO_OPEN();
    EXPECT_EQ(HAS_EDIT, 1);
    // HAS_EDIT is still 1 after the cancelled open, so the question comes again and needs its own
    // n. This time the open fails on a missing file instead.
    feed.keys({ch('n')}).text("missing.cod").keys({K_ENTER});
    DO_OPEN();
    EXPECT_EQ(HAS_EDIT, 1);
}

// ---- the save question -------------------------------------------------------------------

TEST_P(FileCmds, QuitWithoutChangesAsksNothing) {
    HAS_EDIT = 0;
    KeyFeed feed; // no key given: a question would end the test
    DO_QUITSAVE();
    EXPECT_TRUE(read_line(0, UPPER).empty());
    EXPECT_FALSE(file_exists("k128.cod"));
}

TEST_P(FileCmds, QuitQuestionTakesOnlyYOrN) {
    struct Case {
        std::vector<uint16_t> answers;
        bool saved;
        // In the last case Enter and x ring once each. Up, 0x4800, arrives as a zero byte and then
        // 0x48, and rings twice, which makes 4. The question is still counted once per key, so
        // asked is 4 there as well, with the final Y.
        int bells; // an extended key is two answers, as DOS reads it
    } cases[] = {{{ch('Y')}, true, 0}, {{ch('y')}, true, 0}, {{ch('n')}, false, 0}, {{ch('N')}, false, 0},
                 {{K_ENTER, ch('x'), 0x4800 /* Up */, ch('Y')}, true, 4}};
    for (const Case &c : cases) {
        std::remove("k128.cod");
        HAS_EDIT = 1;
        int asked = 0;
        KeyFeed feed;
        for (uint16_t a : c.answers)
            feed.probe([&] {
                    if (read_line(0, UPPER) == QUESTION) asked++;
                })
                .keys({a});
        // The bell counter runs on through the cases, so only the difference over one call is
        // compared.
        int bells_before = sim::text_bells();
        DO_QUITSAVE();
        EXPECT_TRUE(feed.used_up());
        EXPECT_EQ(sim::text_bells() - bells_before, c.bells);
        EXPECT_EQ(asked, int(c.answers.size()));
        EXPECT_EQ(file_exists("k128.cod"), c.saved);
        EXPECT_EQ(HAS_EDIT, c.saved ? 0 : 1);
    }
}

TEST_P(FileCmds, QuitQuestionAsksAgainAfterAFailedSave) {
    HAS_EDIT = 1;
    // The directory does not exist, so both y answers lead to a failed save and the question
    // returns. Only n gets out, which makes three questions and leaves HAS_EDIT set.
    snprintf(FILENAME, sizeof FILENAME, "%s", "nodir/k128.cod");
    int asked = 0;
    KeyFeed feed;
    for (uint16_t a : {ch('y'), ch('y'), ch('n')})
        feed.probe([&] {
                if (read_line(0, UPPER) == QUESTION) asked++;
            })
            .keys({a});
    DO_QUITSAVE();
    EXPECT_TRUE(feed.used_up());
    EXPECT_EQ(asked, 3);
    EXPECT_EQ(HAS_EDIT, 1);
}

// ---- the File menu -------------------------------------------------------------------------

TEST_P(FileCmds, PrintWritesTheListingAndClosesTheMenu) {
    // The expected listing is written by the same code under another name, so this test is about
    // the menu command; the content of a listing is not checked here.
    ASSERT_EQ(DO_PRINT_TO("ref.txt"), 0);
    DRAW_FILE();
    // Puts the menu state as it is while the File menu is open. DO_FILE is called directly,
    // without the key handling that would have set it, and must bring INFILEBLOCK back to 0.
    INFILEBLOCK = 1;
    LASTITEM = 4;
    DO_FILE(4);
    EXPECT_EQ(read_file(LISTING_FILE), read_file("ref.txt"));
    EXPECT_EQ(INFILEBLOCK, 0);
    // Checks 57 rows of 160 pixels, 9120 in all, where the menu was drawn: closing it must leave
    // nothing behind.
    for (int y = 13; y <= 69; y++)
        for (int x = 24; x < 184; x++) ASSERT_EQ(pixel(x, y), 0) << x << "," << y;
    EXPECT_TRUE(lines_blank());
}

TEST_P(FileCmds, AFailedPrintSaysSo) {
    mkdir(LISTING_FILE, 0755); // "aaa" cannot be created as a file
    DRAW_FILE();
    INFILEBLOCK = 1;
    watch_message();
    DO_FILE(4);
    EXPECT_EQ(lower_seen, "Print to aaa failed !");
    EXPECT_EQ(INFILEBLOCK, 0);
    EXPECT_TRUE(lines_blank());
}

TEST_P(FileCmds, PrintRefusesToReplaceTheCodeFile) {
    write_layout_file("aaa", "CODE");
    const std::string code = read_file("aaa");
    snprintf(FILENAME, sizeof FILENAME, "%s", "aaa"); // the code file is "aaa" itself
    DRAW_FILE();
    INFILEBLOCK = 1;
    watch_message();
    DO_FILE(4);
    EXPECT_EQ(lower_seen, "Print to aaa refused , it is the code file !");
    EXPECT_TRUE(read_file("aaa") == code);
    EXPECT_EQ(INFILEBLOCK, 0);
    EXPECT_TRUE(lines_blank());
}

TEST_P(FileCmds, FileItemsRunTheirCommands) {
    // The order of the items matters. Save comes first and clears HAS_EDIT, so the open after it
    // asks no save question and the fed keys need only hold the file name.
    HAS_EDIT = 1;
    DRAW_FILE();
    INFILEBLOCK = 1;
    DO_FILE(2);
    EXPECT_TRUE(file_exists("k128.cod"));
    EXPECT_EQ(HAS_EDIT, 0);
    EXPECT_EQ(INFILEBLOCK, 0);

    write_layout_file("other.cod", "ZZ");
    KeyFeed feed;
    feed.text("other.cod").keys({K_ENTER});
    DRAW_FILE();
    INFILEBLOCK = 1;
    DO_FILE(1);
    EXPECT_STREQ(FILENAME, "other.cod");
    EXPECT_EQ(INFILEBLOCK, 0);

    feed.text("third.cod").keys({K_ENTER});
    DRAW_FILE();
    INFILEBLOCK = 1;
    DO_FILE(3);
    EXPECT_TRUE(file_exists("third.cod"));
    EXPECT_STREQ(FILENAME, "third.cod");
    EXPECT_EQ(INFILEBLOCK, 0);
    EXPECT_TRUE(lines_blank());
}

// Each test above runs once per display name. The string goes unchanged to editor_screen, so a
// name added here must be one that it knows.
INSTANTIATE_TEST_SUITE_P(Displays, FileCmds, ::testing::Values("vga", "hercules"));

// ---- what stays on the status lines --------------------------------------------------------

// With the cursor on a key-string key the lower status line shows "Key String = " and
// the string's text, up to 79 characters. The file-name prompt and the ends of the
// file commands leave nothing of it: not beside "File name =", not after the command.
TEST_P(FileCmds, NothingOfAKeyStringsTextStaysOnTheStatusLines) {
    // Whole copies of the nine-letter "Page Down" are added until there are 72 characters, then
    // cut to 66. With the 13 characters of "Key String = " that fills the line to its limit of 79,
    // the longest text that could be left behind.
    std::string text;
    while (text.size() < 66) text += "Page Down";
    text.resize(66);
    // Code 0 with attribute 1 makes key 1 a key-string key that uses slot 1. Slots count from 1,
    // so its data are in KEYSTR[0] and KREALSTR[0].
    FKYCODE[0] = 0;
    KEYATRI[0] = 1;
    KEYSTR[0][KEYSTR_INUSE] = 1;
    snprintf(KREALSTR[0], REALSTR_SIZE, "%s", text.c_str());
    const struct {
        const char *name;
        int edited;
        char answer;        // to the save question, 0 none
        bool prompt;        // asks for a file name
        // The lambdas capture nothing, so they convert to plain function pointers, and their
        // bodies drop whatever the command returns.
        void (*run)();
    } cases[] = {
        {"alt_o", 0, 0, true, [] { DO_OPEN(); }},
        {"alt_o_edited_saved", 1, 'y', true, [] { DO_OPEN(); }},
        {"alt_o_edited_not_saved", 1, 'n', true, [] { DO_OPEN(); }},
        {"open_item", 0, 0, true, [] { DO_FILE(1); }},
        {"save_as_item", 0, 0, true, [] { DO_FILE(3); }},
        {"alt_s", 1, 0, false, [] { DO_SAVE(); }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Puts the string's text back on the lower line for each case. The assertion after it
        // matters: if the text were not there, finding blank lines later would prove nothing.
        MARK_CURRENT();
        ASSERT_EQ(read_line(0, LOWER, 80), "Key String = " + text);
        HAS_EDIT = c.edited;
        std::string prompt = "(not asked)";
        KeyFeed feed;
        if (c.answer) feed.keys({ch(c.answer)});
        // Esc ends the prompt, so no case opens or saves another file and the key string is still
        // in the layout for the next one.
        if (c.prompt) feed.probe([&] { prompt = read_line(0, LOWER, 80); }).keys({K_ESC});
        c.run();
        EXPECT_TRUE(feed.used_up());
        if (c.prompt) {
            EXPECT_EQ(prompt, "File name =");
        }
        EXPECT_TRUE(lines_blank()) << "lower: " << read_line(0, LOWER, 80);
    }
}

} // namespace
