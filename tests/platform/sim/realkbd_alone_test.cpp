// The real-keyboard line as a value, without the machine: opened on the slave side of
// a pty of the test's own, its neighbours the bench's clock, a recording controller
// and stubs for the wall clock. Waits are for bytes on the pty, with generous limits.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "platform/sim/realkbd.h"
#include "tests/platform/sim/bench.h"

namespace {

constexpr int WAIT_MS = 5000; // for a byte to cross the pty

struct Bench : devtest::Clock {
    sim::RealKbd line;
    int master = -1;
    std::vector<uint8_t> delivered; // to the controller
    std::string watched;            // what the wire's watcher saw
    std::vector<std::string> notes;
    std::vector<int> watched_fds; // as the wall clock was told
    uint64_t next_id = 0;
    std::set<uint64_t> cancelled;

    Bench() {
        master = posix_openpt(O_RDWR | O_NOCTTY);
        sim::RealKbdWiring &w = line.wiring;
        w.deliver = [this](uint8_t b) { delivered.push_back(b); };
        w.now = now();
        w.schedule = [this](uint64_t at, std::function<void()> step) {
            uint64_t id = ++next_id;
            events.emplace(at, [this, id, step] {
                if (!cancelled.count(id)) step();
            });
            return id;
        };
        w.cancel = [this](uint64_t id) { cancelled.insert(id); };
        w.watch_fd = [this](int fd) { watched_fds.push_back(fd); };
        w.keep_in_step = [] {};
        w.level = [] {};
        w.stop_signal = [] { return 0; };
        w.on_wire = [this](const sim::WireByte &b) {
            char s[8];
            snprintf(s, sizeof s, "%s%02X ", b.to_keyboard ? "<" : ">", b.byte);
            watched += s;
        };
        w.on_note = [this](const std::string &text, uint64_t) { notes.push_back(text); };
    }
    ~Bench() {
        sim::realkbd_close(line);
        if (master >= 0) close(master);
    }
    void open_line() {
        ASSERT_GE(master, 0);
        ASSERT_EQ(grantpt(master), 0);
        ASSERT_EQ(unlockpt(master), 0);
        ASSERT_EQ(sim::realkbd_open(line, ptsname(master)), "");
        sim::realkbd_start(line);
    }
    // Looks at the line (LINE_LOOK_NS of bench time) until DONE, the device's side
    // given up to WAIT_MS to show itself on the line first.
    template <class Done> bool look_until(Done done) {
        for (int n = 0; n < 100 && !done(); n++) {
            if (line.fd >= 0) {
                pollfd p{line.fd, POLLIN, 0};
                poll(&p, 1, WAIT_MS / 100);
            }
            run_for(sim::LINE_LOOK_NS);
        }
        return done();
    }
    std::string keyboard_got(size_t count) {
        std::string got;
        for (int n = 0; n < 100 && got.size() < count; n++) {
            pollfd p{master, POLLIN, 0};
            if (poll(&p, 1, WAIT_MS / 100) <= 0) continue;
            char b[16];
            ssize_t r = read(master, b, sizeof b);
            if (r > 0) got.append(b, size_t(r));
        }
        return got;
    }
};

TEST(RealkbdAlone, BytesGoBothWaysAsTheyAre) {
    Bench b;
    b.open_line();
    ASSERT_FALSE(b.watched_fds.empty());
    EXPECT_EQ(b.watched_fds.back(), b.line.fd);
    for (uint8_t c : {0xED, 0x03, 0x0D, 0x0A, 0x11, 0x13, 0xF4}) sim::realkbd_receive(b.line, c);
    EXPECT_EQ(b.keyboard_got(7), "\xED\x03\x0D\x0A\x11\x13\xF4");
    ASSERT_EQ(write(b.master, "\xFA\x1E\x9E", 3), 3);
    EXPECT_TRUE(b.look_until([&] { return b.delivered.size() >= 3; }));
    EXPECT_EQ(b.delivered, (std::vector<uint8_t>{0xFA, 0x1E, 0x9E}));
    EXPECT_EQ(b.watched, "<ED <03 <0D <0A <11 <13 <F4 >FA >1E >9E ");
    EXPECT_TRUE(b.notes.empty());
    EXPECT_FALSE(b.line.gone);
}

TEST(RealkbdAlone, ADeviceThatGoesAwayIsReportedOnceAndTheLineIsSilent) {
    Bench b;
    b.open_line();
    testing::internal::CaptureStderr();
    close(b.master);
    b.master = -1;
    bool gone = b.look_until([&] { return b.line.gone; });
    b.run_for(20 * sim::LINE_LOOK_NS); // looks go on, and say nothing more
    sim::realkbd_receive(b.line, 0xF4);  // nowhere to go
    std::string err = testing::internal::GetCapturedStderr();
    ASSERT_TRUE(gone);
    ASSERT_EQ(b.notes.size(), 1u);
    EXPECT_EQ(b.notes[0].rfind("the keyboard went away (", 0), 0u) << b.notes[0];
    EXPECT_EQ(err, "KBPROG_KEYBOARD: " + b.line.path + ": " + b.notes[0] + "; it does not answer any more\n");
    EXPECT_EQ(b.line.fd, -1);
    EXPECT_EQ(b.watched_fds.back(), -1);
    EXPECT_TRUE(b.delivered.empty());
    EXPECT_EQ(b.watched, "");
}

TEST(RealkbdAlone, WhatIsNoKeyboardIsNotOpened) {
    const struct {
        const char *path, *why_starts;
    } cases[] = {
        {"/nonexistent/kbd", "No such file or directory"},
        {"/", "Is a directory"},
        {"/etc/hostname", "not a character device"},
        {"/dev/null", "a "}, // a memory device, as sysfs names it
    };
    for (const auto &c : cases) {
        Bench b;
        std::string why = sim::realkbd_open(b.line, c.path);
        EXPECT_EQ(why.rfind(c.why_starts, 0), 0u) << c.path << ": " << why;
        EXPECT_EQ(b.line.fd, -1) << c.path;
    }
}

} // namespace
