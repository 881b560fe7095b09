// The history of layout changes: what a change takes back (a key with its key-string
// slot, a key-lock position), several levels in order, the ring that drops the oldest
// change, and HAS_EDIT following the point at which the layout is its file's.
#include <cstring>
#include <string>
#include <vector>

#include "model/history.h"
#include "model/layout.h"
#include "tests/support/simfixture.h"

namespace {

using kbtest::SimTest;

// Every array of the layout, to compare whole layouts.
struct Layout {
    std::string bytes;
    bool operator==(const Layout &o) const { return bytes == o.bytes; }
};

Layout layout() {
    return Layout{kbtest::layout_bytes()};
}

// The changes the editor's commands make, each noted and kept as they do it.
void code_key(int k, const char *symbol, int code) {
    HISTORY_NOTE_KEY(1, INT16(k), IS_KEYSTR_KEY(INT16(k)) ? INT16(KEYATRI[k] - 1) : -1);
    snprintf(SYMBL[k], SYMBOL_SIZE, "%s", symbol);
    if (IS_KEYSTR_KEY(INT16(k))) KEYSTR[KEYATRI[k] - 1][KEYSTR_INUSE] = 0;
    FKYCODE[k] = UINT8(code);
    KEYATRI[k] = 0;
    HAS_EDIT = 1;
    HISTORY_KEEP();
}

void string_key(int k, const char *text) {
    HISTORY_NOTE_KEY(4, INT16(k), INT16(k));
    snprintf(KREALSTR[k], REALSTR_SIZE, "%s", text);
    memset(KEYSTR[k], 0, KEYSTR_CODES);
    KEYSTR[k][0] = 0x1C;
    KEYSTR[k][KEYSTR_INUSE] = 1;
    snprintf(SYMBL[k], SYMBOL_SIZE, "%s", "STR");
    FKYCODE[k] = 0;
    KEYATRI[k] = UINT8(k + 1);
    HAS_EDIT = 1;
    HISTORY_KEEP();
}

void null_key(int k) {
    HISTORY_NOTE_KEY(7, INT16(k), -1);
    snprintf(SYMBL[k], SYMBOL_SIZE, "%s", "NULL");
    FKYCODE[k] = 0;
    KEYATRI[k] = NULLKEY_ATRI;
    HAS_EDIT = 1;
    HISTORY_KEEP();
}

void lock_position(int j, const char *symbol, int code) {
    HISTORY_NOTE_LOCK(3, INT16(j));
    snprintf(LSYMBOL[j], SYMBOL_SIZE, "%s", symbol);
    LKYCODE[j] = UINT8(code);
    LKEYATRI[j] = 0x01;
    HAS_EDIT = 1;
    HISTORY_KEEP();
}

void saved() {
    HAS_EDIT = 0;
    HISTORY_SAVED();
}

class History : public SimTest {
protected:
    void SetUp() override {
        SimTest::SetUp();
        kbtest::fresh_machine(&CONFIG_K128C);
    }
};

TEST_F(History, EachKindOfChangeComesBackInOrderSeveralLevelsDeep) {
    std::vector<Layout> before;
    std::vector<int> what;
    auto step = [&](int w, auto change) {
        before.push_back(layout());
        what.push_back(w);
        change();
    };
    step(1, [] { code_key(0, "a", 0x1C); });
    step(4, [] { string_key(4, "S^aS^"); });
    step(7, [] { null_key(6); });
    step(3, [] { lock_position(2, "b", 0x32); });
    step(1, [] { code_key(4, "c", 0x21); }); // frees key 5's slot
    step(4, [] { string_key(4, "again"); });
    step(1, [] { code_key(0, "d", 0x23); }); // the same key a second time
    EXPECT_EQ(HISTORY_COUNT(), 7);
    while (!before.empty()) {
        SCOPED_TRACE(before.size());
        const HISTREC *r = HISTORY_TAKE_BACK();
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(r->WHAT, what.back());
        EXPECT_TRUE(layout() == before.back());
        before.pop_back();
        what.pop_back();
    }
    EXPECT_EQ(HISTORY_TAKE_BACK(), nullptr);
    EXPECT_EQ(HAS_EDIT, 0); // back at the start
}

TEST_F(History, CodeRedefineOfAKeyStringKeyGivesItsSlotBackWithItsText) {
    string_key(9, "S^zS^");
    saved();
    Layout with_string = layout();
    code_key(9, "x", 0x22);
    EXPECT_EQ(KEYSTR[9][KEYSTR_INUSE], 0);
    const HISTREC *r = HISTORY_TAKE_BACK();
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->INDEX, 9);
    EXPECT_EQ(r->SLOT, 9);
    EXPECT_EQ(KEYSTR[9][KEYSTR_INUSE], 1);
    EXPECT_STREQ(KREALSTR[9], "S^zS^");
    EXPECT_TRUE(layout() == with_string);
}

