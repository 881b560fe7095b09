// DOS file services on the simulated PC: handles over the host's files, names taken
// as given (relative names in the current directory). Handles 0..4 are the standard
// devices as on DOS; files get 5 and up.
//
// Only plain files are opened or created, and none of them through a path that is not
// one: a FIFO, a device or a directory is refused before anything could wait on it
// (each open is made non-blocking and checked before it is used). The read-only
// attribute is the owner's write bit, so a read-only file stays read-only for root.
#include <cerrno>
#include <climits>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/pc.h"
#include "platform/sim/dos.h"
#include "platform/sim/machine.h"

namespace {

constexpr int FIRST_FILE = 5;
constexpr int MAX_HANDLES = 20; // the DOS default FILES= limit per process
int host_fd[MAX_HANDLES];
bool used[MAX_HANDLES];

INT16 new_handle(int fd) {
    for (int h = FIRST_FILE; h < MAX_HANDLES; h++)
        if (!used[h]) {
            used[h] = true;
            host_fd[h] = fd;
            return INT16(h);
        }
    ::close(fd);
    return -1;
}

bool valid_file(INT16 H) { return H >= FIRST_FILE && H < MAX_HANDLES && used[H]; }

// NAME is missing or a plain file (the link followed).
bool missing_or_plain(const char *NAME) {
    struct stat st;
    if (::stat(NAME, &st) == 0) return S_ISREG(st.st_mode);
    return errno == ENOENT && ::lstat(NAME, &st) != 0; // a broken link is no missing file
}

// open(2) that never waits: FLAGS plus O_NONBLOCK and O_NOCTTY; a handle only for a
// plain file, in blocking mode again. A file made new (O_EXCL) that gets no handle is
// removed again.
INT16 open_plain(const char *NAME, int flags) {
    int fd = ::open(NAME, flags | O_NONBLOCK | O_NOCTTY, 0644);
    if (fd < 0) return -1;
    struct stat st;
    INT16 h = -1;
    if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK) == 0)
        h = new_handle(fd); // (which closes fd when no handle is free)
    else
        ::close(fd);
    if (h < 0 && (flags & O_EXCL)) ::unlink(NAME);
    return h;
}

} // namespace

namespace sim {
void dos_files_reset() {
    for (int h = FIRST_FILE; h < MAX_HANDLES; h++)
        if (used[h]) {
            ::close(host_fd[h]);
            used[h] = false;
        }
}
} // namespace sim

INT16 DOS_CREATE(const char *NAME) {
    sim::spend_call();
    if (!NAME || !*NAME || !missing_or_plain(NAME)) return -1;
    return open_plain(NAME, O_RDWR | O_CREAT | O_TRUNC);
}

// O_EXCL fails on any name that exists, a link too, and so follows none.
INT16 DOS_CREATE_NEW(const char *NAME) {
    sim::spend_call();
    if (!NAME || !*NAME) return -1;
    return open_plain(NAME, O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW);
}

INT16 DOS_OPEN(const char *NAME, UINT8 MODE) {
    sim::spend_call();
    if (!NAME || !*NAME) return -1;
    struct stat st;
    if (::stat(NAME, &st) != 0 || !S_ISREG(st.st_mode)) return -1;
    int flags = MODE == DOS_OPEN_READ ? O_RDONLY : MODE == DOS_OPEN_WRITE ? O_WRONLY : O_RDWR;
    return open_plain(NAME, flags);
}

INT32 DOS_SEEK(INT16 H, INT32 OFFSET, UINT8 FROM) {
    sim::spend_call();
    if (!valid_file(H)) return -1;
    off_t at = ::lseek(host_fd[H], OFFSET, FROM == DOS_SEEK_END ? SEEK_END : FROM == 1 ? SEEK_CUR : SEEK_SET);
    if (at < 0) return -1;
    return at > INT_MAX ? INT32(INT_MAX) : INT32(at);
}

INT16 DOS_READ(INT16 H, void *BUF, UINT16 N) {
    sim::spend_call();
    if (!valid_file(H)) return -1;
    size_t got = 0;
    while (got < N) {
        ssize_t r = ::read(host_fd[H], static_cast<char *>(BUF) + got, N - got);
        if (r < 0 && errno == EINTR) continue;
        if (r < 0) return -1;
        if (r == 0) break;
        got += size_t(r);
    }
    return INT16(got);
}

INT16 DOS_WRITE(INT16 H, const void *BUF, UINT16 N) {
    sim::spend_call();
    if (H == 1 || H == 2) {
        sim::console_write(static_cast<const char *>(BUF), N);
        return INT16(N);
    }
    if (!valid_file(H)) return -1;
    size_t put = 0;
    while (put < N) {
        ssize_t r = ::write(host_fd[H], static_cast<const char *>(BUF) + put, N - put);
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) return put ? INT16(put) : INT16(-1);
        put += size_t(r);
    }
    return INT16(put);
}

INT16 DOS_CLOSE(INT16 H) {
    sim::spend_call();
    if (!valid_file(H)) return -1;
    used[H] = false;
    return ::close(host_fd[H]) == 0 ? 0 : -1;
}

INT16 DOS_DELETE(const char *NAME) {
    sim::spend_call();
    if (!NAME || !*NAME) return -1;
    struct stat st;
    if (::stat(NAME, &st) != 0 || !S_ISREG(st.st_mode)) return -1;
    return ::unlink(NAME) == 0 ? 0 : -1;
}

// DOS refuses to rename onto an existing name: any name, a link too.
INT16 DOS_RENAME(const char *FROM, const char *TO) {
    sim::spend_call();
    if (!FROM || !*FROM || !TO || !*TO) return -1;
    if (::renameat2(AT_FDCWD, FROM, AT_FDCWD, TO, RENAME_NOREPLACE) == 0) return 0;
    if (errno != EINVAL && errno != ENOSYS) return -1;
    struct stat st; // a file system without RENAME_NOREPLACE
    if (::lstat(TO, &st) == 0) return -1;
    return ::rename(FROM, TO) == 0 ? 0 : -1;
}

INT16 DOS_GETATTR(const char *NAME) {
    sim::spend_call();
    if (!NAME || !*NAME) return -1;
    struct stat st;
    if (::stat(NAME, &st) != 0) return ::lstat(NAME, &st) == 0 ? DOS_ATTR_DEVICE : -1;
    if (S_ISDIR(st.st_mode)) return DOS_ATTR_DIRECTORY;
    if (!S_ISREG(st.st_mode)) return DOS_ATTR_DEVICE;
    return (st.st_mode & S_IWUSR) ? 0 : DOS_ATTR_READONLY;
}

INT16 DOS_SAME_FILE(const char *A, const char *B) {
    sim::spend_call();
    struct stat a, b;
    if (!A || !B || ::stat(A, &a) != 0 || ::stat(B, &b) != 0) return 0;
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}
