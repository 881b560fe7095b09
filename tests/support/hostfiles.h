// Test support: host files the program must not trust, and a disk that fills up.
//
// in_child() runs a body in a child process under an alarm, so that a call that would
// block for ever (a FIFO opened for reading) fails the test instead of hanging it.
// SmallDisk mounts a small tmpfs (as root where mounting is allowed; elsewhere the
// test is skipped) so that writes end in a real "no space left on the device".
#pragma once

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <string>
#include <sys/mount.h>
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

// A tmpfs of BYTES mounted on the new directory PATH for the test's life.
class SmallDisk {
public:
    SmallDisk(const std::string &path, size_t bytes) : path_(path) {
        mkdir(path.c_str(), 0755);
        std::string opts = "size=" + std::to_string(bytes) + ",mode=0755";
        mounted_ = mount("tmpfs", path.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, opts.c_str()) == 0;
        if (!mounted_) why_ = std::string("cannot mount a tmpfs here: ") + strerror(errno);
    }
    ~SmallDisk() {
        if (mounted_) umount2(path_.c_str(), MNT_DETACH);
        rmdir(path_.c_str());
    }
    bool mounted() const { return mounted_; }
    const std::string &why() const { return why_; }

    // Fills what is left of the disk with the file NAME (inside it); the bytes written.
    size_t fill(const std::string &name) const {
        int fd = open((path_ + "/" + name).c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (fd < 0) return 0;
        static const char block[4096] = {};
        size_t total = 0;
        for (;;) {
            ssize_t n = write(fd, block, sizeof block);
            if (n <= 0) break;
            total += size_t(n);
        }
        for (;;) { // the last bytes of a page
            ssize_t n = write(fd, block, 1);
            if (n <= 0) break;
            total += size_t(n);
        }
        close(fd);
        return total;
    }

private:
    std::string path_, why_;
    bool mounted_ = false;
};

} // namespace kbtest
