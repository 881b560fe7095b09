// kbtool: writes a build's default code file and lists code files, with the same
// model and listing code as the program, on the simulated PC's DOS files.
//
//   kbtool CONFIG defaults FILE     the code file the editor starts with when none exists
//   kbtool CONFIG list FILE [OUT]   the listing of FILE into OUT (default "aaa")
//   kbtool CONFIG export|import|diff ...   layouts as JSON text (host/layouttext/commands.h)
//   kbtool CONFIG legends FILE OUT ...  printable legend sheets (host/legends/)
//
// Both replace their output only when it is complete, and never a read-only file; a
// FILE that is no code file of CONFIG, and an OUT that is FILE itself, are refused.
// A host program: it is not part of the core and is not built for DOS.
#include <cstdio>
#include <cstring>
#include <string>

#include "app/main.h"
#include "capture/codetables.h"
#include "host/layouttext/commands.h"
#include "host/legends/command.h"
#include "model/codefile.h"
#include "model/config.h"
#include "model/layout.h"
#include "platform/sim/devices.h"
#include "platform/sim/machine.h"
#include "tools/listing.h"

namespace {

constexpr int EXIT_FAILED = 1;
constexpr int EXIT_USAGE = 2;

int usage() {
    std::fputs("usage: kbtool CONFIG defaults FILE\n"
               "       kbtool CONFIG list FILE [OUT]\n"
               "       kbtool CONFIG legends FILE OUT [--size MM] [--paper a4|letter]   (host/legends/README.md)\n"
               "CONFIG is one of k128c k120m k120c k78m k78c.\n"
               "defaults writes the code file the editor starts with when none exists;\n"
               "list writes the listing of code file FILE to OUT (default \"" LISTING_FILE "\").\n",
               stderr);
    std::fputs(layouttext::USAGE, stderr);
    return EXIT_USAGE;
}

int fail(const std::string &what) {
    std::fprintf(stderr, "kbtool: %s\n", what.c_str());
    return EXIT_FAILED;
}

// The layout of the editor's start without a code file: its failed first READ_KEY has
// put the 120-key builds' right-arrow names in force, then the symbols come from the
// legends.
int write_defaults(const char *file) {
    SET_RIGHTARROW();
    DEFAULT_SYMBOLS();
    if (WRITE_KEY(file) != 0) return fail(std::string("cannot write ") + file);
    return 0;
}

int write_listing(const char *file, const char *out) {
    switch (READ_CODEFILE(file)) {
    case 0: break;
    case CODEFILE_WRONG_SIZE:
        return fail(std::string(file) + " is not a " + std::to_string(NKEYS) + " keys code file (" +
                    std::to_string(CODEFILE_SIZE(NKEYS)) + " bytes)");
    default: return fail(std::string("cannot read ") + file);
    }
    switch (DO_PRINT_OF(file, out)) {
    case 0: return 0;
    case PRINT_OVER_CODEFILE: return fail(std::string("the listing would replace the code file ") + file);
    default: return fail(std::string("cannot write ") + out);
    }
}

int run(int argc, char **argv) {
    if (argc < 4) return usage();
    const KBCONFIG *cfg = FIND_CONFIG(argv[1]);
    if (!cfg) return usage();
    INIT_PROGRAM(cfg);
    const char *command = argv[2];
    if (std::strcmp(command, "defaults") == 0 && argc == 4) return write_defaults(argv[3]);
    if (std::strcmp(command, "list") == 0 && (argc == 4 || argc == 5))
        return write_listing(argv[3], argc == 5 ? argv[4] : LISTING_FILE);
    int text = layouttext::command(command, argc - 3, argv + 3);
    if (text >= 0) return text;
    if (std::strcmp(command, "legends") == 0) return legends::command(argc - 3, argv + 3);
    return usage();
}

} // namespace

int main(int argc, char **argv) {
    sim::boot();
    int status = run(argc, argv);
    sim::power_off();
    return status;
}

