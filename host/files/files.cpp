// kbtool's files: streams, whole inputs, checked outputs, reasons.
#include "host/files/files.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "model/codefile.h"
#include "platform/pc.h"
#include "platform/sim/dos.h"

namespace hostfiles {

namespace {

constexpr size_t CHUNK = 16384; // bytes per DOS read or write (their count is 16-bit signed)

// The number of a descriptor in the rest of a name ("3" of /dev/fd/3), -1 if none.
int descriptor(const std::string &digits) {
    // Seven digits at most, so atoi gets no more than 9999999 and cannot overflow an int.
    if (digits.empty() || digits.size() > 7) return -1;
    for (char c : digits)
        if (!std::isdigit(uint8_t(c))) return -1;
    return std::atoi(digits.c_str());
}

bool starts(const std::string &s, const char *prefix) { return s.compare(0, std::strlen(prefix), prefix) == 0; }

// OTHERWISE serves when the simulated DOS has recorded no error, so the message is never left
// without a reason.
std::string last_reason(const char *otherwise) {
    int err = sim::dos_error();
    return err ? reason(err) : otherwise;
}

// All of FD, at most LIMIT bytes: the bytes, or false (TOO_BIG when it held more).
Read read_descriptor(int fd, size_t limit, std::string *bytes, std::string *why) {
    std::string all;
    std::vector<char> buf(CHUNK);
    for (;;) {
        ssize_t n = ::read(fd, buf.data(), buf.size());
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            *why = reason(errno);
            return Read::FAILED;
        }
        if (n == 0) break;
        all.append(buf.data(), size_t(n));
        // Checked after each append: exactly LIMIT bytes pass, and an endless stream is given up
        // with at most one CHUNK held beyond the limit.
        if (all.size() > limit) {
            *why = "more than " + std::to_string(limit) + " bytes";
            return Read::TOO_BIG;
        }
    }
    *bytes = std::move(all);
    return Read::OK;
}

} // namespace

int stream_of(const std::string &name, bool output) {
    if (name == "-") return output ? 1 : 0;
    if (name == "/dev/stdin") return 0;
    if (name == "/dev/stdout") return 1;
    if (name == "/dev/stderr") return 2;
    // 8 and 14 are the lengths of the two prefixes. A rest that is no plain number gives -1, so
    // "/dev/fd/x" counts as the name of a file.
    if (starts(name, "/dev/fd/")) return descriptor(name.substr(8));
    if (starts(name, "/proc/self/fd/")) return descriptor(name.substr(14));
    return -1;
}

std::string shown(const std::string &name, bool output) {
    if (name != "-") return name;
    return output ? "the standard output" : "the standard input";
}

std::string reason(int err) {
    switch (err) {
    case ENOSPC:
    case EDQUOT: return "no space left on the disk";
    case ENOENT: return "no such file or folder";
    case ENOTDIR: return "a part of the name is no folder";
    case EACCES:
    case EPERM: return "permission denied";
    case EROFS: return "read-only file system";
    case EISDIR: return "a folder, not a file";
    case EINVAL: return "not a plain file";
    case ELOOP: return "links that go round";
    case ENAMETOOLONG: return "name too long";
    case EBADF: return "no such open file";
    case EIO: return "input/output error";
    default: {
        std::string s = std::strerror(err);
        if (!s.empty()) s[0] = char(std::tolower(uint8_t(s[0])));
        return s;
    }
    }
}

std::string why_not_read(const std::string &name) {
    struct stat st;
    if (::stat(name.c_str(), &st) != 0) {
        // Saved at once, because the lstat below may overwrite errno. stat follows links and lstat
        // does not, so a name that only lstat finds is a link whose target cannot be reached.
        int err = errno;
        if (::lstat(name.c_str(), &st) == 0) return "a link that leads nowhere";
        return err == ENOENT ? "no such file" : reason(err);
    }
    if (S_ISDIR(st.st_mode)) return "a folder, not a file";
    if (!S_ISREG(st.st_mode)) return "not a plain file";
    if (::access(name.c_str(), R_OK) != 0) return reason(errno);
    return last_reason("it cannot be opened");
}

