// kbtool export, import and diff.
#include "host/layouttext/commands.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "host/layouttext/layouttext.h"
#include "platform/pc.h"

namespace layouttext {

const char *const USAGE =
    "usage: kbtool CONFIG export FILE [OUT.json]\n"
    "       kbtool CONFIG import IN.json FILE\n"
    "       kbtool CONFIG diff A B\n"
    "export writes code file FILE as JSON text to OUT.json (standard output without it);\n"
    "import checks IN.json whole and only then writes it into code file FILE;\n"
    "diff prints the differences of two layouts, each a code file or JSON text\n"
    "(status 0 equal, 1 different, 2 error).\n";

namespace {

constexpr int DONE = 0;
constexpr int FAILED = 1;
constexpr int INVALID = 2;
// Negative, so the caller can tell it from the exit statuses 0 to 2: kbtool's run() returns any
// result of 0 or more and tries its other commands on this one.
constexpr int NOT_MINE = -1;

// Hands STATUS back, so a caller can report and return in one statement.
int say(int status, const std::string &message) {
    std::fprintf(stderr, "kbtool: %s\n", message.c_str());
    return status;
}

// TEXT to the standard output: true when all of it went out.
bool to_stdout(const std::string &text) {
    // The flush is part of the test, since buffered output can fail as late as that. An empty TEXT
    // succeeds, as 0 bytes written equals its size.
    return std::fwrite(text.data(), 1, text.size(), stdout) == text.size() && std::fflush(stdout) == 0;
}

int export_layout(const char *file, const char *out) {
    Layout layout;
    std::string error;
    ReadResult r = read_code_file(file, &layout, &error);
    if (r != READ_OK) return say(r == READ_FAILED ? FAILED : INVALID, error);
    std::string text = to_json(layout);
    if (!out) return to_stdout(text) ? DONE : say(FAILED, "cannot write the standard output");
    // Checked before OUT is written, because writing it would destroy the layout just read.
    if (DOS_SAME_FILE(file, out)) return say(FAILED, std::string("the JSON text would replace the code file ") + file);
    return write_host_file(out, text) ? DONE : say(FAILED, std::string("cannot write ") + out);
}

int import_layout(const char *in, const char *file) {
    std::string text, error;
    if (!read_host_file(in, &text)) return say(FAILED, std::string("cannot read ") + in);
    Layout layout;
    // The whole text is parsed against the active configuration before FILE is touched, so a text
    // that is refused leaves FILE as it was.
    if (!from_json(text, KBCFG, &layout, &error)) return say(INVALID, std::string(in) + ": " + error);
    if (DOS_SAME_FILE(in, file)) return say(FAILED, std::string("the code file would replace the JSON text ") + in);
    return write_code_file(layout, file) ? DONE : say(FAILED, std::string("cannot write ") + file);
}

int diff_layouts(const char *a, const char *b) {
    Layout left, right;
    std::string error;
    // A is read first and B only if that worked, so the error is about the first file that failed.
    // Every failure here gives 2, even an unreadable file, because 1 means that the layouts
    // differ.
    if (read_layout_file(a, &left, &error) != READ_OK || read_layout_file(b, &right, &error) != READ_OK)
        return say(INVALID, error);
    std::string lines;
    for (const std::string &d : differences(left, right)) lines += d + "\n";
    if (!to_stdout(lines)) return say(INVALID, "cannot write the standard output");
    return lines.empty() ? 0 : 1;
}

} // namespace

// ARGC counts only the words after the command's name: "export A B" arrives with 2. A known name
// with a wrong count also gives NOT_MINE.
int command(const char *name, int argc, char **argv) {
    if (std::strcmp(name, "export") == 0 && (argc == 1 || argc == 2)) return export_layout(argv[0], argc == 2 ? argv[1] : nullptr);
    if (std::strcmp(name, "import") == 0 && argc == 2) return import_layout(argv[0], argv[1]);
    if (std::strcmp(name, "diff") == 0 && argc == 2) return diff_layouts(argv[0], argv[1]);
    return NOT_MINE;
}

} // namespace layouttext
