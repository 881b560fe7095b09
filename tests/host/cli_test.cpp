// The command lines of the built programs as a user types them: help and version,
// unknown words, options as --opt=value and --opt value. Each line's output goes to
// the stream it names and the other stays empty; its exit status. The five programs
// run without a display: a --version or --help that opened the editor would wait for
// keys and be stopped by the time-out.
#include <cstring>
#include <string>
#include <vector>

#include "model/config.h"
#include "tests/support/simfixture.h"

namespace {

using kbtest::read_file;

const std::string BIN = KB_BINARY_DIR;
// Written as a NAME=value word so that it can stand before a command in the shell.
// print_suppressions=0 stops the leak checker from listing the leaks it passed over, which would
// otherwise land in the error output that many rows expect to be empty.
const char *const LSAN = "LSAN_OPTIONS=suppressions=" KB_SOURCE_DIR "/tests/host/lsan.supp:print_suppressions=0";

enum Stream { OUT, ERR };

// One row of the table, filled by position in lines(), so the order of the fields matters.
struct Line {
    std::string program, args;
    int status;
    Stream stream;       // where the text goes; the other stream stays empty
    // An empty text matches whatever the stream holds.
    std::string text;    // the stream's text begins with it
    std::string exactly; // when not empty: the stream's whole text
};

struct Outcome {
    int status;
    std::string out, err;
};

// Goes through the shell, which splits args into words, and catches the two streams in separate
// files of the current directory. Standard input is /dev/null, so nothing can wait for typed input
// there. A program still running after 20 seconds is ended by timeout, whose status 124 is none
// that the tables expect.
Outcome run(const std::string &program, const std::string &args) {
    std::string cmd = "env -u DISPLAY -u WAYLAND_DISPLAY -u KBPROG_SIM_SCRIPT " + std::string(LSAN) + " timeout 20 " +
                      BIN + "/" + program + " " + args + " >cli.out 2>cli.err </dev/null";
    // The members of a braced list are evaluated from left to right, so the command has finished
    // before its two files are read.
    Outcome o{kbtest::run_command(cmd), read_file("cli.out"), read_file("cli.err")};
    std::remove("cli.out");
    std::remove("cli.err");
    return o;
}

// An unknown config gives "?" as the title instead of reading through a null pointer; the row then
// fails as an ordinary mismatch. This matters because lines() calls it while the tests are being
// registered, outside any test body.
std::string version_of(const char *deliverable, const char *config) {
    const KBCONFIG *cfg = FIND_CONFIG(config);
    return std::string(deliverable) + " " KBPROG_VERSION " (" + (cfg ? cfg->TITLE : "?") + ")\n";
}

std::vector<Line> lines() {
    std::vector<Line> l;
    const char *const DELIVERABLES[][2] = {{"kbprog128c", "k128c"}, {"kbprog120m", "k120m"}, {"kbprog120c", "k120c"},
                                           {"kbprog78m", "k78m"},   {"kbprog78c", "k78c"}};
    // Three rows for each program: the plain option, the option in capitals with another one after
    // it, and help asked for after another option. In the first two the version must be the whole
    // output; for help only the title line is compared.
    for (const auto &d : DELIVERABLES) {
        const KBCONFIG *cfg = FIND_CONFIG(d[1]);
        const std::string version = version_of(d[0], d[1]);
        l.push_back({d[0], "--version", 0, OUT, version, version});
        l.push_back({d[0], "--VERSION -PROGRAM=none.cod", 0, OUT, version, version});
        l.push_back({d[0], "-repeat --help", 0, OUT, std::string(cfg ? cfg->TITLE : "?") + "\n", ""});
    }
    // The tail shared by the messages for an unknown and for a missing subcommand.
    const std::string subcommands = "(one of defaults list export import diff legends)";
    // Longer outputs give only their beginning in text, while one-line messages stand whole in
    // exactly.
    l.insert(l.end(), {
        // help and version
        {"kbtool", "--help", 0, OUT, "usage: kbtool CONFIG SUBCOMMAND [OPTIONS] OPERANDS...\n", ""},
        {"kbtool", "-h", 0, OUT, "usage: kbtool CONFIG SUBCOMMAND [OPTIONS] OPERANDS...\n", ""},
        {"kbtool", "k78c --help", 0, OUT, "usage: kbtool CONFIG SUBCOMMAND [OPTIONS] OPERANDS...\n", ""},
        {"kbtool", "--version", 0, OUT, "kbtool " KBPROG_VERSION " (kbprog", ""},
        {"kbtool", "k128c defaults --help", 0, OUT, "usage: kbtool CONFIG defaults [--force] FILE\n", ""},
        {"kbtool", "k128c defaults x.cod -h", 0, OUT, "usage: kbtool CONFIG defaults [--force] FILE\n", ""},
        {"kbtool", "k128c list --help", 0, OUT, "usage: kbtool CONFIG list FILE [OUT]\n", ""},
        {"kbtool", "k128c export --help", 0, OUT, "usage: kbtool CONFIG export FILE [OUT.json]\n", ""},
        {"kbtool", "k128c import --help", 0, OUT, "usage: kbtool CONFIG import IN.json FILE\n", ""},
        {"kbtool", "k128c diff -h", 0, OUT, "usage: kbtool CONFIG diff A B\n", ""},
        {"kbtool", "k128c legends --help", 0, OUT, "usage: kbtool CONFIG legends [--size MM] [--paper a4|letter] FILE OUT\n", ""},
        // a missing or unknown word, named in one line
        {"kbtool", "", 2, ERR, "usage: kbtool CONFIG SUBCOMMAND [OPTIONS] OPERANDS...\n", ""},
        {"kbtool", "--frob", 2, ERR, "", "kbtool: unknown option --frob (kbtool --help)\n"},
        {"kbtool", "k999 list x.cod", 2, ERR, "", "kbtool: unknown configuration \"k999\" (one of k128c k120m k120c k78m k78c)\n"},
        {"kbtool", "k128c frob", 2, ERR, "", "kbtool: unknown subcommand \"frob\" " + subcommands + "\n"},
        {"kbtool", "k128c", 2, ERR, "", "kbtool: a subcommand is missing after k128c " + subcommands + "\n"},
        {"kbtool", "k128c legends t.cod s.pdf --colour=red", 2, ERR, "",
         "kbtool: legends: unknown option --colour (kbtool CONFIG legends --help)\n"},
        {"kbtool", "k128c list -x t.cod", 2, ERR, "", "kbtool: list: unknown option -x (kbtool CONFIG list --help)\n"},
        {"kbtool", "k128c defaults --force=yes x.cod", 2, ERR, "", "kbtool: --force takes no value\n"},
        {"kbtool", "k128c legends t.cod s.pdf --size", 2, ERR, "", "kbtool: --size wants a value (MM)\n"},
        {"kbtool", "k128c legends t.cod s.pdf --paper=a5", 2, ERR, "", "kbtool: unknown paper \"a5\"\n"},
        // options as --opt=value and --opt value, anywhere after the subcommand; "--" ends them
        {"kbtool", "k128c legends t.cod s.pdf", 0, OUT, "", "134 inserts on 1 page: s.pdf\n"},
        {"kbtool", "k128c legends --size=20 t.cod s.pdf", 0, OUT, "", "134 inserts on 2 pages: s.pdf\n"},
        {"kbtool", "k128c legends t.cod s.pdf --paper letter --size 30", 0, OUT, "", "134 inserts on 4 pages: s.pdf\n"},
        {"kbtool", "k128c legends t.cod --paper=letter s.pdf --size=30", 0, OUT, "", "134 inserts on 4 pages: s.pdf\n"},
        {"kbtool", "k128c defaults --force t.cod", 0, OUT, "", ""},
        // the wrapper
        {"real-keyboard", "--help", 0, OUT, "usage: real-keyboard [--port PORT] [--log FILE] PROGRAM [ARGS...]\n", ""},
        {"real-keyboard", "-h", 0, OUT, "usage: real-keyboard [--port PORT] [--log FILE] PROGRAM [ARGS...]\n", ""},
        {"real-keyboard", "--version", 0, OUT, "", "real-keyboard " KBPROG_VERSION " (kbprog)\n"},
        {"real-keyboard", "--frob=1 kbprog128c", 1, ERR, "", "real-keyboard: unknown option --frob (real-keyboard --help)\n"},
        {"real-keyboard", "--port", 1, ERR, "", "real-keyboard: --port wants a value (real-keyboard --help)\n"},
        {"real-keyboard", "", 1, ERR, "usage: real-keyboard [--port PORT] [--log FILE] PROGRAM [ARGS...]", ""},
    });
    return l;
}

class CommandLine : public kbtest::SimTest, public ::testing::WithParamInterface<Line> {};

TEST_P(CommandLine, GoesToItsStreamWithItsStatus) {
    const Line &line = GetParam();
    // Made anew for every row, since the legends rows read t.cod and the row with defaults --force
    // needs a file to replace.
    ASSERT_EQ(kbtest::run_command(BIN + "/kbtool k128c defaults t.cod >/dev/null"), 0);
    Outcome o = run(line.program, line.args);
    EXPECT_EQ(o.status, line.status) << o.err;
    const std::string &shown = line.stream == OUT ? o.out : o.err;
    const std::string &other = line.stream == OUT ? o.err : o.out;
    // compare looks at no more than the first text.size() characters, so longer output passes,
    // while output shorter than text is unequal.
    EXPECT_EQ(shown.compare(0, line.text.size(), line.text), 0) << shown;
    // Because an empty string means no check, a row cannot demand silence on its own stream:
    // "defaults --force t.cod" checks just the status and the other stream.
    if (!line.exactly.empty()) {
        EXPECT_EQ(shown, line.exactly);
    }
    EXPECT_EQ(other, "");
    EXPECT_FALSE(kbtest::file_exists("--help")) << "a help taken for a file name";
}

// Test names may hold only letters, digits and underscores and must be unique; the index separates
// rows whose names become alike. The row "kbtool" with "-h" comes 17th, after the fifteen program
// rows and "--help", and is named kbtool__h_16.
INSTANTIATE_TEST_SUITE_P(Lines, CommandLine, ::testing::ValuesIn(lines()), [](const auto &info) {
    std::string name = info.param.program + "_" + info.param.args;
    // The cast keeps a negative char out of isalnum, which is defined only for unsigned char
    // values and EOF.
    for (char &c : name)
        if (!isalnum(static_cast<unsigned char>(c))) c = '_';
    return name + "_" + std::to_string(info.index);
});

// Every option of every subcommand is in its help and in the usage; the usage names
// every subcommand.
class Helps : public kbtest::SimTest {};

TEST_F(Helps, EveryOptionIsInThem) {
    // Kept by hand: a new subcommand or option is checked only once it is entered here, spelled
    // with its value as the help prints it.
    const struct {
        const char *subcommand;
        std::vector<const char *> options;
    } SUBCOMMANDS[] = {
        {"defaults", {"--force"}}, {"list", {}}, {"export", {}}, {"import", {}}, {"diff", {}},
        {"legends", {"--size MM", "--paper a4|letter"}},
    };
    const std::string usage = run("kbtool", "--help").out;
    for (const auto &s : SUBCOMMANDS) {
        SCOPED_TRACE(s.subcommand);
        const std::string help = run("kbtool", std::string("k128c ") + s.subcommand + " --help").out;
        // The line break and two spaces tie the match to the start of an entry, and the space
        // after the name keeps a longer word from passing for it.
        EXPECT_NE(usage.find(std::string("\n  ") + s.subcommand + " "), std::string::npos) << usage;
        EXPECT_NE(help.find("  -h, --help "), std::string::npos) << help;
        for (const char *o : s.options) {
            // In a subcommand's own help an option starts a line after two spaces, as in "  --size
            // MM "; in the general usage it is looked for after at least six.
            EXPECT_NE(help.find(std::string("\n  ") + o + " "), std::string::npos) << o << "\n" << help;
            EXPECT_NE(usage.find(std::string("      ") + o + " "), std::string::npos) << o << "\n" << usage;
        }
    }
}

// A file whose name begins with "-" is reached after "--".
TEST_F(Helps, AFileNamedLikeAnOptionAfterTheEndOfTheOptions) {
    // This run creates the file that the listing below reads, so the order matters.
    EXPECT_EQ(run("kbtool", "k128c defaults -- -x.cod").status, 0);
    EXPECT_TRUE(kbtest::file_exists("-x.cod"));
    // The last "-" still means the standard output although it follows "--", hence the check that
    // something was printed.
    Outcome listed = run("kbtool", "k128c list -- -x.cod -");
    EXPECT_EQ(listed.status, 0) << listed.err;
    EXPECT_NE(listed.out, "");
}

} // namespace
