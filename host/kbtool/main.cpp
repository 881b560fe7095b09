// kbtool: writes a build's default code file and lists code files, with the same
// model and listing code as the program, on the simulated PC's DOS files.
//
//   kbtool CONFIG defaults [--force] FILE   the code file the editor starts with when none exists
//   kbtool CONFIG list FILE [OUT]           the listing of FILE into OUT (default "aaa")
//   kbtool CONFIG export|import|diff ...    layouts as JSON text (host/layouttext/commands.h)
//   kbtool CONFIG legends FILE OUT ...      printable legend sheets (host/legends/)
//
// defaults replaces no file that exists unless told to (--force). Both replace their
// output only when it is complete, and never a read-only file or one that is no
// plain file (a link that leads nowhere among them); a FILE that is no code file of
// CONFIG, and an OUT that is FILE itself, are refused. "-" (and /dev/stdout,
// /dev/fd/N) is the standard output, and for FILE the standard input. Every refusal
// says why.
// A host program: it is not part of the core and is not built for DOS.
#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "app/main.h"
#include "capture/codetables.h"
#include "host/files/files.h"
#include "host/layouttext/commands.h"
#include "host/layouttext/layouttext.h"
#include "host/legends/command.h"
#include "model/codefile.h"
#include "model/config.h"
#include "model/layout.h"
#include "platform/sim/devices.h"
#include "platform/sim/dos.h"
#include "platform/sim/machine.h"
#include "tools/listing.h"

namespace {

constexpr int EXIT_FAILED = 1;
constexpr int EXIT_USAGE = 2;

int usage() {
    std::fputs("usage: kbtool CONFIG defaults [--force] FILE\n"
               "       kbtool CONFIG list FILE [OUT]\n"
               "       kbtool CONFIG legends FILE OUT [--size MM] [--paper a4|letter]   (host/legends/README.md)\n"
               "CONFIG is one of k128c k120m k120c k78m k78c.\n"
               "defaults writes the code file the editor starts with when none exists (--force: over one that does);\n"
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
int write_defaults(const std::string &file, bool force) {
    struct stat st;
    if (!force && hostfiles::stream_of(file, true) < 0 && lstat(file.c_str(), &st) == 0)
        return fail(file + " exists: defaults replaces a file only with --force");
    SET_RIGHTARROW();
    DEFAULT_SYMBOLS();
    std::string error;
    return layouttext::write_model_file(file, &error) ? 0 : fail(error);
}

int write_listing(const std::string &file, const std::string &out) {
    layouttext::Layout layout;
    std::string error;
    SET_RIGHTARROW(); // as READ_CODEFILE does
    if (layouttext::read_code_file(file, &layout, &error) != layouttext::READ_OK) return fail(error);
    if (hostfiles::same_file(file, out)) return fail("the listing would replace the code file " + file);
    int fd = hostfiles::stream_of(out, true);
    if (fd >= 0) {
        hostfiles::StreamOutput stream(fd);
        if (DO_PRINT_TO(stream.path()) != 0) return fail("cannot write " + hostfiles::shown(out, true) + ": " +
                                                         hostfiles::why_not_written(stream.path()));
        if (!stream.finish(&error)) return fail("cannot write " + hostfiles::shown(out, true) + ": " + error);
        return 0;
    }
    if (DO_PRINT_TO(out.c_str()) != 0) return fail("cannot write " + out + ": " + hostfiles::why_not_written(out));
    return 0;
}

int run(int argc, char **argv) {
    if (argc < 4) return usage();
    const KBCONFIG *cfg = FIND_CONFIG(argv[1]);
    if (!cfg) return usage();
    INIT_PROGRAM(cfg);
    const char *command = argv[2];
    if (std::strcmp(command, "defaults") == 0) {
        if (argc == 4 && std::strcmp(argv[3], "--force") != 0) return write_defaults(argv[3], false);
        if (argc == 5 && std::strcmp(argv[3], "--force") == 0) return write_defaults(argv[4], true);
        if (argc == 5 && std::strcmp(argv[4], "--force") == 0) return write_defaults(argv[3], true);
        return usage();
    }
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