std::string why_not_written(const std::string &name) {
    struct stat st;
    if (::stat(name.c_str(), &st) == 0) {
        if (S_ISDIR(st.st_mode)) return "a folder, not a file";
        if (!S_ISREG(st.st_mode)) return "not a plain file";
        if (!(st.st_mode & S_IWUSR)) return "read-only"; // for root too, as the program's own files
        if (::access(name.c_str(), W_OK) != 0) return reason(errno);
    } else if (::lstat(name.c_str(), &st) == 0) {
        return "a link that leads nowhere";
    } else if (::stat(sim::folder_of(name).c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        return "no such folder";
    }
    int taken = 0;
    // A folder with no free work name also makes the write fail. All 100 names are tried, and only
    // a count of 100 gives that reason. lstat counts a dangling link as taken too.
    for (int n = 0; n < 100; n++) {
        char work[16];
        std::snprintf(work, sizeof work, "/KBPROG%02d.$$$", n);
        taken += ::lstat((sim::folder_of(name) + work).c_str(), &st) == 0;
    }
    if (taken == 100) return "every work name beside it is taken (KBPROG00.$$$ .. KBPROG99.$$$)";
    return last_reason("it cannot be written");
}

Read read_whole(const std::string &name, size_t limit, std::string *bytes, std::string *why) {
    int fd = stream_of(name, false);
    if (fd >= 0) return read_descriptor(fd, limit, bytes, why);
    INT16 h = DOS_OPEN(name.c_str(), DOS_OPEN_READ); // only a plain file, and no open that waits
    if (h < 0) {
        *why = why_not_read(name);
        return Read::FAILED;
    }
    // Seeking to the end yields the size, so a file that is too large is turned away before any
    // read. A negative result is a failed seek, which leaves ok false below and skips the reading.
    INT32 size = DOS_SEEK(h, 0, DOS_SEEK_END);
    if (size >= 0 && size_t(size) > limit) {
        DOS_CLOSE(h);
        *why = std::to_string(size) + " bytes, more than " + std::to_string(limit);
        return Read::TOO_BIG;
    }
    std::string all;
    std::vector<char> buf(CHUNK);
    bool ok = size >= 0 && DOS_SEEK(h, 0, DOS_SEEK_SET) == 0;
    // The limit is tested again while reading, since the file may grow after its size was taken;
    // the loop then stops soon after passing LIMIT instead of following the growth.
    while (ok && all.size() <= limit) {
        INT16 n = DOS_READ(h, buf.data(), UINT16(CHUNK));
        if (n < 0) ok = false;
        if (n <= 0) break;
        all.append(buf.data(), size_t(n));
    }
    // Taken before DOS_CLOSE, so that the reason is that of the failed read. The close below
    // reports its own failure only if all went well until then.
    if (!ok) *why = last_reason("a read failed");
    if (DOS_CLOSE(h) != 0 && ok) {
        ok = false;
        *why = last_reason("the close failed");
    }
    if (ok && all.size() > limit) { // it grew meanwhile
        *why = "more than " + std::to_string(limit) + " bytes";
        return Read::TOO_BIG;
    }
    if (!ok) return Read::FAILED;
    *bytes = std::move(all);
    return Read::OK;
}

bool write_stream(int fd, const std::string &bytes, std::string *why) {
    std::fflush(nullptr); // nothing of stdio's own buffers comes after these bytes
    size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        // A write that takes nothing is treated as a full disk; going on would repeat the same
        // call without end.
        if (n <= 0) {
            *why = reason(n < 0 ? errno : ENOSPC);
            return false;
        }
        done += size_t(n);
    }
    struct stat st;
    if (fstat(fd, &st) != 0) {
        *why = reason(errno);
        return false;
    }
    // Only a regular file is synced: fsync on a pipe or terminal fails with EINVAL, which would
    // turn a good write into an error.
    if (S_ISREG(st.st_mode) && fsync(fd) != 0) {
        *why = reason(errno);
        return false;
    }
    return true;
}

