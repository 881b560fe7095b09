// A code file that is no code file of the build, on every road that reads one: the
// batch road (kbprog128c -PROGRAM=), kbtool list, the editor's Open and the editor's
// start. Each refuses it before the layout is touched, says so, sends nothing to the
// keyboard and writes nothing; the editor then starts from the default symbols.
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <set>
#include <string>

#include "app/main.h"
#include "capture/codetables.h"
#include "model/codefile.h"
#include "model/layout.h"
#include "platform/sim/machine.h"
#include "tests/support/editortest.h"
#include "tests/support/hostfiles.h"
#include "tests/support/wirelog.h"
#include "tools/filecmds.h"

namespace fs = std::filesystem;
using namespace kbtest;

namespace {

const std::string BIN = KB_BINARY_DIR;
constexpr int LOWER = 106 - 10;

// The code file of build CFG's layout with key number 1 called SYMBOL; the machine is
// back on the 128-key build afterwards.
std::string code_file_of(const KBCONFIG *cfg, const char *symbol) {
    fresh_machine(cfg);
    DEFAULT_SYMBOLS();
    snprintf(SYMBL[0], SYMBOL_SIZE, "%s", symbol);
    EXPECT_EQ(WRITE_KEY("made.cod"), 0);
    std::string bytes = read_file("made.cod");
    fs::remove("made.cod");
    fresh_machine(&CONFIG_K128C);
    return bytes;
}

// The layout in memory as a code file.
std::string layout_now() {
    EXPECT_EQ(WRITE_KEY("now.ref"), 0);
    std::string bytes = read_file("now.ref");
    fs::remove("now.ref");
    return bytes;
}

// What stands under NAME: its kind and, for a file, its bytes.
std::string state_of(const std::string &name) {
    return kind_of(name) + ":" + (kind_of(name) == "file" ? read_file(name) : "");
}

// Every text the lower status line shows, looked at every 100 ms of machine time
// while the watch lives.
class LowerLineWatch {
public:
    LowerLineWatch() : state_(std::make_shared<State>()) { arm(state_); }
    ~LowerLineWatch() { state_->on = false; }
    const std::set<std::string> &seen() const { return state_->seen; }

private:
    struct State {
        bool on = true;
        std::set<std::string> seen;
    };
    static void arm(std::shared_ptr<State> s) {
        sim::schedule(sim::now() + 100 * sim::MS, [s] {
            if (!s->on) return;
            s->seen.insert(read_line(0, LOWER));
            arm(s);
        });
    }
    std::shared_ptr<State> state_;
};

struct BadFile {
    const char *name;
    bool file;                               // a plain file of the wrong length, else no plain file
    std::function<void(const std::string &)> make;
};
void PrintTo(const BadFile &b, std::ostream *os) { *os << b.name; }

const std::string NAME = "k128.cod"; // the 128-key build's own name: the editor starts with it

std::vector<BadFile> bad_files() {
    auto good = [] { return code_file_of(&CONFIG_K128C, "GOOD"); };
    return {
        {"empty", true, [](const std::string &n) { write_file(n, ""); }},
        {"one_byte_short", true, [=](const std::string &n) { write_file(n, good().substr(0, 14553)); }},
        {"half", true, [=](const std::string &n) { write_file(n, good().substr(0, 7000)); }},
        {"k78_file", true, [](const std::string &n) { write_file(n, code_file_of(&CONFIG_K78M, "K78")); }},
        {"k120_file", true, [](const std::string &n) { write_file(n, code_file_of(&CONFIG_K120C, "K120")); }},
        {"more_than_padding", true, [=](const std::string &n) { write_file(n, good() + std::string(1024, '\x1A')); }},
        {"junk_after", true, [=](const std::string &n) { write_file(n, good() + "\x1A\x1Ajunk"); }},
        {"fifo", false, [](const std::string &n) { ASSERT_EQ(mkfifo(n.c_str(), 0644), 0); }},
        {"directory", false, [](const std::string &n) { fs::create_directory(n); }},
    };
}

class NoCodeFile : public DisplayTest, public ::testing::WithParamInterface<BadFile> {
protected:
    void SetUp() override {
        DisplayTest::SetUp();
        GetParam().make(NAME);
        before = state_of(NAME);
    }
    std::string wrong_or(const std::string &wrong, const std::string &missing) const {
        return GetParam().file ? wrong : missing;
    }
    std::string before;
};

TEST_P(NoCodeFile, BatchRoadSaysSoAndSendsNothing) {
    std::string cmd = "env KBPROG_SIM_LOG=wire.log KBPROG_SIM_MEMORY=memory.txt timeout 20 " + BIN +
                      "/kbprog128c -PROGRAM=" + NAME + " > out.txt 2> err.txt < /dev/null";
    EXPECT_EQ(run_command(cmd), EXIT_NO_FILE);
    EXPECT_EQ(read_file("out.txt"),
              wrong_or("File k128.cod not a 128 keys code file in program procedure\n",
                       "File k128.cod not found in program procedure\n"));
    EXPECT_EQ(wire_log_bytes(read_file("wire.log")), "");
    EXPECT_EQ(read_file("memory.txt"), "");
    EXPECT_EQ(state_of(NAME), before);
}

TEST_P(NoCodeFile, KbtoolListSaysSoAndWritesNothing) {
    std::string cmd = "timeout 20 " + BIN + "/kbtool k128c list " + NAME + " > out.txt 2> err.txt < /dev/null";
    EXPECT_EQ(run_command(cmd), 1);
    // The file's own size and the size wanted; or what the name is instead of a file.
    const std::string size = GetParam().file ? std::to_string(read_file(NAME).size()) : ""; // (a FIFO is not read)
    EXPECT_EQ(read_file("err.txt"),
              wrong_or("kbtool: k128.cod: not a k128c code file (" + size + " bytes, not 14554)\n",
                       kind_of(NAME) == "dir" ? "kbtool: cannot read k128.cod: a folder, not a file\n"
                                              : "kbtool: cannot read k128.cod: not a plain file\n"));
    EXPECT_FALSE(file_exists("aaa"));
    EXPECT_EQ(state_of(NAME), before);
}

TEST_P(NoCodeFile, OpenSaysSoAndKeepsTheLayout) {
    editor_screen(&CONFIG_K128C, "vga");
    snprintf(SYMBL[0], SYMBOL_SIZE, "%s", "MINE");
    snprintf(FILENAME, sizeof FILENAME, "%s", "mine.cod");
    const std::string layout = layout_now();
    LowerLineWatch watch;
    KeyFeed feed;
    feed.text(NAME).keys({K_ENTER});
    DO_OPEN();
    EXPECT_TRUE(feed.used_up());
    EXPECT_EQ(watch.seen().count(wrong_or("File name k128.cod Not a 128 keys code file !",
                                          "File name k128.cod Not found !")),
              1u);
    EXPECT_TRUE(layout_now() == layout);
    EXPECT_STREQ(FILENAME, "mine.cod");
    EXPECT_EQ(state_of(NAME), before);
}

TEST_P(NoCodeFile, EditorStartsFromTheDefaultSymbolsAndNeverSavesOverIt) {
    const std::string defaults = [] {
        DEFAULT_SYMBOLS();
        return layout_now();
    }();
    boot_display("vga");
    LowerLineWatch watch;
    std::string at_quit;
    KeyFeed feed;
    feed.keys({K_ALT_X}) // the start screen's key (an extended key: both its bytes used up there)
        .probe([&] { at_quit = layout_now(); })
        .keys({K_ALT_X});
    EXPECT_EQ(INTERACTIVE_MAIN(), 0);
    EXPECT_TRUE(feed.used_up());
    EXPECT_TRUE(at_quit == defaults);
    const std::string message = "File name k128.cod Not a 128 keys code file !";
    EXPECT_EQ(watch.seen().count(message), GetParam().file ? 1u : 0u);
    EXPECT_EQ(state_of(NAME), before);
    EXPECT_EQ(HAS_EDIT, 0);
}

INSTANTIATE_TEST_SUITE_P(Files, NoCodeFile, ::testing::ValuesIn(bad_files()),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace
