// DOS file services on the simulated PC: handles over the host's files, names taken
// as given (relative names in the current directory). Handles 0..4 are the standard
// devices as on DOS; files get 5 and up.
//
// Only plain files are opened or created, and none of them through a path that is not
// one: a FIFO, a device or a directory is refused before anything could wait on it
// (each open is made non-blocking and checked before it is used). The read-only
// attribute is the owner's write bit, so a read-only file stays read-only for root.
//
// What the host has and DOS has not: symbolic links are followed to the file they
// lead to (DOS_FOLLOW_LINK), and a new file takes an old one's owner and mode before
// it takes its place (DOS_TAKE_OVER). A file with more than one name, or one whose
// owner the new file cannot have, cannot be replaced unnoticed.
//
// Every file call is counted from power-on, so that a test can make call N fail as a
// disk error would, or switch the machine off right after call N (dos.h).
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <linux/magic.h>
#include <string>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include "platform/pc.h"
#include "platform/sim/dos.h"
#include "platform/sim/machine.h"

namespace {

constexpr int FIRST_FILE = 5;
constexpr int MAX_HANDLES = 20; // the DOS default FILES= limit per process
constexpr int MAX_LINKS = 40;   // a chain of links longer than this goes round (as Linux's ELOOP)
int host_fd[MAX_HANDLES];
bool used[MAX_HANDLES];

// ---- counting and faults ----

long calls = 0;            // file calls since power-on
long fail_at = 0;          // this call fails (0: none)
long switch_off_at = 0;    // the machine goes off right after this call (0: never)
int last_error = 0;        // errno of the last call that failed
std::function<void()> switch_off_action;

[[noreturn]] void default_switch_off() {
    sim::power_off();
    std::_Exit(sim::EXIT_SWITCHED_OFF);
}

// One file call: its machine time, its number, the fault planned for it. The
// switch-off comes once the call is done, whatever it did.
struct FileCall {
    bool failed;
    FileCall() {
        sim::spend_call();
        calls++;
        failed = calls == fail_at;
        if (failed) last_error = EIO;
    }
    ~FileCall() {
        if (calls != switch_off_at) return;
        switch_off_at = 0;
        if (switch_off_action) switch_off_action();
        default_switch_off();
    }
};

// -1, with the host's reason kept for dos_error().
INT16 failure(int err = errno) {
    last_error = err;
    return -1;
}

INT16 new_handle(int fd) {
    for (int h = FIRST_FILE; h < MAX_HANDLES; h++)
        if (!used[h]) {
            used[h] = true;
            host_fd[h] = fd;
            return INT16(h);
        }
    ::close(fd);
    return failure(EMFILE);
}

bool valid_file(INT16 H) { return H >= FIRST_FILE && H < MAX_HANDLES && used[H]; }

// NAME is missing or a plain file (the link followed).
bool missing_or_plain(const char *NAME) {
    struct stat st;
    if (::stat(NAME, &st) == 0) {
        if (S_ISREG(st.st_mode)) return true;
        failure(S_ISDIR(st.st_mode) ? EISDIR : EINVAL);
        return false;
    }
    if (errno != ENOENT || ::lstat(NAME, &st) == 0) { // a broken link is no missing file
        failure(errno == ENOENT ? ENOENT : errno);
        return false;
    }
    return true;
}

// open(2) that never waits: FLAGS plus O_NONBLOCK and O_NOCTTY; a handle only for a
// plain file, in blocking mode again. A file made new (O_EXCL) that gets no handle is
// removed again.
INT16 open_plain(const char *NAME, int flags) {
    int fd = ::open(NAME, flags | O_NONBLOCK | O_NOCTTY, 0644);
    if (fd < 0) return failure();
    struct stat st;
    INT16 h = -1;
    bool plain = fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    if (plain && fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK) == 0) {
        h = new_handle(fd); // (which closes fd when no handle is free)
    } else {
        failure(plain ? errno : S_ISDIR(st.st_mode) ? EISDIR : EINVAL);
        ::close(fd);
    }
    if (h < 0 && (flags & O_EXCL)) ::unlink(NAME);
    return h;
}

} // namespace

namespace sim {
std::string folder_of(const std::string &name) {
    size_t slash = name.rfind('/');
    return slash == std::string::npos ? "." : slash == 0 ? "/" : name.substr(0, slash);
}

// A rename reaches the disk with the folder that holds the name.
void sync_folder(const std::string &name) {
    int fd = ::open(folder_of(name).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    fsync(fd);
    ::close(fd);
}

void dos_files_reset() {
    for (int h = FIRST_FILE; h < MAX_HANDLES; h++)
        if (used[h]) {
            ::close(host_fd[h]);
            used[h] = false;
        }
    calls = fail_at = switch_off_at = 0;
    last_error = 0;
    switch_off_action = nullptr;
}

long dos_file_calls() { return calls; }
void dos_fail_call(long n) { fail_at = n; }
void dos_switch_off_after(long n, std::function<void()> action) {
    switch_off_at = n;
    switch_off_action = std::move(action);
}
int dos_error() { return last_error; }
} // namespace sim

INT16 DOS_CREATE(const char *NAME) {
    FileCall call;
    if (call.failed) return -1;
    if (!NAME || !*NAME) return failure(ENOENT);
    if (!missing_or_plain(NAME)) return -1;
    return open_plain(NAME, O_RDWR | O_CREAT | O_TRUNC);
}

// O_EXCL fails on any name that exists, a link too, and so follows none.
INT16 DOS_CREATE_NEW(const char *NAME) {
    FileCall call;
    if (call.failed) return -1;
    if (!NAME || !*NAME) return failure(ENOENT);
    return open_plain(NAME, O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW);
}

INT16 DOS_OPEN(const char *NAME, UINT8 MODE) {
    FileCall call;
    if (call.failed) return -1;
    if (!NAME || !*NAME) return failure(ENOENT);
    struct stat st;
    if (::stat(NAME, &st) != 0) return failure();
    if (!S_ISREG(st.st_mode)) return failure(S_ISDIR(st.st_mode) ? EISDIR : EINVAL);
    int flags = MODE == DOS_OPEN_READ ? O_RDONLY : MODE == DOS_OPEN_WRITE ? O_WRONLY : O_RDWR;
    return open_plain(NAME, flags);
}

INT32 DOS_SEEK(INT16 H, INT32 OFFSET, UINT8 FROM) {
    FileCall call;
    if (call.failed) return -1;
    if (!valid_file(H)) return failure(EBADF);
    off_t at = ::lseek(host_fd[H], OFFSET, FROM == DOS_SEEK_END ? SEEK_END : FROM == 1 ? SEEK_CUR : SEEK_SET);
    if (at < 0) return failure();
    return at > INT_MAX ? INT32(INT_MAX) : INT32(at);
}

INT16 DOS_READ(INT16 H, void *BUF, UINT16 N) {
    FileCall call;
    if (call.failed) return -1;
    if (!valid_file(H)) return failure(EBADF);
    size_t got = 0;
    while (got < N) {
        ssize_t r = ::read(host_fd[H], static_cast<char *>(BUF) + got, N - got);
        if (r < 0 && errno == EINTR) continue;
        if (r < 0) return failure();
        if (r == 0) break;
        got += size_t(r);
    }
    return INT16(got);
}

// As DOS: a write of no bytes sets the file's end at the current position.
INT16 DOS_WRITE(INT16 H, const void *BUF, UINT16 N) {
    if (H == 1 || H == 2) { // the console, no file
        sim::spend_call();
        sim::console_write(static_cast<const char *>(BUF), N);
        return INT16(N);
    }
    FileCall call;
    if (call.failed) return -1;
    if (!valid_file(H)) return failure(EBADF);
    if (N == 0) {
        off_t at = ::lseek(host_fd[H], 0, SEEK_CUR);
        return at >= 0 && ::ftruncate(host_fd[H], at) == 0 ? 0 : failure();
    }
    size_t put = 0;
    while (put < N) {
        ssize_t r = ::write(host_fd[H], static_cast<const char *>(BUF) + put, N - put);
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) {
            failure(r < 0 ? errno : ENOSPC);
            return put ? INT16(put) : INT16(-1);
        }
        put += size_t(r);
    }
    return INT16(put);
}

INT16 DOS_COMMIT(INT16 H) {
    FileCall call;
    if (call.failed) return -1;
    if (!valid_file(H)) return failure(EBADF);
    return fsync(host_fd[H]) == 0 ? 0 : failure();
}

INT16 DOS_CLOSE(INT16 H) {
    FileCall call;
    if (!valid_file(H)) return failure(EBADF);
    used[H] = false;
    int r = ::close(host_fd[H]);
    if (call.failed) return -1; // a close that fails still lets the handle go
    return r == 0 ? 0 : failure();
}

