// Every file a host or tool writes goes through here, so that no run can
// destroy what the user has: a file is written under a hidden name beside
// its place and renamed over the old one only when whole; a name that is a
// symbolic link is not written through; a file the run reads, or one that
// is write-protected, is never replaced. A character device or FIFO (a
// terminal, /dev/null, a pipe) is written as it stands.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <sys/types.h>
#include <utility>
#include <vector>

namespace host {

// The files a run reads, by device and inode, whatever names reach them.
class FileIds {
  public:
    void add(const std::string& path); // a path that does not exist is skipped
    bool contains(dev_t dev, ino_t ino) const;

  private:
    std::vector<std::pair<dev_t, ino_t>> ids_;
};

enum class OutputMode {
    replace, // whole or not at all; replaces an older file at commit
    fresh,   // whole or not at all; commit fails with EEXIST on a name taken
    live,    // a log read while the run goes on: written in place, the older
             // file removed first and the new one created exclusively
};

class OutputFile {
  public:
    OutputFile() = default;
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;
    ~OutputFile() { discard(); }

    // Checks the name and creates the file to write (the hidden one, or for
    // live the file itself). False, with the reason, when it must not or
    // cannot be written; nothing is then created or changed.
    bool open(const std::string& path, OutputMode mode, const FileIds& inputs, std::string& why);
    bool is_open() const { return fd_ >= 0; }
    // Open on a terminal, device or pipe: written as it stands, nothing to seek back to.
    bool streaming() const { return fd_ >= 0 && temp_.empty() && mode_ != OutputMode::live; }
    const std::string& path() const { return path_; }

    // Buffered; the first failure is kept and reported by flush and commit.
    void write(const void* data, size_t size);
    void write(std::string_view s) { write(s.data(), s.size()); }
    // Gives the file being written the permissions, owner and group of st
    // (the file it replaces), as an editor keeps them; false with the reason
    // when they cannot be kept.
    bool keep_attributes(const struct stat& st, std::string& why);
    // Overwrites bytes already written (a header finished last).
    bool rewrite(uint64_t offset, const void* data, size_t size);
    bool flush();
    bool failed() const { return error_ != 0; }
    std::string error() const;

    // Puts the file in its place; false with the reason (and nothing left
    // behind) when it cannot. commit_as puts it under another name (fresh
    // mode: the next free name after EEXIST).
    bool commit(std::string& why) { return commit_as(path_, why); }
    // Puts the file in its place now and goes on writing it there (a record
    // that must outlive a killed run); replace mode. commit then only closes it.
    bool place(std::string& why);
    bool commit_as(const std::string& path, std::string& why);
    // Drops what was written: the older file, if any, stays as it was.
    void discard();
    // The errno of the last failed open or commit (EEXIST: the name is taken).
    int last_errno() const { return last_errno_; }

  private:
    int fd_ = -1;
    std::string path_, temp_; // temp_ empty: writing in place
    OutputMode mode_ = OutputMode::replace;
    const FileIds* inputs_ = nullptr;
    std::vector<char> buf_;
    int error_ = 0, last_errno_ = 0;
};

// Whether open would take path, asked before a run without creating
// anything: false with the reason (its folder missing, too).
bool output_allowed(const std::string& path, OutputMode mode, const FileIds& inputs,
                    std::string& why);

// The whole of bytes into path (replace mode); false with the reason.
bool write_whole_file(const std::string& path, std::string_view bytes, const FileIds& inputs,
                      std::string& why);

} // namespace host
