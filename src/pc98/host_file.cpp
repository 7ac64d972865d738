#include "pc98/host_file.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace pc98 {

bool read_regular_file(const std::string& path, uint64_t max_bytes, std::string& out,
                       std::string* why) {
    std::string problem;
    // O_NONBLOCK keeps a FIFO without a writer from holding up the open; the
    // type is then checked on the descriptor itself, so nothing can swap it.
    int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    struct stat st;
    if (fd < 0 || ::fstat(fd, &st) != 0)
        problem = std::strerror(errno);
    else if (S_ISDIR(st.st_mode))
        problem = "is a folder";
    else if (!S_ISREG(st.st_mode))
        problem = "is not a regular file";
    out.clear();
    while (problem.empty()) {
        char chunk[65536];
        ssize_t n = ::read(fd, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) problem = std::strerror(errno);
        if (n <= 0) break;
        out.append(chunk, static_cast<size_t>(n));
        if (out.size() > max_bytes) problem = "is over " + std::to_string(max_bytes) + " bytes";
    }
    if (fd >= 0) ::close(fd);
    if (why) *why = problem;
    return problem.empty();
}

} // namespace pc98
