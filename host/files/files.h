// Files as kbtool's commands read and write them, over the simulated PC's DOS files:
// the names that stand for the standard input and output, whole inputs within a
// limit, outputs with every step checked, code files read from a stream and written
// to one, and the system's reason when any of it fails.
#pragma once

#include <cstddef>
#include <string>

namespace hostfiles {

// The descriptor NAME stands for: "-" (the standard input, or the standard output
// when OUTPUT), /dev/stdin, /dev/stdout, /dev/stderr, /dev/fd/N and /proc/self/fd/N;
// -1 for the name of a file. Such a name is written or read as the stream it is and
// never replaced.
int stream_of(const std::string &name, bool output);

// NAME as a message names it: "-" is "the standard input" or "the standard output".
std::string shown(const std::string &name, bool output);

// The system's reason for errno ERR, in a few words: "no space left on the disk",
// "no such folder", "read-only file system", "permission denied", ...
std::string reason(int err);

// Why NAME could not be read, or written, after the failure: what NAME is (missing,
// a folder, no plain file, a link that leads nowhere, read-only, in a folder that is
// missing), else the reason of the simulated DOS's last failing call.
std::string why_not_read(const std::string &name);
std::string why_not_written(const std::string &name);

// NAME whole (a plain file, or the stream it stands for) into *BYTES. A plain file of
// more than LIMIT bytes is refused before it is read, a stream as soon as it has
// given more.
enum class Read { OK, FAILED, TOO_BIG };
Read read_whole(const std::string &name, size_t limit, std::string *bytes, std::string *why);

// BYTES to the stream FD: every byte (short writes and interruptions taken care
// of), then synced to the disk where FD is a file. false with the reason in *WHY.
bool write_stream(int fd, const std::string &bytes, std::string *why);

// BYTES, a layout's text, to NAME: to the stream it stands for, or into the file by
// the program's own safe replace (WORK_CREATE, SAFE_KEEP: the file stays what it is,
// and only a complete one, on the disk, takes its place). "" or the reason.
std::string write_layout(const std::string &name, const std::string &bytes);

// A file the core reads by name (READ_KEY), for NAME: NAME itself; for a stream, its
// bytes (at most LIMIT of them) in a file in memory, reached by a name of its own.
class Input {
public:
    Input(const std::string &name, size_t limit);
    // The same for NAME whose BYTES were read already (read_whole).
    Input(const std::string &name, const std::string &bytes);
    ~Input();
    Input(const Input &) = delete;
    Input &operator=(const Input &) = delete;
    bool ok() const { return why_.empty(); }
    const std::string &why() const { return why_; }
    const char *path() const { return path_.c_str(); }
    long size() const;  // the file's bytes, for messages; -1 when unknown
private:
    void hold(const std::string &bytes);
    std::string path_, why_;
    int memory_ = -1;
};

// 1 when A and B are one file, either given by name or as a stream (DOS_SAME_FILE).
bool same_file(const std::string &a, const std::string &b);

// A file the core writes by name (WRITE_KEY, DO_PRINT_TO), put on the stream FD: the
// core writes PATH, a file in a folder of its own under $TMPDIR, and finish() sends
// its bytes on.
class StreamOutput {
public:
    explicit StreamOutput(int fd);
    ~StreamOutput();
    StreamOutput(const StreamOutput &) = delete;
    StreamOutput &operator=(const StreamOutput &) = delete;
    const char *path() const { return path_.c_str(); }
    bool finish(std::string *why);

private:
    int fd_;
    std::string folder_, path_;
};

} // namespace hostfiles
