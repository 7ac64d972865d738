#include "pc98/host_file.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>
#include <vector>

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

// A folder's names as last listed. A listing is used again while the
// folder's stamp holds, but only when the folder had last changed well
// before it was listed: a change within the timestamps' granularity (a
// second on some file systems, a clock tick on all) could leave the stamp as
// it was. So a run's lookups list a folder once, and still see a file the
// run itself (or anyone) puts there since.
struct Listing {
    std::string folder;
    HostFileStamp stamp;
    bool settled = false;
    std::vector<std::string> names;
};
constexpr int64_t SETTLED_NS = 2'000'000'000;
constexpr size_t LISTINGS_KEPT = 16;

HostFileStamp stamp_of(const struct stat& st) {
    return {static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino),
            static_cast<uint64_t>(st.st_size),
            int64_t{st.st_mtim.tv_sec} * 1'000'000'000 + st.st_mtim.tv_nsec,
            int64_t{st.st_ctim.tv_sec} * 1'000'000'000 + st.st_ctim.tv_nsec};
}

const std::vector<std::string>* names_in(const std::string& folder) {
    thread_local std::vector<Listing> listings;
    const char* at = folder.empty() ? "." : folder.c_str();
    struct stat st;
    if (::stat(at, &st) != 0) return nullptr;
    auto it = std::find_if(listings.begin(), listings.end(),
                           [&](const Listing& l) { return l.folder == folder; });
    if (it != listings.end() && it->settled && it->stamp == stamp_of(st)) return &it->names;
    DIR* d = ::opendir(at);
    if (!d) return nullptr;
    if (it == listings.end()) {
        if (listings.size() == LISTINGS_KEPT) listings.erase(listings.begin());
        it = listings.insert(listings.end(), Listing{folder, {}, false, {}});
    }
    // The stamp before the names: a change while they are read shows next time.
    struct stat now_st;
    it->stamp = ::fstat(dirfd(d), &now_st) == 0 ? stamp_of(now_st) : HostFileStamp{};
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    const int64_t now_ns = int64_t{now.tv_sec} * 1'000'000'000 + now.tv_nsec;
    it->settled = it->stamp.mtime_ns >= 0 && it->stamp.mtime_ns < now_ns - SETTLED_NS &&
                  it->stamp.ctime_ns < now_ns - SETTLED_NS;
    it->names.clear();
    while (const dirent* e = ::readdir(d)) it->names.emplace_back(e->d_name);
    ::closedir(d);
    return &it->names;
}

// The entry of `folder` that is `name` but for case; the first in byte
// order when several are, so the choice does not depend on the folder's.
std::string match_in(const std::string& folder, const std::string& name) {
    const std::vector<std::string>* names = names_in(folder);
    if (!names) return "";
    std::string best;
    for (const std::string& n : *names)
        if (same_dos_name(name, n.c_str()) && (best.empty() || best > n)) best = n;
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
