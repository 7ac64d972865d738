/*
 * Writes output either straight to its name or through a temporary file that takes the name at the
 * end. OutputFile::open checks what the name stands for and picks the route: streams and live
 * files are written directly, other modes go to a hidden file in the target's folder. Writes
 * gather in a buffer, and the first failure sticks in error_, so callers may ignore it until
 * commit_as flushes, closes and puts the file in place. The name is checked again at that point,
 * because it may have changed since open.
 */
#include "host/io/output_file.h"
#include "host/words/words.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace host {

namespace {

constexpr size_t BUFFER_BYTES = 64 * 1024;

// Character devices and FIFOs are written as they stand, since renaming a file over them would
// replace the device itself.
bool is_stream(mode_t mode) {
    return S_ISCHR(mode) || S_ISFIFO(mode);
}

// "a.txt" gives ".", "/a.txt" gives "/" and "out/a.txt" gives "out".
std::string folder_of(const std::string& path) {
    size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

std::string base_of(const std::string& path) {
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// One write may take only part of the bytes, so the loop goes on from where it stopped. A result
// of zero is reported as EIO, or the loop might never end.
bool write_all(int fd, const char* p, size_t n, int& error) {
    while (n > 0) {
        ssize_t w = ::write(fd, p, n);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) {
            error = w < 0 ? errno : EIO;
            return false;
        }
        p += w;
        n -= static_cast<size_t>(w);
    }
    return true;
}

// What the name stands for now, without following a link: 0 when it is
// fine to write there, else the errno-style reason (EEXIST for fresh mode).
int check_target(const std::string& path, OutputMode mode, const FileIds& inputs, bool& stream,
                 std::string& why) {
    stream = false;
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0) {
        // A name that does not exist yet is free in every mode.
        if (errno == ENOENT) return 0;
        why = std::strerror(errno);
        return errno;
    }
    // This stands before the link test, so in fresh mode even a dangling link counts as a name
    // already taken.
    if (mode == OutputMode::fresh) {
        why = std::strerror(EEXIST);
        return EEXIST;
    }
    if (S_ISLNK(st.st_mode)) {
        // A link to a terminal or a pipe (/dev/stdout) is a stream; a link
        // to anything else is not written through.
        struct stat target;
        if (::stat(path.c_str(), &target) == 0 && is_stream(target.st_mode)) {
            stream = true;
            return 0;
        }
        why = tr("is a symbolic link (not followed)");
        return ELOOP;
    }
    if (S_ISDIR(st.st_mode)) {
        why = std::strerror(EISDIR);
        return EISDIR;
    }
    if (is_stream(st.st_mode)) {
        stream = true;
        return 0;
    }
    if (!S_ISREG(st.st_mode)) {
        why = tr("is not a regular file");
        return EINVAL;
    }
    // The comparison is by device and inode, so an input is recognised under another path or hard
    // link as well.
    if (inputs.contains(st.st_dev, st.st_ino)) {
        why = tr("is a file this run reads");
        return EINVAL;
    }
    // A rename needs only the folder's permission. A file the user may not
    // write, or that nobody may (root included), is still left alone: rm
    // would ask before removing it.
    if ((st.st_mode & 0222) == 0 || ::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) != 0) {
        why = tr("is write-protected");
        return EACCES;
    }
    return 0;
}

mode_t file_mode() {
#ifdef __EMSCRIPTEN__
    // Emscripten keeps a umask of its own, 0777 from the start, not the
    // process's: every file would be made mode 0000.
    return 0644;
#else
    // The umask can be read only by setting it, so it is put back at once. A mask of 022 gives
    // mode 0644.
    mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
#endif
}

} // namespace

void FileIds::add(const std::string& path) {
    // stat follows links, so the identity kept is that of the file really read. A path that cannot
    // be examined adds nothing.
    struct stat st;
    if (path.empty() || ::stat(path.c_str(), &st) != 0) return;
    ids_.emplace_back(st.st_dev, st.st_ino);
}

bool FileIds::contains(dev_t dev, ino_t ino) const {
    return std::find(ids_.begin(), ids_.end(), std::make_pair(dev, ino)) != ids_.end();
}