// A slot number that is no slot of the build (bytes of a damaged file) is not kept.
TEST_F(History, ASlotOutsideTheBuildIsNotKept) {
    for (INT16 slot : {INT16(-1), INT16(NKEYS), INT16(200)}) {
        SCOPED_TRACE(slot);
        HISTORY_NOTE_KEY(1, 3, slot);
        HISTORY_KEEP();
        const HISTREC *r = HISTORY_TAKE_BACK();
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(r->SLOT, HISTORY_NO_SLOT);
    }
}

// HAS_EDIT after each step of a sequence: e a change, s a save, u an undo (one that
// finds nothing changes nothing), o a file opened (no changes left).
struct Sequence {
    std::string steps, has_edit;
};

void run(const Sequence &q) {
    kbtest::fresh_machine(&CONFIG_K128C);
    std::string seen;
    int n = 0;
    for (char c : q.steps) {
        switch (c) {
        case 'e': null_key(n++ % NKEYS); break;
        case 's': saved(); break;
        case 'u': HISTORY_TAKE_BACK(); break;
        case 'o':
            HAS_EDIT = 0;
            HISTORY_CLEAR();
            break;
        }
        seen += char('0' + HAS_EDIT);
    }
    EXPECT_EQ(seen, q.has_edit) << q.steps;
}

TEST_F(History, HasEditFollowsThePointWhereTheLayoutIsItsFiles) {
    const Sequence cases[] = {
        {"eeuu", "1110"},       // back to the start
        {"uu", "00"},           // nothing to undo at the start
        {"eseu", "1010"},       // back to the save
        {"esuu", "1011"},       // past the save: the layout is not the file's
        {"esuee", "10111"},
        {"esueu", "10111"},     // the save point went with the change taken back
        {"eeosu", "11000"},     // after open nothing is taken back
        {"eeoeu", "11010"},     // ... but what came after it is
        {"esesuuu", "1010111"}, // the later save counts
    };
    for (const Sequence &q : cases) run(q);
}

TEST_F(History, TheRingKeepsTheLast16ChangesAndTheSavePointOnlyWhileItIsInIt) {
    const std::string e16(16, 'e'), e17(17, 'e'), u16(16, 'u'), u17(17, 'u');
    const Sequence cases[] = {
        {e16 + u16, std::string(31, '1') + "0"},              // all 16 back: the start
        {e17 + u17, std::string(34, '1')},                    // the start is out of reach
        {"es" + e16 + u16, "10" + std::string(31, '1') + "0"}, // the save is the oldest point left
        {"es" + e17 + u17, "10" + std::string(34, '1')},      // the save point was dropped
    };
    for (const Sequence &q : cases) run(q);
    // Only 16 come back: key number 1's change is the one dropped.
    kbtest::fresh_machine(&CONFIG_K128C);
    Layout start = layout();
    for (int k = 0; k < 17; k++) null_key(k);
    int back = 0;
    while (HISTORY_TAKE_BACK()) back++;
    EXPECT_EQ(back, HISTORY_DEPTH);
    EXPECT_TRUE(IS_NULL_KEY(0));
    EXPECT_FALSE(IS_NULL_KEY(1));
    null_key(0);
    HISTORY_TAKE_BACK();
    EXPECT_FALSE(layout() == start); // key number 1 stays a null key
    EXPECT_TRUE(IS_NULL_KEY(0));
}

} // namespace
