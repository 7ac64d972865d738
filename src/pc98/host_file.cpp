#include "pc98/host_file.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace pc98 {

namespace {

// Opens path and reads it whole into the buffer `room(n)` gives (n bytes:
// its size and one more, to see that there is no more: a file of /proc says
// 0 bytes and then gives whatever it holds); `room` returns null to read
// nothing. Returns the count read, or the problem in `problem`.
template <typename Room>
size_t read_whole(const std::string& path, uint64_t max_bytes, std::string& problem,
                  HostFileStamp* stamp, Room room) {
    // O_NONBLOCK keeps a FIFO without a writer from holding up the open; the
    // type is then checked on the descriptor itself, so nothing can swap it.
    int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    struct stat st;
    if (fd < 0 || ::fstat(fd, &st) != 0)
        problem = std::strerror(errno);
    else if (S_ISDIR(st.st_mode))
        problem = std::strerror(EISDIR);
    else if (!S_ISREG(st.st_mode))
        problem = "Not a regular file";
    else if (static_cast<uint64_t>(st.st_size) > max_bytes)
        problem = "Over " + std::to_string(max_bytes) + " bytes";
    size_t got = 0;
    uint8_t* at = nullptr;
    if (problem.empty()) {
        if (stamp)
            *stamp = {static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino),
                      static_cast<uint64_t>(st.st_size),
                      int64_t{st.st_mtim.tv_sec} * 1'000'000'000 + st.st_mtim.tv_nsec,
                      int64_t{st.st_ctim.tv_sec} * 1'000'000'000 + st.st_ctim.tv_nsec};
        at = room(static_cast<size_t>(st.st_size) + 1);
    }
    const size_t want = static_cast<size_t>(st.st_size) + 1;
    while (problem.empty() && at && got < want) {
        ssize_t n = ::read(fd, at + got, want - got);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) problem = std::strerror(errno);
        if (n <= 0) break;
        got += static_cast<size_t>(n);
    }
    if (problem.empty() && got > static_cast<size_t>(st.st_size))
        problem = "Holds more than its size says";
    if (fd >= 0) ::close(fd);
    return problem.empty() ? got : 0;
}

} // namespace

bool read_regular_file(const std::string& path, uint64_t max_bytes, std::string& out,
                       std::string* why) {
    std::string problem;
    out.clear();
    const size_t got = read_whole(path, max_bytes, problem, nullptr, [&](size_t n) {
        out.resize(n);
        return reinterpret_cast<uint8_t*>(out.data());
    });
    out.resize(got);
    if (why) *why = problem;
    return problem.empty();
}

bool read_regular_file_if_changed(const std::string& path, uint64_t max_bytes, HostFileStamp& stamp,
                                  std::vector<uint8_t>& out, bool& fresh, std::string* why) {
    std::string problem;
    const HostFileStamp known = stamp;
    fresh = false;
    const size_t got = read_whole(path, max_bytes, problem, &stamp, [&](size_t n) -> uint8_t* {
        if (stamp == known) return nullptr;
        fresh = true;
        out.resize(n);
        return out.data();
    });
    if (fresh) out.resize(got);
    if (!problem.empty()) {
        stamp = {};
        fresh = false;
    }
    if (why) *why = problem;
    return problem.empty();
}

namespace {

char fold(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

bool same_dos_name(const std::string& a, const char* b) {
    size_t n = std::strlen(b);
    if (a.size() != n) return false;
    for (size_t i = 0; i < n; ++i)
        if (fold(a[i]) != fold(b[i])) return false;
    return true;
}

bool exists(const std::string& path) {
    struct stat st;
    return ::lstat(path.c_str(), &st) == 0;
}

// The entry of `folder` that is `name` but for case; the first in byte
// order when several are, so the choice does not depend on the folder's.
std::string match_in(const std::string& folder, const std::string& name) {
    DIR* d = ::opendir(folder.empty() ? "." : folder.c_str());
    if (!d) return "";
    std::string best;
    while (const dirent* e = ::readdir(d))
        if (same_dos_name(name, e->d_name) && (best.empty() || best > e->d_name)) best = e->d_name;
    ::closedir(d);
    return best;
}

} // namespace

std::string dos_host_path(const std::string& path) {
    if (path.empty() || exists(path)) return path;
    std::string done; // the parts resolved so far, with their separators
    size_t at = 0;
    while (at < path.size()) {
        size_t slash = path.find('/', at);
        size_t end = slash == std::string::npos ? path.size() : slash;
        std::string part = path.substr(at, end - at);
        if (!part.empty() && part != "." && part != ".." && !exists(done + part)) {
            std::string found = match_in(done, part);
            if (found.empty()) return path;
            part = found;
        }
        done += part;
        if (slash != std::string::npos) done += '/';
        at = end + 1;
    }
    return done;
}

} // namespace pc98