bool OutputFile::open(const std::string& path, OutputMode mode, const FileIds& inputs,
                      std::string& why) {
    // An object may be opened again: whatever an earlier open left unfinished is dropped first,
    // its temporary file included.
    discard();
    why.clear();
    bool stream = false;
    last_errno_ = 0;
    if (path.empty()) {
        last_errno_ = ENOENT;
        why = std::strerror(ENOENT);
        return false;
    }
    if (int err = check_target(path, mode, inputs, stream, why)) {
        last_errno_ = err;
        return false;
    }
    path_ = path;
    mode_ = mode;
    // Only the pointer is kept, and commit_as and place read through it, so the caller's FileIds
    // must outlive them.
    inputs_ = &inputs;
    error_ = 0;
    buf_.clear();
    buf_.reserve(BUFFER_BYTES);
    if (stream) {
        // O_NONBLOCK: a FIFO with no reader fails at once instead of hanging.
        fd_ = ::open(path.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
        struct stat st;
        // The name may have come to mean something else since check_target, so the descriptor
        // itself is tested before a byte is written.
        if (fd_ >= 0 && (::fstat(fd_, &st) != 0 || !is_stream(st.st_mode))) {
            ::close(fd_);
            fd_ = -1;
            errno = EINVAL;
        }
        if (fd_ < 0) {
            last_errno_ = errno;
            why = errno == ENXIO ? std::string(tr("is a FIFO that nobody reads"))
                                 : std::strerror(errno);
            return false;
        }
        ::fcntl(fd_, F_SETFL, ::fcntl(fd_, F_GETFL) & ~O_NONBLOCK);
        return true;
    }
    if (mode == OutputMode::live) {
        // The older log goes first, then the name is taken afresh: a link
        // planted in between makes the creation fail rather than followed.
        if (::unlink(path.c_str()) != 0 && errno != ENOENT) {
            last_errno_ = errno;
            why = std::strerror(errno);
            return false;
        }
        fd_ = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd_ < 0) {
            last_errno_ = errno;
            why = std::strerror(errno);
            return false;
        }
        return true;
    }
    // The cut keeps the temporary name within the usual limit of 255 bytes: 1 + 200 + 12 = 213 at
    // most.
    std::string base = base_of(path).substr(0, 200);
    std::string folder = folder_of(path);
    // The temporary file lies in the target's own folder because rename and link work only within
    // one file system. "out/a.txt" is written as "out/.a.txt.part-" and six characters chosen by
    // mkostemp.
    std::string tmpl = (folder == "/" ? "" : folder) + "/." + base + ".part-XXXXXX";
    fd_ = ::mkostemp(tmpl.data(), O_CLOEXEC);
    if (fd_ < 0) {
        last_errno_ = errno;
        why = std::strerror(errno);
        return false;
    }
    // From here discard removes the file. mkostemp makes it readable by its owner alone, so the
    // mode an ordinary new file would get is set next.
    temp_ = tmpl;
    ::fchmod(fd_, file_mode());
    return true;
}

// Gives the temporary file the owner, group and permissions in st. It needs an open temporary
// file, so it belongs between open and commit_as or place, and it fails for streams and live
// files.
bool OutputFile::keep_attributes(const struct stat& st, std::string& why) {
    struct stat now;
    if (fd_ < 0 || temp_.empty() || ::fstat(fd_, &now) != 0) {
        why = std::strerror(fd_ < 0 ? EBADF : errno);
        return false;
    }
    // The owner first: a change of owner may clear the mode's set-id bits.
    if ((now.st_uid != st.st_uid || now.st_gid != st.st_gid) &&
        ::fchown(fd_, st.st_uid, st.st_gid) != 0) {
        why =
            trf("its owner and group cannot be kept (%s)", {std::string(tr(std::strerror(errno)))});
        return false;
    }
    if (::fchmod(fd_, st.st_mode & 07777) != 0) {
        why = std::strerror(errno);
        return false;
    }
    return true;
}

void OutputFile::write(const void* data, size_t size) {
    // After a failure further data is dropped without a word; flush and commit_as report the error
    // that was kept.
    if (fd_ < 0 || error_ != 0) return;
    const char* p = static_cast<const char*>(data);
    // With 60,000 bytes held and 10,000 arriving, 70,000 exceeds 65,536: the held bytes go out
    // first and the new ones start the next buffer. A piece as large as the buffer skips it.
    if (buf_.size() + size > BUFFER_BYTES) {
        if (!flush()) return;
        if (size >= BUFFER_BYTES) {
            write_all(fd_, p, size, error_);
            return;
        }
    }
    buf_.insert(buf_.end(), p, p + size);
}

bool OutputFile::flush() {
    if (fd_ < 0) return error_ == 0;
    if (error_ == 0 && !buf_.empty()) write_all(fd_, buf_.data(), buf_.size(), error_);
    // The buffer is emptied after a failed write too, since part of it may already be in the file.
    buf_.clear();
    return error_ == 0;
}

