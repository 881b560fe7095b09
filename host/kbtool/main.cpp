// kbtool: writes a build's default code file and lists code files, with the same
// model and listing code as the program, on the simulated PC's DOS files; layouts as
// JSON text (host/layouttext/) and legend sheets (host/legends/).
//
//   kbtool CONFIG defaults [--force] FILE   the code file the editor starts with when none exists
//   kbtool CONFIG list FILE [OUT]           the listing of a layout FILE into OUT (default "aaa")
//   kbtool CONFIG export|import|diff ...    layouts as JSON text (host/layouttext/commands.h)
//   kbtool CONFIG legends FILE OUT ...      printable legend sheets (host/legends/)
//   kbtool --help | --version
//
// The command line: the subcommands and their options are the table SUBCOMMANDS, the
// one source of the usage, of each subcommand's help and of the parse. Options stand
// anywhere after the subcommand, as --opt=value or --opt value; "--" ends them; "-h"
// or "--help" there shows the subcommand's help. An unknown configuration,
// subcommand or option, a value missing and operands that do not fit are each one
// line on stderr, with status 2; a help or the version goes to stdout, status 0.
//
// defaults replaces no file that exists unless told to (--force). Both replace their
// output only when it is complete, and never a read-only file or one that is no
// plain file (a link that leads nowhere among them); a FILE that is no layout of
// CONFIG (a code file or its JSON text), and an OUT that is FILE itself, are refused.
// "-" (and /dev/stdout, /dev/fd/N) is the standard output, and for FILE the standard
// input. Every refusal says why.
// A host program: it is not part of the core and is not built for DOS.
#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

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

#ifndef KBPROG_VERSION
#error "KBPROG_VERSION must be given by the build"
#endif

