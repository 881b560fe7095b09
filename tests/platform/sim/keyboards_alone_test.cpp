// The keyboards as values, without the machine: the programmable keyboard alone on a
// bench (the test's clock, a recording controller) and wired to a controller of its
// own, the two handed each other's callbacks as the machine hands them; the PC
// keyboard alone, its Num Lock LED the test's.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/sim/kbc.h"
#include "platform/sim/kbc_regs.h"
#include "platform/sim/pckeyboard.h"
#include "platform/sim/progkbd.h"
#include "tests/platform/sim/bench.h"

namespace {

using Bytes = std::vector<uint8_t>;
constexpr uint64_t MS = 1000000;

struct Bench : devtest::Clock {
    sim::ProgKbd keyboard;
    std::vector<std::pair<uint64_t, uint8_t>> delivered; // to the controller, with its time
    std::string watched;                                 // what the wire's watcher saw

    explicit Bench(sim::ProgKbdAnswers answers = {}) {
        keyboard.wiring.deliver = [this](uint8_t b) { delivered.push_back({t, b}); };
        keyboard.wiring.now = now();
        keyboard.wiring.schedule = schedule();
        keyboard.wiring.on_wire = [this](const sim::WireByte &w) {
            char s[8];
            snprintf(s, sizeof s, "%s%02X ", w.to_keyboard ? "<" : ">", w.byte);
            watched += s;
        };
        sim::progkbd_power_on(keyboard, std::move(answers));
    }
    // Each byte from the controller, 2 ms apart.
    void receive(const Bytes &bytes) {
        for (uint8_t b : bytes) {
            sim::progkbd_receive(keyboard, b);
            run_for(2 * MS);
        }
    }
    Bytes answers() const {
        Bytes out;
        for (auto &d : delivered) out.push_back(d.second);
        return out;
    }
};

TEST(ProgkbdAlone, CommandsGoIntoItsMemoryAndEveryByteIsAnswered) {
    const struct {
        const char *what;
        const char *kind, *exceptions;
        Bytes in, out;
        const char *memory;
    } cases[] = {
        {"a key", "", "", {0xEA, 0x10, 0xE9, 0x05, 0x02, 0xF4}, Bytes(6, 0xFA), "key 10 05 02\n"},
        {"a string", "", "", {0xEA, 0x05, 0xE8, 0x1C, 0x00, 0xF4}, Bytes(6, 0xFA), "string 05 1C\n"},
        {"a refused byte sent again", "", "3:FE", {0xEB, 0x02, 0x5A, 0x5A, 0x80, 0xF4},
         {0xFA, 0xFA, 0xFE, 0xFA, 0xFA, 0xFA}, "lock 2 5A 80\n"},
        {"an unanswered byte", "", "2:-", {0xEC, 0x0B, 0x0B, 0xF4}, {0xFA, 0xFA, 0xFA}, "options 0B\n"},
        {"a keyboard that refuses all", "resend", "", {0xEC, 0x0B, 0xF4}, {0xFE, 0xFE, 0xFE}, ""},
    };
    for (const auto &c : cases) {
        Bench b(sim::progkbd_parse_answers(c.kind, c.exceptions));
        b.receive(c.in);
        EXPECT_EQ(b.answers(), c.out) << c.what;
        EXPECT_EQ(sim::progkbd_memory_text(b.keyboard), c.memory) << c.what;
        EXPECT_EQ(sim::progkbd_open_command(b.keyboard), "") << c.what;
        EXPECT_EQ(b.keyboard.wire.size(), c.in.size() + c.out.size()) << c.what;
    }
}

TEST(ProgkbdAlone, ResetIsAnsweredThenTheSelfTestEndsWithAA) {
    Bench b;
    sim::progkbd_receive(b.keyboard, 0xFF);
    b.run_for(400 * MS);
    ASSERT_EQ(b.answers(), (Bytes{0xFA, 0xAA}));
    EXPECT_EQ(b.delivered[0].first, 1 * MS);
    EXPECT_EQ(b.delivered[1].first, 301 * MS);
    EXPECT_EQ(b.watched, "<FF >FA >AA ");
}

TEST(ProgkbdAlone, KeyBytesGoOutAMillisecondApart) {
    Bench b;
    sim::progkbd_send(b.keyboard, {0x1C, 0xF0, 0x1C});
    b.run_for(10 * MS);
    ASSERT_EQ(b.delivered.size(), 3u);
    for (size_t i = 0; i < 3; i++) EXPECT_EQ(b.delivered[i].first, (i + 1) * MS) << i;
    EXPECT_EQ(b.watched, ">1C >F0 >1C ");
}

// The two devices as the machine wires them, but on the bench: the controller gets the
// keyboard's receive, the keyboard the controller's deliver.
TEST(ProgkbdAlone, WiredToAControllerItAnswersThroughTheOutputBuffer) {
    devtest::Clock clock;
    sim::Kbc kbc;
    sim::ProgKbd keyboard;
    kbc.wiring.to_keyboard = [&](uint8_t b) { sim::progkbd_receive(keyboard, b); };
    kbc.wiring.now = keyboard.wiring.now = clock.now();
    kbc.wiring.schedule = keyboard.wiring.schedule = clock.schedule();
    keyboard.wiring.deliver = [&](uint8_t b) { sim::kbc_deliver(kbc, b, false); };
    sim::kbc_power_on(kbc);
    sim::progkbd_power_on(keyboard, {});
    Bytes read;
    for (uint8_t b : {0xEC, 0x0A, 0xF4}) {
        sim::kbc_write(kbc, sim::kbc::PORT_DATA, b);
        clock.run_for(2 * MS);
        while (sim::kbc_read(kbc, sim::kbc::PORT_STATUS) & sim::kbc::STAT_OBF)
            read.push_back(sim::kbc_read(kbc, sim::kbc::PORT_DATA));
    }
    EXPECT_EQ(read, Bytes(3, 0xFA));
    EXPECT_EQ(sim::progkbd_memory_text(keyboard), "options 0A\n");
}

// The PC keyboard alone: what a key sends depends on the keys it holds and the LED the
// test's wiring reports; its bytes go where the wiring says.
TEST(PcKeyboardAlone, AKeySendsAsTheKeysHeldAndTheNumLockLedSay) {
    const struct {
        const char *what;
        bool num_lock;
        std::vector<const char *> held; // pressed first, in order
        const char *key;
        Bytes down, up;
    } cases[] = {
        {"a letter", false, {}, "A", {0x1C}, {0xF0, 0x1C}},
        {"gray Up", false, {}, "Up", {0xE0, 0x75}, {0xE0, 0xF0, 0x75}},
        {"gray Up, Num Lock on", true, {}, "Up", {0xE0, 0x12, 0xE0, 0x75}, {0xE0, 0xF0, 0x75, 0xE0, 0xF0, 0x12}},
        {"gray Up, left Shift held", false, {"LShift"}, "Up", {0xE0, 0xF0, 0x12, 0xE0, 0x75},
         {0xE0, 0xF0, 0x75, 0xE0, 0x12}},
        {"Print Screen, Alt held", false, {"LAlt"}, "PrtSc", {0x84}, {0xF0, 0x84}},
    };
    for (const auto &c : cases) {
        sim::PcKeyboard k;
        std::vector<Bytes> sent;
        k.wiring.send = [&](const Bytes &b) { sent.push_back(b); };
        k.wiring.num_lock = [&] { return c.num_lock; };
        sim::pckeyboard_power_on(k);
        for (const char *h : c.held) sim::pckeyboard_down(k, sim::pckey_find(h));
        int key = sim::pckey_find(c.key);
        ASSERT_GE(key, 0) << c.key;
        EXPECT_EQ(sim::pckeyboard_down(k, key), c.down) << c.what;
        EXPECT_TRUE(sim::pckey_is_down(k, key)) << c.what;
        EXPECT_EQ(sim::pckeyboard_up(k, key), c.up) << c.what;
        EXPECT_TRUE(sent.empty()) << c.what; // the bytes are the caller's to send
    }
}

} // namespace