INT16 DOS_DELETE(const char *NAME) {
    FileCall call;
    if (call.failed) return -1;
    if (!NAME || !*NAME) return failure(ENOENT);
    struct stat st;
    if (::stat(NAME, &st) != 0) return failure();
    if (!S_ISREG(st.st_mode)) return failure(EISDIR);
    return ::unlink(NAME) == 0 ? 0 : failure();
}

// DOS refuses to rename onto an existing name: any name, a link too.
INT16 DOS_RENAME(const char *FROM, const char *TO) {
    FileCall call;
    if (call.failed) return -1;
    if (!FROM || !*FROM || !TO || !*TO) return failure(ENOENT);
    bool done = ::renameat2(AT_FDCWD, FROM, AT_FDCWD, TO, RENAME_NOREPLACE) == 0;
    if (!done && errno != EINVAL && errno != ENOSYS) return failure();
    if (!done) { // a file system without RENAME_NOREPLACE
        struct stat st;
        if (::lstat(TO, &st) == 0) return failure(EEXIST);
        if (::rename(FROM, TO) != 0) return failure();
    }
    sim::sync_folder(TO);
    if (sim::folder_of(FROM) != sim::folder_of(TO)) sim::sync_folder(FROM);
    return 0;
}

INT16 DOS_GETATTR(const char *NAME) {
    FileCall call;
    if (call.failed) return -1;
    if (!NAME || !*NAME) return failure(ENOENT);
    struct stat st;
    if (::stat(NAME, &st) != 0) {
        int err = errno;
        return ::lstat(NAME, &st) == 0 ? DOS_ATTR_DEVICE : failure(err);
    }
    if (S_ISDIR(st.st_mode)) return DOS_ATTR_DIRECTORY;
    if (!S_ISREG(st.st_mode)) return DOS_ATTR_DEVICE;
    return (st.st_mode & S_IWUSR) ? 0 : DOS_ATTR_READONLY;
}

INT16 DOS_SAME_FILE(const char *A, const char *B) {
    FileCall call;
    if (call.failed) return 0;
    struct stat a, b;
    if (!A || !B || ::stat(A, &a) != 0 || ::stat(B, &b) != 0) return 0;
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Link by link, each target taken from the link's own folder. The links the system
// itself shows in /proc (a process's open files: /dev/stdout, /dev/fd/N) lead to a
// descriptor, not to a name that could be replaced, and are refused.
INT16 DOS_FOLLOW_LINK(const char *NAME, char *OUT, UINT16 SIZE) {
    FileCall call;
    if (call.failed) return -1;
    if (!NAME || !*NAME) return failure(ENOENT);
    std::string name = NAME;
    for (int hops = 0;; hops++) {
        struct stat st;
        if (::lstat(name.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) break;
        if (hops == MAX_LINKS) return failure(ELOOP);
        struct statfs fs;
        if (::statfs(sim::folder_of(name).c_str(), &fs) == 0 && fs.f_type == PROC_SUPER_MAGIC) return failure(EINVAL);
        char target[PATH_MAX];
        ssize_t n = ::readlink(name.c_str(), target, sizeof target - 1);
        if (n <= 0) return failure();
        target[n] = 0;
        size_t slash = name.rfind('/');
        name = target[0] == '/' || slash == std::string::npos ? std::string(target) : name.substr(0, slash + 1) + target;
    }
    if (name.size() + 1 > SIZE) return failure(ENAMETOOLONG);
    name.copy(OUT, name.size());
    OUT[name.size()] = 0;
    return 0;
}

INT16 DOS_TAKE_OVER(INT16 H, const char *NAME) {
    FileCall call;
    if (call.failed) return -1;
    if (!valid_file(H) || !NAME) return failure(EBADF);
    struct stat old, now;
    if (::stat(NAME, &old) != 0) return 0; // no old file: nothing to keep
    if (old.st_nlink > 1) return failure(EMLINK);
    if (fstat(host_fd[H], &now) != 0) return failure();
    if ((now.st_uid != old.st_uid || now.st_gid != old.st_gid) && fchown(host_fd[H], old.st_uid, old.st_gid) != 0)
        return failure();
    return fchmod(host_fd[H], old.st_mode & 07777) == 0 ? 0 : failure();
}