namespace {

constexpr int EXIT_DONE = 0;
constexpr int EXIT_FAILED = 1;
constexpr int EXIT_USAGE = 2;

// The configurations' names, "k128c k120m k120c k78m k78c".
const std::string CONFIGS = [] {
    std::string names;
    for (INT16 i = 0; const KBCONFIG *c = CONFIG_AT(i); i++) names += std::string(names.empty() ? "" : " ") + c->NAME;
    return names;
}();

int fail(const std::string &what) {
    std::fprintf(stderr, "kbtool: %s\n", what.c_str());
    return EXIT_FAILED;
}

// ---- the subcommands ----------------------------------------------------------------

// What the command line gave a subcommand: its operands in order, and the options
// given with their values ("" for an option without one).
struct Call {
    std::vector<std::string> operands;
    std::map<std::string, std::string> options;
    bool has(const char *name) const { return options.count(name) != 0; }
    const char *value(const char *name) const {
        auto o = options.find(name);
        return o == options.end() ? nullptr : o->second.c_str();
    }
};

// The layout of the editor's start without a code file: its failed first READ_KEY has
// put the 120-key builds' right-arrow names in force, then the symbols come from the
// legends.
int write_defaults(const Call &c) {
    const std::string &file = c.operands[0];
    struct stat st;
    if (!c.has("--force") && hostfiles::stream_of(file, true) < 0 && lstat(file.c_str(), &st) == 0)
        return fail(file + " exists: defaults replaces a file only with --force");
    SET_RIGHTARROW();
    DEFAULT_SYMBOLS();
    std::string error;
    return layouttext::write_model_file(file, &error) ? EXIT_DONE : fail(error);
}

int write_listing(const Call &c) {
    const std::string &file = c.operands[0];
    const std::string out = c.operands.size() > 1 ? c.operands[1] : LISTING_FILE;
    std::string error; // the listing is written from the layout in memory
    if (layouttext::read_layout_into_model(file, &error) != layouttext::READ_OK) return fail(error);
    if (hostfiles::same_file(file, out)) return fail("the listing would replace the code file " + file);
    int fd = hostfiles::stream_of(out, true);
    if (fd >= 0) {
        hostfiles::StreamOutput stream(fd);
        if (DO_PRINT_TO(stream.path()) != 0) return fail("cannot write " + hostfiles::shown(out, true) + ": " +
                                                         hostfiles::why_not_written(stream.path()));
        if (!stream.finish(&error)) return fail("cannot write " + hostfiles::shown(out, true) + ": " + error);
        return EXIT_DONE;
    }
    if (DO_PRINT_TO(out.c_str()) != 0) return fail("cannot write " + out + ": " + hostfiles::why_not_written(out));
    return EXIT_DONE;
}

int export_layout(const Call &c) {
    return layouttext::export_layout(c.operands[0].c_str(), c.operands.size() > 1 ? c.operands[1].c_str() : "-");
}
int import_layout(const Call &c) { return layouttext::import_layout(c.operands[0].c_str(), c.operands[1].c_str()); }
int diff_layouts(const Call &c) { return layouttext::diff_layouts(c.operands[0].c_str(), c.operands[1].c_str()); }
int write_legends(const Call &c) {
    return legends::command(c.operands[0], c.operands[1], c.value("--size"), c.value("--paper"));
}

struct Option {
    const char *name;
    const char *value; // the value's name in the help, or null for an option without one
    const char *help;
};

struct Subcommand {
    const char *name;
    const char *synopsis;         // what follows the name in a usage line
    const char *operands;         // the operands, as "wants ..." says them
    size_t least, most;           // how many operands
    std::vector<Option> options;  // besides -h, --help
    const char *summary;          // one line for the usage
    const char *details;          // the subcommand's help: what it does, its exit statuses
    int (*run)(const Call &);
};

const std::vector<Subcommand> SUBCOMMANDS = {
    {"defaults", "[--force] FILE", "FILE", 1, 1,
     {{"--force", nullptr, "replace FILE when it exists"}},
     "the code file the editor starts with",
     "Writes the code file the editor of build CONFIG starts with when it finds none:\n"
     "the build's default layout. A FILE that exists is replaced only with --force,\n"
     "and never when it is read-only or no plain file.\n"
     "Exit status: 0 written; 1 FILE refused or not written.\n",
     write_defaults},
    {"list", "FILE [OUT]", "FILE and perhaps OUT", 1, 2, {},
     "the listing of FILE into OUT (default " LISTING_FILE ")",
     "Writes the printable listing of layout FILE (a code file of CONFIG or its JSON\n"
     "text) to OUT, as the editor's File menu writes it; OUT is \"" LISTING_FILE "\" unless given.\n"
     "Exit status: 0 written; 1 FILE cannot be read or is no layout of CONFIG, or OUT\n"
     "cannot be written.\n",
     write_listing},
    {"export", "FILE [OUT.json]", "FILE and perhaps OUT.json", 1, 2, {},
     "code file FILE as JSON (to standard output)",
     "Writes code file FILE as JSON text, one key per line, to OUT.json (the standard\n"
     "output without it).\n"
     "Exit status: 0 written; 1 FILE cannot be read or OUT.json cannot be written;\n"
     "2 FILE is no code file of CONFIG.\n",
     export_layout},
    {"import", "IN.json FILE", "IN.json and FILE", 2, 2, {},
     "JSON into code file FILE, if all is valid",
     "Checks the JSON text IN.json whole and only then writes it into code file FILE.\n"
     "A key string may be given by its \"text\" alone: its codes are then those of the\n"
     "US keyboard's keys for its characters.\n"
     "Exit status: 0 written; 1 IN.json cannot be read or FILE cannot be written;\n"
     "2 IN.json is no valid layout of CONFIG (nothing is written).\n",
     import_layout},
    {"diff", "A B", "A and B", 2, 2, {},
     "the differences of two layouts",
     "Prints the differences from layout A to layout B, one line each, in key order;\n"
     "each side is a code file of CONFIG or its JSON text.\n"
     "Exit status: 0 equal; 1 different; 2 an error.\n",
     diff_layouts},
    {"legends", "[--size MM] [--paper a4|letter] FILE OUT", "FILE and OUT", 2, 2,
     {{"--size", "MM", "inserts of MM millimetres (default 14)"},
      {"--paper", "a4|letter", "the paper (default a4)"}},
     "the keycap legend sheets: .pdf, .svg, .png",
     "Writes the printable inserts for the keycaps of layout FILE (a code file of\n"
     "CONFIG or its JSON text): one square per key and key-lock position, with cut\n"
     "lines, at real size. OUT's extension chooses the format: .pdf, .svg or .png\n"
     "(300 dpi); pages after the first of an SVG or PNG go to OUT-2, OUT-3 ...\n"
     "SOURCE_DATE_EPOCH fixes the date in the header.\n"
     "Exit status: 0 written; 1 OUT cannot be written; 2 bad arguments, or FILE cannot\n"
     "be read or is no layout of CONFIG.\n",
     write_legends},
};

const Subcommand *find_subcommand(const std::string &name) {
    for (const Subcommand &s : SUBCOMMANDS)
        if (name == s.name) return &s;
    return nullptr;
}

std::string subcommand_names() {
    std::string names;
    for (const Subcommand &s : SUBCOMMANDS) names += std::string(names.empty() ? "" : " ") + s.name;
    return names;
}

// "  --size MM   inserts of ..." with the option in a column INDENT in, WIDTH wide.
std::string option_line(int indent, int width, const char *name, const char *value, const char *help) {
    std::string left = std::string(name) + (value ? std::string(" ") + value : "");
    char line[160];
    std::snprintf(line, sizeof line, "%*s%-*s %s\n", indent, "", width, left.c_str(), help);
    return line;
}

// ---- help and usage -------------------------------------------------------------------

std::string usage_text() {
    std::string t = "usage: kbtool CONFIG SUBCOMMAND [OPTIONS] OPERANDS...\n"
                    "       kbtool --help | --version\n"
                    "The kbprog programs' code files, listings, layouts as JSON text, legend sheets.\n"
                    "CONFIG is the build: " + CONFIGS + " (kbprog128c ... kbprog78c).\n\n"
                    "Subcommands:\n";
    for (const Subcommand &s : SUBCOMMANDS) {
        std::string head = std::string(s.name) + " " + s.synopsis;
        char line[200];
        if (head.size() <= 28) std::snprintf(line, sizeof line, "  %-28s %s\n", head.c_str(), s.summary);
        else std::snprintf(line, sizeof line, "  %s\n  %-28s %s\n", head.c_str(), "", s.summary);
        t += line;
        for (const Option &o : s.options) t += option_line(6, 24, o.name, o.value, o.help);
    }
    t += "\nA layout (FILE, A, B) is a code file of CONFIG or its JSON text; \"-\" is the\n"
         "standard input or output. Options go anywhere after the subcommand, as\n"
         "--opt=value or --opt value; \"--\" ends them. Wrong arguments: status 2.\n"
         "kbtool CONFIG SUBCOMMAND --help tells more of each; man kbtool tells all.\n";
    return t;
}

std::string help_text(const Subcommand &s) {
    std::string t = std::string("usage: kbtool CONFIG ") + s.name + " " + s.synopsis + "\n" + s.details +
                    "CONFIG is one of " + CONFIGS + ". \"-\" is the standard input or output.\n\nOptions:\n";
    for (const Option &o : s.options) t += option_line(2, 20, o.name, o.value, o.help);
    t += option_line(2, 20, "-h, --help", nullptr, "this text");
    return t;
}

int show(const std::string &text) {
    std::string why;
    if (hostfiles::write_stream(1, text, &why)) return EXIT_DONE;
    std::fprintf(stderr, "kbtool: cannot write the standard output: %s\n", why.c_str());
    return EXIT_FAILED;
}

int wrong(const std::string &what) {
    std::fprintf(stderr, "kbtool: %s\n", what.c_str());
    return EXIT_USAGE;
}

bool is_help(const std::string &w) { return w == "--help" || w == "-h"; }

// The words after subcommand S into *CALL: -1 when they fit it, else the exit status
// (a help shown, or a wrong word said).
int parse(const Subcommand &s, int argc, char **argv, Call *call) {
    bool options_done = false;
    for (int i = 0; i < argc; i++) {
        const std::string w = argv[i];
        if (options_done || w == "-" || w.empty() || w[0] != '-') {
            call->operands.push_back(w);
            continue;
        }
        if (w == "--") {
            options_done = true;
            continue;
        }
        if (is_help(w)) return show(help_text(s));
        const size_t eq = w.find('=');
        const std::string name = w.substr(0, eq);
        const Option *option = nullptr;
        for (const Option &o : s.options)
            if (name == o.name) option = &o;
        if (!option) return wrong(std::string(s.name) + ": unknown option " + name + " (kbtool CONFIG " + s.name + " --help)");
        std::string value;
        if (!option->value) {
            if (eq != std::string::npos) return wrong(name + " takes no value");
        } else if (eq != std::string::npos) {
            value = w.substr(eq + 1);
        } else if (i + 1 < argc) {
            value = argv[++i];
        } else {
            return wrong(name + " wants a value (" + option->value + ")");
        }
        call->options[name] = value;
    }
    if (call->operands.size() < s.least || call->operands.size() > s.most)
        return wrong(std::string(s.name) + " wants " + s.operands + " (kbtool CONFIG " + s.name + " --help)");
    return -1;
}

int run(int argc, char **argv) {
    if (argc < 2) {
        std::fputs(usage_text().c_str(), stderr);
        return EXIT_USAGE;
    }
    const std::string first = argv[1];
    if (is_help(first)) return show(usage_text());
    if (first == "--version") return show("kbtool " KBPROG_VERSION " (kbprog, builds " + CONFIGS + ")\n");
    if (!first.empty() && first[0] == '-') return wrong("unknown option " + first + " (kbtool --help)");
    const KBCONFIG *cfg = FIND_CONFIG(argv[1]);
    if (!cfg) return wrong("unknown configuration \"" + first + "\" (one of " + CONFIGS + ")");
    if (argc < 3) return wrong("a subcommand is missing after " + first + " (one of " + subcommand_names() + ")");
    const std::string name = argv[2];
    if (is_help(name)) return show(usage_text());
    const Subcommand *s = find_subcommand(name);
    if (!s) return wrong("unknown subcommand \"" + name + "\" (one of " + subcommand_names() + ")");
    Call call;
    int status = parse(*s, argc - 3, argv + 3, &call);
    if (status >= 0) return status;
    INIT_PROGRAM(cfg);
    return s->run(call);
}

} // namespace

int main(int argc, char **argv) {
    sim::boot();
    int status = run(argc, argv);
    sim::power_off();
    return status;
}
