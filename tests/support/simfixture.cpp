/*
 * Each test case gets a temporary directory and a newly booted simulated PC. Setup enters the
 * directory before the machine starts, so relative file names land there, and remembers the old
 * directory; teardown goes back to it and deletes the scratch one. The other functions are host
 * file and shell helpers for test bodies.
 */
#include "tests/support/simfixture.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

#include "app/main.h"
#include "host/entry/buildmatrix.h"
#include "platform/sim/devices.h"
#include "platform/sim/script.h"

namespace fs = std::filesystem;

namespace kbtest {

void fresh_machine(const KBCONFIG *cfg) {
    sim::boot();
    sim::script_set_matrix(host::build_matrix_code); // as the host entry does
    INIT_PROGRAM(cfg);
}

std::vector<const KBCONFIG *> all_configs() {
    return {&CONFIG_K128C, &CONFIG_K120M, &CONFIG_K120C, &CONFIG_K78M, &CONFIG_K78C};
}

std::string read_file(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return "";
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

void write_file(const std::string &path, const std::string &bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

bool file_exists(const std::string &path) { return fs::exists(path); }

int run_command(const std::string &command) {
    int rc = std::system(command.c_str());
    // -1 is no wait status, so it is tested before WIFEXITED decodes the value.
    return rc != -1 && WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
}

static std::string make_scratch(std::string &old_cwd) {
    old_cwd = fs::current_path().string();
    std::string tmpl = (fs::temp_directory_path() / "kbtest-XXXXXX").string();
    // mkdtemp() fills in the X's in place, so it needs a writable copy ending in zero.
    std::vector<char> buf(tmpl.begin(), tmpl.end());
    buf.push_back('\0');
    const char *d = mkdtemp(buf.data());
    if (!d) abort();
    fs::current_path(d);
    return d;
}

static void drop_scratch(const std::string &dir, const std::string &old_cwd) {
    fs::current_path(old_cwd);
    std::error_code ec;
    // Owner rights come back first, since a test that removed them could make remove_all fail; ec
    // keeps such failures from throwing.
    fs::permissions(dir, fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(dir, ec);
}

void SimTest::SetUp() {
    dir = make_scratch(old_cwd);
    fresh_machine(&CONFIG_K128C);
}

void SimTest::TearDown() { drop_scratch(dir, old_cwd); }

void SimConfigTest::SetUp() {
    dir = make_scratch(old_cwd);
    fresh_machine(GetParam());
}

void SimConfigTest::TearDown() { drop_scratch(dir, old_cwd); }

} // namespace kbtest
