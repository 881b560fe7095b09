// Test support: a disk that fills up. SmallDisk mounts a small tmpfs (as root where
// mounting is allowed; elsewhere the test is skipped) so that writes end in a real
// "no space left on the device". (sys/mount.h defines a BLOCK_SIZE of its own, so
// this is kept apart from the headers the editor's tests include.)
#pragma once

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kbtest {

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
