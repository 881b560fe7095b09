// Layout files: code files through the program's own READ_KEY and WRITE_KEY on the
// simulated PC's DOS files (host files of the same names), JSON files on the host.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>

#include "host/layouttext/layouttext.h"
#include "model/codefile.h"
#include "platform/pc.h"

namespace layouttext {

// Through the DOS file layer, as the program opens its own files: only a plain file
// is read (a FIFO, a device or a directory is refused before anything could wait on
// it), and the open itself never waits.
bool read_host_file(const std::string &path, std::string *bytes) {
    INT16 h = DOS_OPEN(path.c_str(), DOS_OPEN_READ);
    if (h < 0) return false;
    std::string all;
    char buf[8192];
    INT16 n;
    while ((n = DOS_READ(h, buf, sizeof buf)) > 0) all.append(buf, size_t(n));
    bool ok = DOS_CLOSE(h) == 0 && n == 0;
    if (ok) *bytes = all;
    return ok;
}

namespace {

bool write_all(int fd, const std::string &text) {
    size_t done = 0;
    while (done < text.size()) {
        ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += size_t(n);
    }
    return true;
}

std::string directory_of(const std::string &path) {
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? "." : path.substr(0, slash);
}

bool has_suffix(const std::string &s, const char *suffix) {
    std::string t(suffix);
    if (s.size() < t.size()) return false;
    for (size_t i = 0; i < t.size(); i++)
        if (std::tolower(uint8_t(s[s.size() - t.size() + i])) != t[i]) return false;
    return true;
}

} // namespace

bool write_host_file(const std::string &path, const std::string &text) {
    if (!MAY_REPLACE(path.c_str())) return false; // the rule of the program's own saves
    std::string work = directory_of(path) + "/.kbtool-XXXXXX";
    int fd = mkstemp(&work[0]);
    if (fd < 0) return false;
    mode_t mask = umask(0);
    umask(mask);
    bool ok = fchmod(fd, 0666 & ~mask) == 0 && write_all(fd, text);
    if (::close(fd) != 0) ok = false;
    if (ok && std::rename(work.c_str(), path.c_str()) == 0) return true;
    std::remove(work.c_str());
    return false;
}

// READ_KEY decides what is a code file of the build (its size, or its size and
// padding after it); the size is only read for the message.
ReadResult read_code_file(const std::string &path, Layout *layout, std::string *error) {
    struct stat st;
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
        *error = "cannot read " + path;
        return READ_FAILED;
    }
    switch (READ_KEY(path.c_str())) {
    case 0: *layout = from_model(); return READ_OK;
    case CODEFILE_WRONG_SIZE:
        *error = path + ": not a " + KBCFG->NAME + " code file (" + std::to_string(st.st_size) + " bytes, not " +
                 std::to_string(CODEFILE_SIZE(NKEYS)) + ")";
        return READ_INVALID;
    default: *error = "cannot read " + path; return READ_FAILED;
    }
}

bool write_code_file(const Layout &layout, const std::string &path) {
    if (layout.config != KBCFG) return false;
    to_model(layout);
    return WRITE_KEY(path.c_str()) == 0;
}

ReadResult read_layout_file(const std::string &path, Layout *layout, std::string *error) {
    std::string bytes;
    if (!read_host_file(path, &bytes)) {
        *error = "cannot read " + path;
        return READ_FAILED;
    }
    size_t first = bytes.find_first_not_of(" \t\r\n");
    bool braced = first != std::string::npos && bytes[first] == '{';
    if (!has_suffix(path, ".json")) {
        ReadResult r = read_code_file(path, layout, error);
        if (r != READ_INVALID || !braced) return r;
    }
    if (from_json(bytes, KBCFG, layout, error)) return READ_OK;
    *error = path + ": " + *error;
    return READ_INVALID;
}

} // namespace layouttext