// Overwrites bytes already written, such as a header whose sizes are known only at the end. The
// flush comes first so that those bytes are in the file. pwrite leaves the file position alone, so
// later writes still go on at the end.
bool OutputFile::rewrite(uint64_t offset, const void* data, size_t size) {
    if (!flush()) return false;
    const char* p = static_cast<const char*>(data);
    while (size > 0) {
        ssize_t w = ::pwrite(fd_, p, size, static_cast<off_t>(offset));
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) {
            error_ = w < 0 ? errno : EIO;
            return false;
        }
        p += w;
        size -= static_cast<size_t>(w);
        offset += static_cast<uint64_t>(w);
    }
    return true;
}

std::string OutputFile::error() const {
    return error_ ? std::strerror(error_) : "";
}

// Finishes the file under path, which may differ from the name given to open. A failure discards
// the temporary file, except when a fresh name is taken: then the closed file stays, and another
// call with a new name goes straight to the link.
bool OutputFile::commit_as(const std::string& path, std::string& why) {
    last_errno_ = 0;
    auto fail = [&](int err, const std::string& reason) {
        last_errno_ = err;
        why = reason.empty() ? std::strerror(err) : reason;
        discard();
        return false;
    };
    if (fd_ < 0 && temp_.empty()) return fail(EBADF, "");
    if (fd_ >= 0) {
        if (!flush()) return fail(error_, "");
        int fd = fd_;
        // Cleared before close, so that discard, run by fail, does not close the same descriptor
        // twice.
        fd_ = -1;
        if (::close(fd) != 0) return fail(errno, "");
    }
    // Streams, live files and files already placed stand at their name, so closing them was all
    // that remained.
    if (temp_.empty()) return true;
    if (mode_ == OutputMode::fresh) {
        // A hard link never replaces a name. On EEXIST the file waits for
        // another name.
        if (::link(temp_.c_str(), path.c_str()) != 0) {
            if (errno != EEXIST) return fail(errno, "");
            last_errno_ = EEXIST;
            why = std::strerror(EEXIST);
            return false;
        }
        ::unlink(temp_.c_str());
        temp_.clear();
        return true;
    }
    bool stream = false;
    std::string reason;
    if (int err = check_target(path, mode_, *inputs_, stream, reason)) return fail(err, reason);
    if (stream)
        return fail(EINVAL, std::string(tr("became a device or FIFO while the run went on")));
    // rename swaps the name in one step: a reader finds either the old file or the whole new one.
    if (::rename(temp_.c_str(), path.c_str()) != 0) return fail(errno, "");
    temp_.clear();
    return true;
}

// Puts the file under its name early and keeps the descriptor open, so later writes reach the file
// now in place. On failure the temporary file is kept.
bool OutputFile::place(std::string& why) {
    if (fd_ < 0 || temp_.empty() || mode_ != OutputMode::replace) {
        why = std::strerror(EBADF);
        return false;
    }
    if (!flush()) {
        why = error();
        return false;
    }
    bool stream = false;
    std::string reason;
    if (int err = check_target(path_, mode_, *inputs_, stream, reason)) {
        last_errno_ = err;
        why = reason;
        return false;
    }
    if (stream) {
        last_errno_ = EINVAL;
        why = "became a device or FIFO while the run went on";
        return false;
    }
    if (::rename(temp_.c_str(), path_.c_str()) != 0) {
        last_errno_ = errno;
        why = std::strerror(errno);
        return false;
    }
    // With no temporary name left, discard no longer removes the file and commit_as only flushes
    // and closes it.
    temp_.clear();
    mode_ = OutputMode::live; // written in place from here
    return true;
}

// Bytes still in the buffer are lost. Only a temporary file is removed; a live or placed file
// keeps what was written to it.
void OutputFile::discard() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    if (!temp_.empty()) ::unlink(temp_.c_str());
    temp_.clear();
    buf_.clear();
}

// Asks the same questions as open but creates nothing, so a run can refuse a path before it
// starts.
bool output_allowed(const std::string& path, OutputMode mode, const FileIds& inputs,
                    std::string& why) {
    bool stream = false;
    if (path.empty()) {
        why = std::strerror(ENOENT);
        return false;
    }
    if (check_target(path, mode, inputs, stream, why) != 0) return false;
    struct stat st;
    // A stream or an existing name has passed check_target already; for a new name the folder must
    // exist.
    if (stream || ::lstat(path.c_str(), &st) == 0) return true;
    if (::stat(folder_of(path).c_str(), &st) != 0) {
        why = std::strerror(errno);
        return false;
    }
    if (!S_ISDIR(st.st_mode)) {
        why = std::strerror(ENOTDIR);
        return false;
    }
    return true;
}

bool write_whole_file(const std::string& path, std::string_view bytes, const FileIds& inputs,
                      std::string& why) {
    OutputFile f;
    if (!f.open(path, OutputMode::replace, inputs, why)) return false;
    // The result needs no test here, because commit reports a failed write.
    f.write(bytes);
    return f.commit(why);
}

} // namespace host
