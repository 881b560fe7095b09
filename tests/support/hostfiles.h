// Test support: host files the program must not trust, an ordinary user beside root,
// and folders that take no new name (a disk that fills up: smalldisk.h).
//
// in_child() runs a body in a child process under an alarm, so that a call that would
// block for ever (a FIFO opened for reading) fails the test instead of hanging it.
#pragma once

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <grp.h>
#include <string>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace kbtest {

constexpr int CHILD_BLOCKED = -2; // in_child(): the body was still running at the alarm

// BODY's result (0..255) in a child process, or CHILD_BLOCKED.
inline int in_child(const std::function<int()> &body, unsigned seconds = 10) {
    pid_t pid = fork();
    if (pid == 0) {
        alarm(seconds);
        _exit(body() & 0xFF);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    if (WIFSIGNALED(status) && WTERMSIG(status) == SIGALRM) return CHILD_BLOCKED;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 255;
}

// What kind of thing NAME is now: "file", "dir", "fifo", "link", "other", "" (none).
inline std::string kind_of(const std::string &name) {
    struct stat st;
    if (lstat(name.c_str(), &st) != 0) return "";
    if (S_ISLNK(st.st_mode)) return "link";
    if (S_ISREG(st.st_mode)) return "file";
    if (S_ISDIR(st.st_mode)) return "dir";
    if (S_ISFIFO(st.st_mode)) return "fifo";
    return "other";
}

// An ordinary user the tests run as besides root: nobody.
constexpr uid_t ORDINARY_USER = 65534;
constexpr gid_t ORDINARY_GROUP = 65534;

// BODY's result (0..255) run with the rights of an ordinary user, who may not write a
// read-only file nor into a folder that is not writable: as it is when the tests do
// not run as root, else in a child process that has given up root for ORDINARY_USER
// (the scratch directory DIR opened to it meanwhile).
inline int as_ordinary_user(const std::string &dir, const std::function<int()> &body) {
    if (geteuid() != 0) return body();
    struct stat st;
    stat(dir.c_str(), &st);
    chmod(dir.c_str(), 0777);
    int result = in_child([&] {
        if (setgroups(0, nullptr) != 0 || setgid(ORDINARY_GROUP) != 0 || setuid(ORDINARY_USER) != 0) return 98;
        return body();
    }, 60);
    chmod(dir.c_str(), st.st_mode & 07777);
    return result;
}

// The inode flags of linux/fs.h (which also defines a BLOCK_SIZE of its own).
constexpr unsigned long IOCTL_GETFLAGS = _IOR('f', 1, long);
constexpr unsigned long IOCTL_SETFLAGS = _IOW('f', 2, long);
constexpr int IMMUTABLE_FLAG = 0x00000010;

// A folder in which no name can be made or removed, for as long as this lives: for
// an ordinary user one without write permission, for root (whom no permission bit
// stops) one marked immutable, where the file system allows it. Files in it can be
// written all the same.
class LockedFolder {
public:
    explicit LockedFolder(const std::string &path, bool for_root) : path_(path), immutable_(for_root) {
        if (!immutable_) {
            locked_ = chmod(path.c_str(), 0555) == 0;
            if (!locked_) why_ = strerror(errno);
            return;
        }
        int fd = open(path.c_str(), O_RDONLY | O_DIRECTORY);
        int flags = 0;
        locked_ = fd >= 0 && ioctl(fd, IOCTL_GETFLAGS, &flags) == 0 &&
                  (flags |= IMMUTABLE_FLAG, ioctl(fd, IOCTL_SETFLAGS, &flags) == 0);
        if (!locked_) why_ = std::string("this file system keeps no immutable folder for root: ") + strerror(errno);
        if (fd >= 0) close(fd);
    }
    ~LockedFolder() {
        if (!locked_) return;
        if (!immutable_) {
            chmod(path_.c_str(), 0755);
            return;
        }
        int fd = open(path_.c_str(), O_RDONLY | O_DIRECTORY);
        int flags = 0;
        if (fd >= 0 && ioctl(fd, IOCTL_GETFLAGS, &flags) == 0) {
            flags &= ~IMMUTABLE_FLAG;
            ioctl(fd, IOCTL_SETFLAGS, &flags);
        }
        if (fd >= 0) close(fd);
    }
    LockedFolder(const LockedFolder &) = delete;
    LockedFolder &operator=(const LockedFolder &) = delete;
    bool locked() const { return locked_; }
    const std::string &why() const { return why_; }

private:
    std::string path_, why_;
    bool immutable_, locked_ = false;
};

} // namespace kbtest
