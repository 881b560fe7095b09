// Layout files: code files through the program's own READ_KEY and WRITE_KEY on the
// simulated PC's DOS files (host files of the same names), JSON texts through the
// same DOS files and safe replace; either of them may be a stream (host/files/).
#include <cctype>
#include <string>

#include "host/files/files.h"
#include "capture/codetables.h"
#include "host/layouttext/layouttext.h"
#include "model/codefile.h"
#include "platform/pc.h"
#include "platform/sim/dos.h"

namespace layouttext {

namespace {

// "cannot read NAME: why" for READ_KEY's RESULT of a file that is not read.
std::string not_read(const std::string &name, INT16 result) {
    const std::string what = "cannot read " + hostfiles::shown(name, false) + ": ";
    if (result == CODEFILE_NOT_FOUND) return what + hostfiles::why_not_read(name);
    return what + hostfiles::reason(sim::dos_error());
}

ReadResult read_code_input(const std::string &name, const hostfiles::Input &in, Layout *layout, std::string *error) {
    if (!in.ok()) {
        *error = "cannot read " + hostfiles::shown(name, false) + ": " + in.why();
        return READ_FAILED;
    }
    INT16 result = READ_KEY(in.path());
    switch (result) {
    case 0: *layout = from_model(); return READ_OK;
    case CODEFILE_WRONG_SIZE:
        *error = hostfiles::shown(name, false) + ": not a " + KBCFG->NAME + " code file (" + std::to_string(in.size()) + " bytes, not " +
                 std::to_string(CODEFILE_SIZE(NKEYS)) + ")";
        return READ_INVALID;
    default: *error = not_read(name, result); return READ_FAILED;
    }
}

// The text of a layout: its first character other than white space is "{", and no
// zero byte is in it where it has a code file's size (a code file holds zero bytes;
// a text, never).
bool is_text(const std::string &bytes) {
    size_t first = bytes.find_first_not_of(" \t\r\n");
    if (first == std::string::npos || bytes[first] != '{') return false;
    const size_t size = size_t(CODEFILE_SIZE(NKEYS));
    bool sized = bytes.size() >= size && bytes.size() <= size + CODEFILE_PAD_MAX;
    return !sized || bytes.find('\0') == std::string::npos;
}

} // namespace

ReadResult read_text_file(const std::string &path, std::string *bytes, std::string *error) {
    switch (hostfiles::read_whole(path, TEXT_LIMIT, bytes, error)) {
    case hostfiles::Read::OK: return READ_OK;
    case hostfiles::Read::TOO_BIG:
        *error = hostfiles::shown(path, false) + ": too long for a layout text (" + *error + ")";
        return READ_INVALID;
    default: *error = "cannot read " + hostfiles::shown(path, false) + ": " + *error; return READ_FAILED;
    }
}

std::string write_text_file(const std::string &path, const std::string &text) {
    std::string why = hostfiles::write_layout(path, text);
    return why.empty() ? "" : "cannot write " + hostfiles::shown(path, true) + ": " + why;
}

ReadResult read_code_file(const std::string &path, Layout *layout, std::string *error) {
    hostfiles::Input in(path, TEXT_LIMIT);
    return read_code_input(path, in, layout, error);
}

bool write_model_file(const std::string &path, std::string *error) {
    std::string why;
    int fd = hostfiles::stream_of(path, true);
    if (fd >= 0) {
        hostfiles::StreamOutput out(fd);
        if (WRITE_KEY(out.path()) != 0) why = hostfiles::why_not_written(out.path());
        else out.finish(&why);
    } else if (WRITE_KEY(path.c_str()) != 0) {
        why = hostfiles::why_not_written(path);
    }
    if (!why.empty() && error) *error = "cannot write " + hostfiles::shown(path, true) + ": " + why;
    return why.empty();
}

bool write_code_file(const Layout &layout, const std::string &path, std::string *error) {
    if (layout.config != KBCFG) {
        if (error) *error = "cannot write " + path + ": a layout of another build";
        return false;
    }
    to_model(layout);
    return write_model_file(path, error);
}

ReadResult read_layout_file(const std::string &path, Layout *layout, std::string *error) {
    std::string bytes;
    ReadResult r = read_text_file(path, &bytes, error);
    if (r != READ_OK) return r;
    if (!is_text(bytes)) return read_code_input(path, hostfiles::Input(path, bytes), layout, error);
    if (from_json(bytes, KBCFG, layout, error)) return READ_OK;
    *error = hostfiles::shown(path, false) + ": " + *error;
    return READ_INVALID;
}

ReadResult read_layout_into_model(const std::string &path, std::string *error) {
    SET_RIGHTARROW(); // as READ_CODEFILE does
    Layout layout;
    ReadResult r = read_layout_file(path, &layout, error);
    if (r == READ_OK) to_model(layout);
    return r;
}

} // namespace layouttext
