// DOS file services on the simulated PC: handles over the host's files, names taken
// as given (relative names in the current directory). Handles 0..4 are the standard
// devices as on DOS; files get 5 and up.
#include <cerrno>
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
    if (!NAME || !*NAME) return -1;
    int fd = ::open(NAME, O_RDWR | O_CREAT | O_TRUNC, 0644);
    if (fd < 0) return -1;
    return new_handle(fd);
}

INT16 DOS_OPEN(const char *NAME, UINT8 MODE) {
    sim::spend_call();
    if (!NAME || !*NAME) return -1;
    int flags = MODE == DOS_OPEN_READ ? O_RDONLY : MODE == DOS_OPEN_WRITE ? O_WRONLY : O_RDWR;
    int fd = ::open(NAME, flags);
    if (fd < 0) return -1;
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) { // DOS opens no directories
        ::close(fd);
        return -1;
    }
    return new_handle(fd);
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

INT16 DOS_RENAME(const char *FROM, const char *TO) {
    sim::spend_call();
    if (!FROM || !*FROM || !TO || !*TO) return -1;
    struct stat st;
    if (::stat(TO, &st) == 0) return -1; // DOS refuses to rename onto an existing name
    return ::rename(FROM, TO) == 0 ? 0 : -1;
}
