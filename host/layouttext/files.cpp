// Layout files: code files through the program's own READ_KEY and WRITE_KEY on the
// simulated PC's DOS files (host files of the same names), JSON files on the host.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "host/layouttext/layouttext.h"
#include "model/codefile.h"

namespace layouttext {

bool read_host_file(const std::string &path, std::string *bytes) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream s;
    s << in.rdbuf();
    if (in.bad()) return false;
    *bytes = s.str();
    return true;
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

ReadResult read_code_file(const std::string &path, Layout *layout, std::string *error) {
    struct stat st;
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
        *error = "cannot read " + path;
        return READ_FAILED;
    }
    long want = CODEFILE_SIZE(NKEYS);
    if (st.st_size != want) {
        *error = path + ": not a " + KBCFG->NAME + " code file (" + std::to_string(st.st_size) + " bytes, not " +
                 std::to_string(want) + ")";
        return READ_INVALID;
    }
    if (READ_KEY(path.c_str()) != 0) {
        *error = "cannot read " + path;
        return READ_FAILED;
    }
    *layout = from_model();
    return READ_OK;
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
    bool is_json = has_suffix(path, ".json") ||
                   (bytes.size() != size_t(CODEFILE_SIZE(NKEYS)) && first != std::string::npos && bytes[first] == '{');
    if (!is_json) return read_code_file(path, layout, error);
    if (from_json(bytes, KBCFG, layout, error)) return READ_OK;
    *error = path + ": " + *error;
    return READ_INVALID;
}

} // namespace layouttext
