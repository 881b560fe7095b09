// Test support: a freshly switched-on simulated PC with a chosen configuration, run
// in a scratch directory of its own.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "model/config.h"
#include "model/layout.h"

namespace kbtest {

// Switches the simulated PC on and puts the program's state to its program start
// for configuration CFG (INIT_PROGRAM, as the entry does before MAIN).
void fresh_machine(const KBCONFIG *cfg);

// The five configurations, for tests that run over all builds.
std::vector<const KBCONFIG *> all_configs();

// Reads a whole host file ("" when missing); writes one.
std::string read_file(const std::string &path);
void write_file(const std::string &path, const std::string &bytes);
bool file_exists(const std::string &path);

// Runs COMMAND through the shell; its exit status, -1 when it did not exit (a signal).
int run_command(const std::string &command);

// A test whose cases each run in a new empty directory (removed afterwards), on a
// freshly switched-on machine with the 128-key configuration unless changed.
class SimTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    std::string dir;      // the scratch directory, also the current directory
private:
    std::string old_cwd;
};

// The same, parameterised over a configuration.
class SimConfigTest : public ::testing::TestWithParam<const KBCONFIG *> {
protected:
    void SetUp() override;
    void TearDown() override;
    std::string dir;
private:
    std::string old_cwd;
};

// Prints a configuration's name as the test's parameter name.
struct ConfigName {
    std::string operator()(const ::testing::TestParamInfo<const KBCONFIG *> &info) const { return info.param->NAME; }
};

// The bytes of the layout's definitions (symbols, codes, attributes, key strings and
// their texts, key-lock positions), to compare whole layouts.
inline std::string layout_bytes() {
    std::string b;
    auto add = [&b](const void *p, size_t n) { b.append(static_cast<const char *>(p), n); };
    add(SYMBL, sizeof SYMBL);
    add(FKYCODE, sizeof FKYCODE);
    add(KEYATRI, sizeof KEYATRI);
    add(KEYSTR, sizeof KEYSTR);
    add(KREALSTR, sizeof KREALSTR);
    add(LSYMBOL, sizeof LSYMBOL);
    add(LKYCODE, sizeof LKYCODE);
    add(LKEYATRI, sizeof LKEYATRI);
    return b;
}

} // namespace kbtest
