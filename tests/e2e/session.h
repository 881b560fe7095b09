// What both kinds of scripted session share: running a built deliverable headless
// with an input script in the current directory, and reading its snapshots.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/sim/snapshot.h"
#include "tests/support/simfixture.h"

namespace kbtest {

struct Outcome {
    int status = -1;
    std::string out, err; // what the run wrote to standard output and standard error
};

// Runs build/PROG with the input script SCRIPT (a path) on DISPLAY in the current
// directory, snapshots in snaps/, with EXTRA_ENV ("NAME=value ...") and ARGS.
inline Outcome run_deliverable(const std::string &prog, const std::string &script, const std::string &display,
                               const std::string &extra_env = "", const std::string &args = "") {
    std::filesystem::create_directory("snaps");
    std::string cmd = "env KBPROG_SIM_DISPLAY=" + display + " KBPROG_SIM_SCRIPT=" + script +
                      " KBPROG_SIM_SNAPDIR=snaps " + extra_env + " " + KB_BINARY_DIR + "/" + prog + " " + args +
                      " > out.txt 2> err.txt < /dev/null";
    Outcome r;
    r.status = run_command(cmd);
    r.out = read_file("out.txt");
    r.err = read_file("err.txt");
    return r;
}

// The snapshot NAME the run took.
inline sim::Screen snap(const std::string &name) {
    sim::Screen s;
    EXPECT_TRUE(sim::read_png("snaps/" + name + ".png", s)) << "no snapshot " << name;
    return s;
}

} // namespace kbtest
