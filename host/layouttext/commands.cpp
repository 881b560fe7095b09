// kbtool export, import and diff.
#include "host/layouttext/commands.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "host/files/files.h"
#include "host/layouttext/layouttext.h"

namespace layouttext {

namespace {

// Each command reads its whole input into a Layout before it writes anything, so bad input leaves
// the output untouched. Failures leave through say, which prints the message and hands back the
// status to return. Export and import split failures into FAILED and INVALID; diff cannot, because
// its 1 already means "different".
constexpr int DONE = 0;
constexpr int FAILED = 1;
constexpr int INVALID = 2;

int say(int status, const std::string &message) {
    std::fprintf(stderr, "kbtool: %s\n", message.c_str());
    return status;
}

} // namespace

int export_layout(const char *file, const char *out) {
    Layout layout;
    std::string error;
    ReadResult r = read_code_file(file, &layout, &error);
    // A file of the wrong size for the active build comes back as READ_INVALID and gives 2; one
    // that cannot be read gives 1.
    if (r != READ_OK) return say(r == READ_FAILED ? FAILED : INVALID, error);
    // Must precede the write, which would replace the only copy of the code file.
    if (hostfiles::same_file(file, out)) return say(FAILED, std::string("the JSON text would replace the code file ") + file);
    error = write_text_file(out, to_json(layout));
    return error.empty() ? DONE : say(FAILED, error);
}

int import_layout(const char *in, const char *file) {
    std::string text, error;
    ReadResult r = read_text_file(in, &text, &error);
    if (r != READ_OK) return say(r == READ_FAILED ? FAILED : INVALID, error);
    Layout layout;
    if (!from_json(text, KBCFG, &layout, &error)) return say(INVALID, hostfiles::shown(in, false) + ": " + error);
    if (hostfiles::same_file(in, file)) return say(FAILED, std::string("the code file would replace the JSON text ") + in);
    // write_code_file puts the layout into the program's model first, so the layout in memory
    // changes even when the write fails.
    return write_code_file(layout, file, &error) ? DONE : say(FAILED, error);
}

int diff_layouts(const char *a, const char *b) {
    Layout left, right;
    std::string error;
    // The || stops at the first failure, so error still describes the file that caused it.
    if (read_layout_file(a, &left, &error) != READ_OK || read_layout_file(b, &right, &error) != READ_OK)
        return say(INVALID, error);
    std::string lines;
    for (const std::string &d : differences(left, right)) lines += d + "\n";
    if (!hostfiles::write_stream(1, lines, &error)) return say(INVALID, "cannot write the standard output: " + error);
    // No difference lines means equal.
    return lines.empty() ? 0 : 1;
}

} // namespace layouttext
