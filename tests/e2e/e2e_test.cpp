// Scripted sessions of the editor: each runs a built deliverable headless with an
// input script from tests/e2e/sessions/ in a scratch directory, and checks what the
// run leaves: its exit status, its output, the files it wrote and the snapshots it
// took, compared with reference images in tests/golden/ (e2e-SESSION-SNAP.png;
// rewrite them with KB_REGOLDEN=1 and look at them before committing).
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>

#include "capture/codetables.h"
#include "model/codefile.h"
#include "model/layout.h"
#include "platform/sim/snapshot.h"
#include "tests/e2e/session.h"
#include "tests/support/golden.h"
#include "tests/support/simfixture.h"

namespace fs = std::filesystem;
using namespace kbtest;

namespace {

const std::string BIN = KB_BINARY_DIR;
const std::string SESSIONS = std::string(KB_SOURCE_DIR) + "/tests/e2e/sessions/";

// Runs deliverable PROG with session SCRIPT of tests/e2e/sessions on DISPLAY.
Outcome run_session(const std::string &prog, const std::string &script, const std::string &display = "vga",
                    const std::string &args = "") {
    return run_deliverable(prog, SESSIONS + script + ".script", display, "", args);
}

bool has_snap(const std::string &name) { return file_exists("snaps/" + name + ".png"); }

::testing::AssertionResult same_screen(const std::string &a, const std::string &b) {
    sim::Screen x = snap(a), y = snap(b);
    if (x.width == y.width && x.height == y.height && x.rgb == y.rgb) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "snapshots " << a << " and " << b << " differ";
}

::testing::AssertionResult golden(const std::string &session, const std::string &name) {
    return matches_golden("e2e-" + session + "-" + name, snap(name));
}

// The files the run left in the directory, besides its own output and snapshots.
std::set<std::string> files_left() {
    std::set<std::string> out;
    for (auto &e : fs::directory_iterator("."))
        if (e.path().filename() != "out.txt" && e.path().filename() != "err.txt" && e.path().filename() != "snaps")
            out.insert(e.path().filename().string());
    return out;
}

// A code file of the 128-key build whose key number 1 is called SYMBOL.
void code_file(const std::string &name, const char *symbol) {
    fresh_machine(&CONFIG_K128C);
    DEFAULT_SYMBOLS();
    snprintf(SYMBL[0], SYMBOL_SIZE, "%s", symbol);
    ASSERT_EQ(WRITE_KEY(name.c_str()), 0);
}

// What kbtool writes for the default layout.
std::string default_code_file() {
    EXPECT_EQ(std::system((BIN + "/kbtool k128c defaults ref.cod > /dev/null").c_str()), 0);
    std::string bytes = read_file("ref.cod");
    fs::remove("ref.cod");
    return bytes;
}

class Session : public SimTest {};

// ---- start -----------------------------------------------------------------------------

TEST_F(Session, StartWithoutACodeFileShowsTheDefaultGrid) {
    Outcome r = run_session("kbprog128c", "start");
    EXPECT_EQ(r.status, 0);
    EXPECT_TRUE(golden("start", "start"));
    EXPECT_TRUE(golden("start", "grid")); // ALT-X on the start screen did not end the program
    EXPECT_EQ(files_left(), std::set<std::string>{});
}

TEST_F(Session, StartWithACodeFileShowsItsLayout) {
    code_file("k128.cod", "From file");
    std::string before = read_file("k128.cod");
    Outcome r = run_session("kbprog128c", "start");
    EXPECT_EQ(r.status, 0);
    EXPECT_TRUE(golden("start-file", "grid"));
    EXPECT_TRUE(read_file("k128.cod") == before);
}

TEST_F(Session, WithoutAGraphicsAdapterBothMessagesAndStatus3) {
    Outcome r = run_session("kbprog128c", "start", "none");
    EXPECT_EQ(r.status, 3); // the editor did not run
    std::string out;
    for (char c : r.out)
        if (c != '\n' && c != '\r') out += c; // the console mirror breaks lines at column 80
    EXPECT_EQ(out.find("Graphics error : "), 0u) << r.out;
    EXPECT_NE(out.find("This program NOW only running under CGA ,EGA or VGA "), std::string::npos) << r.out;
    EXPECT_FALSE(has_snap("start"));
}

TEST_F(Session, EscAndEnterDoNotEndTheProgram) {
    Outcome r = run_session("kbprog128c", "esc-enter");
    EXPECT_EQ(r.status, 0);
    EXPECT_TRUE(golden("esc-enter", "after")); // the cursor on key number 2
}

// ---- menus and cursor ------------------------------------------------------------------

TEST_F(Session, MenusOpenMoveExchangeAndClose) {
    Outcome r = run_session("kbprog128c", "menus");
    EXPECT_EQ(r.status, 0);
    for (const char *s : {"file-1", "file-3", "file-5", "edit-1", "edit-7"}) EXPECT_TRUE(golden("menus", s)) << s;
    EXPECT_TRUE(same_screen("file-1-up", "file-1"));          // no wrap at the top
    EXPECT_TRUE(same_screen("file-5-left-right", "file-5"));  // Left and Right do nothing
    EXPECT_TRUE(same_screen("file-1-again", "file-1"));       // ALT-F closes the Edit menu
    EXPECT_TRUE(matches_golden("e2e-start-grid", snap("closed")));  // Esc: the grid as at start
    EXPECT_TRUE(matches_golden("e2e-start-grid", snap("saved")));   // ALT-S closed the menu first
    EXPECT_TRUE(read_file("k128.cod") == default_code_file());
}

TEST_F(Session, MenusOnHerculesHighlightByInverting) {
    Outcome r = run_session("kbprog128c", "menus", "hercules");
    EXPECT_EQ(r.status, 0);
    for (const char *s : {"file-3", "edit-7"}) EXPECT_TRUE(matches_golden(std::string("e2e-menus-hercules-") + s, snap(s))) << s;
    EXPECT_TRUE(matches_golden("e2e-grid-kbprog128c-hercules", snap("closed")));
    EXPECT_TRUE(same_screen("file-5-left-right", "file-5"));
    EXPECT_TRUE(same_screen("saved", "closed"));
}

TEST_F(Session, GridCursorHomeEndArrowsAndEdges) {
    Outcome r = run_session("kbprog128c", "cursor");
    EXPECT_EQ(r.status, 0);
    for (const char *s : {"end", "row-2-col-3", "row-0-col-3", "last-row"}) EXPECT_TRUE(golden("cursor", s)) << s;
    EXPECT_TRUE(matches_golden("e2e-start-grid", snap("key-1")));
    EXPECT_TRUE(matches_golden("e2e-start-grid", snap("home")));
    EXPECT_TRUE(matches_golden("e2e-start-grid", snap("row-0-col-0")));
    EXPECT_TRUE(same_screen("end-again", "end"));
    EXPECT_TRUE(same_screen("last-row-end", "end"));
}

// ---- file commands ---------------------------------------------------------------------

TEST_F(Session, OpenAnExistingFileThenAMissingName) {
    code_file("other.cod", "OTHER");
    std::string other = read_file("other.cod");
    Outcome r = run_session("kbprog128c", "open");
    EXPECT_EQ(r.status, 0);
    for (const char *s : {"prompt", "typed", "opened"}) EXPECT_TRUE(golden("open", s)) << s;
    EXPECT_TRUE(same_screen("after-missing", "opened")); // the layout stayed
    EXPECT_TRUE(same_screen("after-save-as", "opened"));
    // Enter alone in save as took the name typed last, the missing one
    EXPECT_EQ(files_left(), (std::set<std::string>{"missing.cod", "other.cod"}));
    EXPECT_TRUE(read_file("missing.cod") == other);
}

TEST_F(Session, SaveAsWithANewNameAndWithEsc) {
    Outcome r = run_session("kbprog128c", "saveas");
    EXPECT_EQ(r.status, 0);
    EXPECT_TRUE(golden("saveas", "typed"));
    EXPECT_TRUE(matches_golden("e2e-start-grid", snap("after-esc")));
    // ALT-S wrote the new name too: nothing went to k128.cod or to the name given up
    EXPECT_EQ(files_left(), std::set<std::string>{"new.cod"});
    EXPECT_TRUE(read_file("new.cod") == default_code_file());
}

TEST_F(Session, PrintWritesWhatKbtoolListsForTheSameLayout) {
    Outcome r = run_session("kbprog128c", "print");
    EXPECT_EQ(r.status, 0);
    EXPECT_TRUE(golden("print", "print-item"));
    EXPECT_TRUE(matches_golden("e2e-start-grid", snap("printed")));
    ASSERT_TRUE(file_exists("aaa"));
    ASSERT_EQ(std::system((BIN + "/kbtool k128c list k128.cod ref.aaa > /dev/null").c_str()), 0);
    EXPECT_TRUE(read_file("aaa") == read_file("ref.aaa"));
    EXPECT_FALSE(read_file("aaa").empty());
}

TEST_F(Session, FileItem5EndsTheProgramWithoutQuestion) {
    Outcome r = run_session("kbprog128c", "quit-item");
    EXPECT_EQ(r.status, 0);
    EXPECT_FALSE(has_snap("not-reached"));
    EXPECT_EQ(files_left(), std::set<std::string>{});
}

// ---- after an edit ---------------------------------------------------------------------

// Key number 5 as the sessions' edit leaves it, read from FILE.
bool key5_is_null(const std::string &file) {
    fresh_machine(&CONFIG_K128C);
    if (READ_KEY(file.c_str()) != 0) return false;
    return FKYCODE[4] == 0 && KEYATRI[4] == NULLKEY_ATRI && std::string(SYMBL[4]) == "NULL";
}

TEST_F(Session, QuitAfterChangesAsksUntilYOrN) {
    Outcome r = run_session("kbprog128c", "quit-changed");
    EXPECT_EQ(r.status, 0);
    EXPECT_TRUE(golden("quit-changed", "edited"));
    EXPECT_TRUE(golden("quit-changed", "question"));
    EXPECT_TRUE(same_screen("asked-again", "question"));
    EXPECT_FALSE(has_snap("not-reached"));
    EXPECT_EQ(files_left(), std::set<std::string>{});
}

TEST_F(Session, QuitByFileItem5AfterChangesSavesOnY) {
    Outcome r = run_session("kbprog128c", "quit-changed-yes");
    EXPECT_EQ(r.status, 0);
    EXPECT_TRUE(golden("quit-changed-yes", "question"));
    EXPECT_FALSE(has_snap("not-reached"));
    EXPECT_EQ(files_left(), std::set<std::string>{"k128.cod"});
    EXPECT_TRUE(key5_is_null("k128.cod"));
}

TEST_F(Session, AFailedSaveWritesNothingAndKeepsTheChangesUnsaved) {
    Outcome r = run_session("kbprog128c", "failed-save");
    EXPECT_EQ(r.status, 0);
    EXPECT_TRUE(golden("failed-save", "after"));
    EXPECT_TRUE(golden("failed-save", "question")); // HAS_EDIT stayed set
    // Y saved under the old name: the failed save as left FILENAME alone
    EXPECT_EQ(files_left(), std::set<std::string>{"k128.cod"});
    EXPECT_TRUE(key5_is_null("k128.cod"));
}

TEST_F(Session, OpenAfterChangesAsksTheSaveQuestionFirst) {
    code_file("other.cod", "OTHER");
    Outcome r = run_session("kbprog128c", "open-changed");
    EXPECT_EQ(r.status, 0);
    EXPECT_TRUE(golden("open-changed", "question"));
    EXPECT_TRUE(golden("open-changed", "prompt"));
    EXPECT_TRUE(matches_golden("e2e-open-opened", snap("opened")));
    EXPECT_FALSE(has_snap("not-reached")); // the opened layout has no unsaved changes
    EXPECT_EQ(files_left(), std::set<std::string>{"other.cod"});
}

// ---- all builds, both displays ---------------------------------------------------------

struct Build {
    const char *prog, *display;
};

class Builds : public SimTest, public ::testing::WithParamInterface<Build> {};

TEST_P(Builds, StartAndShowTheirGrid) {
    Outcome r = run_session(GetParam().prog, "grid", GetParam().display);
    EXPECT_EQ(r.status, 0);
    EXPECT_TRUE(matches_golden(std::string("e2e-grid-") + GetParam().prog + "-" + GetParam().display, snap("grid")));
}

std::vector<Build> builds() {
    std::vector<Build> b;
    for (const char *p : {"kbprog128c", "kbprog120m", "kbprog120c", "kbprog78m", "kbprog78c"})
        for (const char *d : {"vga", "hercules"}) b.push_back({p, d});
    return b;
}

INSTANTIATE_TEST_SUITE_P(AllBuilds, Builds, ::testing::ValuesIn(builds()),
                         [](const auto &info) { return std::string(info.param.prog) + "_" + info.param.display; });

} // namespace
