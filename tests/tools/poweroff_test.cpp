// The machine switched off at every step of a save, a save as and a listing: after a
// switch-off right after DOS file call k, for every k the command makes, nothing is
// lost (tests/support/cutsave.h says what that means), and the next start finds a
// layout that a save cut short left under a work name and says so on the status line.
#include <cstdio>
#include <string>

#include "app/editor.h"
#include "model/codefile.h"
#include "model/layout.h"
#include "platform/sim/dos.h"
#include "tests/support/cutsave.h"
#include "tests/support/editortest.h"
#include "tools/filecmds.h"
#include "tools/listing.h"

namespace {

using namespace kbtest;

constexpr int UPPER = 106 - 18;
constexpr long MOST_CALLS = 5000; // a command of more calls than this does not end

enum class Command { Save, SaveAs, Listing };

struct Cut {
    const char *name;
    Command command;
    int road; // in save_roads(); -1: the listing "aaa" of the current folder
};
void PrintTo(const Cut &c, std::ostream *os) { *os << c.name; }

const Cut CUTS[] = {
    {"SaveReplacedByAWorkFile", Command::Save, 0},
    {"SaveInPlaceAfterACopy", Command::Save, 1},
    {"SaveInPlaceWithoutACopy", Command::Save, 2},
    {"SaveAsReplacedByAWorkFile", Command::SaveAs, 0},
    {"SaveAsInPlaceAfterACopy", Command::SaveAs, 1},
    {"Listing", Command::Listing, -1},
};

class SwitchedOff : public EditorTest, public ::testing::WithParamInterface<Cut> {
protected:
    void SetUp() override {
        EditorTest::SetUp();
        editor_screen(&CONFIG_K128C, "vga");
    }
};

// The bytes a save of the layout in memory writes.
std::string saved_bytes(const char *name) {
    EXPECT_EQ(WRITE_KEY(name), 0);
    std::string bytes = read_file(name);
    std::remove(name);
    return bytes;
}

// The listing: "aaa" holds the old one or the new one, or (between the two renames of
// the replace) it is gone and they are under the work names.
std::string listing_kept(const std::string &old, const std::string &neu) {
    const std::string now = read_file(LISTING_FILE);
    if (file_exists(LISTING_FILE) && (now == old || now == neu)) return "";
    if (!file_exists(LISTING_FILE) && (read_file("KBPROG00.$$B") == old || read_file("KBPROG00.$$$") == neu)) return "";
    return "aaa holds neither listing whole";
}

// The next start of the editor on FILENAME: what its upper status line says once
// the start screen is gone.
std::string start_notice(const std::string &file) {
    std::string seen;
    int status = in_child([&] {
        std::snprintf(FILENAME, sizeof FILENAME, "%s", file.c_str());
        INIT_INTERACTIVE();
        FIRST_SCREEN();
        EDITOR_SCREEN();
        START_NOTICES();
        std::string line = read_line(0, UPPER);
        std::FILE *out = std::fopen("notice.txt", "wb");
        std::fputs(line.c_str(), out);
        std::fclose(out);
        return 0;
    }, 60);
    EXPECT_EQ(status, 0);
    seen = read_file("notice.txt");
    std::remove("notice.txt");
    return seen;
}

TEST_P(SwitchedOff, AtEveryStepNothingIsLostAndTheStartSaysWhereTheLayoutIs) {
    const Cut &cut = GetParam();
    const SaveRoad *road = cut.road >= 0 ? &save_roads()[size_t(cut.road)] : nullptr;
    std::string old, neu;
    if (road) {
        old = saved_bytes("old.ref");
        // Changes at both ends, so that any mix of the two is neither.
        std::snprintf(SYMBL[0], SYMBOL_SIZE, "NEW");
        std::snprintf(KREALSTR[NKEYS - 1], REALSTR_SIZE, "the last text");
        HAS_EDIT = 1;
        neu = saved_bytes("new.ref");
    } else {
        old = "the old listing\r\n";
        ASSERT_EQ(DO_PRINT_TO("new.lst"), 0);
        neu = read_file("new.lst");
        std::remove("new.lst");
    }
    std::unique_ptr<Road> r;
    std::string last_state;
    Sweep sweep;
    sweep.prepare = [&] {
        if (road) {
            r = std::make_unique<Road>(*road, old);
            std::snprintf(FILENAME, sizeof FILENAME, "%s", road->target);
        } else {
            write_file(LISTING_FILE, old);
        }
    };
    sweep.command = [&] {
        KeyFeed feed;
        if (cut.command == Command::SaveAs) feed.text(road->target).keys({K_ENTER});
        switch (cut.command) {
        case Command::Save: DO_SAVE(); break;
        case Command::SaveAs: DO_SAVEAS(); break;
        case Command::Listing: DO_PRINT(); break;
        }
    };
    sweep.opened = [&] {
        if (r) r->open();
    };
    sweep.check = [&](long k) {
        SCOPED_TRACE("switched off after call " + std::to_string(k));
        if (!road) {
            EXPECT_EQ(listing_kept(old, neu), "");
            std::remove(LISTING_FILE);
            std::remove("KBPROG00.$$$");
            std::remove("KBPROG00.$$B");
            return;
        }
        EXPECT_EQ(nothing_lost(road->target, old, neu, road->locked), "");
        // Whenever what the start would find changes, the start is looked at.
        char left[WORKNAME_SIZE] = "";
        if (!FIND_LEFT_BEHIND(road->target, left, sizeof left)) left[0] = 0;
        const std::string now = read_file(road->target);
        const std::string state = std::string(now == old ? "old" : now == neu ? "new" : "neither") + " " + left;
        if (state == last_state) return;
        last_state = state;
        EXPECT_EQ(start_notice(road->target), left[0] ? "A save cut short left a layout in " + std::string(left) + " !" : "")
            << state;
    };
    if (road) {
        Road probe(*road, old);
        if (!probe.ready()) GTEST_SKIP() << probe.why();
    }
    const long ended = switch_off_at_every_call(sweep, MOST_CALLS);
    EXPECT_GT(ended, 100) << "fewer steps than a save makes";
    if (road) {
        EXPECT_TRUE(read_file(road->target) == neu) << "the command that ran to its end did not save";
    } else {
        EXPECT_TRUE(read_file(LISTING_FILE) == neu);
    }
}

INSTANTIATE_TEST_SUITE_P(Commands, SwitchedOff, ::testing::ValuesIn(CUTS),
                         [](const ::testing::TestParamInfo<Cut> &i) { return std::string(i.param.name); });

} // namespace
