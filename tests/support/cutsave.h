// Test support: saves that fail or are cut short at one DOS file call, on each of the
// roads a save of a code file can take, and what they may leave behind.
//
// A road is set up in the folder "road" of the scratch directory: the old code file
// under k128.cod (and a second name for it, or a folder that takes no new name) and
// nothing else. After a save that failed or was switched off, nothing_lost() says
// whether the layout is safe: the file holds the old layout or the new one whole; or
// it holds no code file at all and a whole one, old or new, stands under a work name
// beside it, where the next start finds it (FIND_LEFT_BEHIND); or, on the one road
// that has no room for a copy, it is marked as no code file (the old layout is lost
// then, the new one was still in memory). A file that reads as any other layout is
// always a loss. switch_off_at_every_call() runs a command switched off at every
// step in turn.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "model/codefile.h"
#include "model/layout.h"
#include "platform/sim/dos.h"
#include "tests/support/hostfiles.h"
#include "tests/support/simfixture.h"

namespace kbtest {

struct SaveRoad {
    const char *name;
    const char *target; // the name saved to, in the folder "road"
    bool second_name;   // the file has a second name, road/other.cod: written in place after a copy
    bool locked;        // road/locked takes no new name: written in place without a copy
};

inline const std::vector<SaveRoad> &save_roads() {
    static const std::vector<SaveRoad> roads = {
        {"AWorkFileTakesItsPlace", "road/k128.cod", false, false},
        {"InPlaceAfterACopy", "road/k128.cod", true, false},
        {"InPlaceWithoutACopy", "road/locked/k128.cod", false, true},
    };
    return roads;
}

inline void PrintTo(const SaveRoad &r, std::ostream *os) { *os << r.name; }

struct RoadName {
    std::string operator()(const ::testing::TestParamInfo<SaveRoad> &i) const { return i.param.name; }
};

// The road with the code file OLD on it; its folder locked while this lives. A road
// whose folder cannot be locked here is not ready (why()).
class Road {
public:
    Road(const SaveRoad &road, const std::string &old) : road_(road) {
        std::filesystem::remove_all("road");
        std::filesystem::create_directory("road");
        if (road.locked) std::filesystem::create_directory("road/locked");
        write_file(road.target, old);
        if (road.second_name) link(road.target, "road/other.cod");
        if (road.locked) {
            lock_ = std::make_unique<LockedFolder>("road/locked", geteuid() == 0);
            if (!lock_->locked()) why_ = lock_->why();
        }
    }
    ~Road() { open(); }
    bool ready() const { return why_.empty(); }
    const std::string &why() const { return why_; }
    void open() { lock_.reset(); }

private:
    SaveRoad road_;
    std::unique_ptr<LockedFolder> lock_;
    std::string why_;
};

// BYTES are read as a layout by READ_KEY's rule: this build's size, and padding only
// after it.
inline bool reads_as_layout(const std::string &bytes) {
    const size_t size = size_t(CODEFILE_SIZE(NKEYS));
    if (bytes.size() < size || bytes.size() > size + CODEFILE_PAD_MAX) return false;
    return bytes.find_first_not_of(char(CODEFILE_PAD), size) == std::string::npos;
}

// "" when nothing is lost after a save of NEW over OLD into FILE was cut short or
// failed, else what is wrong. MARK_ALLOWED: the road without a copy, where a file
// marked as no code file is the one allowed loss.
inline std::string nothing_lost(const std::string &file, const std::string &old, const std::string &neu,
                                bool mark_allowed) {
    const std::string now = read_file(file);
    if (now == old || now == neu) return "";
    if (reads_as_layout(now)) return file + " reads as a layout that is neither the old nor the new one";
    char left[WORKNAME_SIZE];
    if (FIND_LEFT_BEHIND(file.c_str(), left, sizeof left)) {
        const std::string kept = read_file(left);
        if (kept == old || kept == neu) return "";
        return std::string(left) + " is found at the start but holds neither layout";
    }
    if (mark_allowed && !now.empty()) return "";
    return file + (file_exists(file) ? " holds no layout" : " is gone") + ", and no work file beside it holds one";
}

// A command switched off at every step: for k = 1, 2, ... PREPARE, then COMMAND in a
// child process whose machine is switched off right after its k-th DOS file call,
// then OPENED (the road's folder opened again) and, when it was switched off, CHECK.
// Ends when the command ends before call k, at the first failure, or after MOST runs.
// The k at which it ended by itself, or -1.
struct Sweep {
    std::function<void()> prepare, command, opened;
    std::function<void(long)> check;
};

inline long switch_off_at_every_call(const Sweep &s, long most = 5000) {
    for (long k = 1; k <= most; k++) {
        s.prepare();
        const long base = sim::dos_file_calls();
        const int status = in_child([&] {
            sim::dos_switch_off_after(base + k);
            s.command();
            return 0;
        }, 60);
        if (s.opened) s.opened();
        if (status == 0) return k;
        EXPECT_EQ(status, sim::EXIT_SWITCHED_OFF) << "after call " << k;
        if (status != sim::EXIT_SWITCHED_OFF) return -1;
        s.check(k);
        if (::testing::Test::HasFailure()) return -1;
    }
    ADD_FAILURE() << "the command never ended";
    return -1;
}

} // namespace kbtest