std::string write_layout(const std::string &name, const std::string &bytes) {
    int fd = stream_of(name, true);
    std::string why;
    if (fd >= 0) return write_stream(fd, bytes, &why) ? "" : why;
    SAFE_FILE s;
    if (WORK_CREATE(name.c_str(), &s, SAFE_KEEP) < 0) return why_not_written(name);
    bool good = true;
    // 40000 bytes go out as 16384, 16384 and 7232. A short count clears good, which ends the loop.
    for (size_t at = 0; good && at < bytes.size(); at += CHUNK) {
        size_t n = std::min(CHUNK, bytes.size() - at);
        good = DOS_WRITE(s.H, bytes.data() + at, UINT16(n)) == INT16(n);
    }
    // Reached after a failed write as well, because this call ends what WORK_CREATE began; good
    // tells it whether the contents are complete.
    if (WORK_FINISH(&s, good) != 0) return why_not_written(name);
    return "";
}

Input::Input(const std::string &name, size_t limit) {
    int fd = stream_of(name, false);
    // A plain name is only stored, not opened or checked, so ok() is true here even for a missing
    // file; the failure shows when the core opens path().
    if (fd < 0) {
        path_ = name;
        return;
    }
    std::string bytes;
    if (read_descriptor(fd, limit, &bytes, &why_) == Read::OK) hold(bytes);
}

Input::Input(const std::string &name, const std::string &bytes) {
    if (stream_of(name, false) < 0) path_ = name;
    else hold(bytes);
}

// Puts BYTES into an anonymous memory file and sets path_ only once all are written. Opening the
// /proc/self/fd name on Linux starts a new file position at 0, so the reader begins at the first
// byte although the writes here ended at the last.
void Input::hold(const std::string &bytes) {
    memory_ = memfd_create("kbtool-input", MFD_CLOEXEC);
    size_t done = 0;
    while (memory_ >= 0 && done < bytes.size()) {
        ssize_t n = ::write(memory_, bytes.data() + done, bytes.size() - done);
        if (n <= 0) break;
        done += size_t(n);
    }
    if (memory_ < 0 || done < bytes.size()) {
        why_ = reason(errno);
        return;
    }
    path_ = "/proc/self/fd/" + std::to_string(memory_);
}

// path() of a held stream is valid only while this descriptor is open, so the Input must outlive
// every use of the name.
Input::~Input() {
    if (memory_ >= 0) ::close(memory_);
}

// A is taken as an input and B as an output, so "-" for both compares descriptors 0 and 1; these
// are one file when the shell has redirected both to it.
bool same_file(const std::string &a, const std::string &b) {
    auto file = [](const std::string &name, bool output) {
        int fd = stream_of(name, output);
        return fd < 0 ? name : "/proc/self/fd/" + std::to_string(fd);
    };
    return DOS_SAME_FILE(file(a, false).c_str(), file(b, true).c_str()) == 1;
}

long Input::size() const {
    struct stat st;
    return ::stat(path_.c_str(), &st) == 0 ? long(st.st_size) : -1;
}

StreamOutput::StreamOutput(int fd) : fd_(fd) {
    const char *tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/kbtool-XXXXXX";
    // mkdtemp replaces the XXXXXX inside pattern itself, so pattern then holds the real folder
    // name. If it fails, folder_ and path_ stay empty and the destructor has nothing to remove.
    if (mkdtemp(&pattern[0])) {
        folder_ = pattern;
        path_ = folder_ + "/out";
    }
}

// The file goes first, since rmdir removes only an empty folder.
StreamOutput::~StreamOutput() {
    if (folder_.empty()) return;
    ::unlink(path_.c_str());
    ::rmdir(folder_.c_str());
}

// To be called once the core has written and closed path(). The file is read back whole before the
// first byte is sent, so a failed read leaves the stream untouched.
bool StreamOutput::finish(std::string *why) {
    std::string bytes;
    if (read_whole(path_, size_t(INT_MAX), &bytes, why) != Read::OK) return false;
    return write_stream(fd_, bytes, why);
}

} // namespace hostfiles
