/*
 * Follows a name through its symbolic links one step at a time, judging each link by its owner and
 * the final file by its type and owner. lstat looks at the name itself, readlink takes one step,
 * and the next turn starts from the name that gave. On success target is the name to use; after a
 * failure it may hold a name from partway along, so callers must look at the result first.
 */
#include "host/io/own_link.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

#include "host/io/text_escape.h"
#include "host/words/words.h"

namespace host {

namespace {

// As the kernel's own limit for one lookup.
constexpr int MAX_LINKS = 40;

} // namespace

bool follow_own_link(const std::string& path, std::string& target, std::string& why) {
    const uid_t me = ::geteuid();
    target = path;
    // links counts the links followed so far; at 0 the name is still the caller's own, so a
    // missing or plain one is accepted as it is.
    for (int links = 0;; ++links) {
        struct stat st;
        if (::lstat(target.c_str(), &st) != 0) {
            if (errno == ENOENT && links == 0) return true;
            why = errno == ENOENT
                      ? trf("is a symbolic link to %s, which does not exist (not followed)",
                            {escape_text(target)})
                      : std::string(tr(std::strerror(errno)));
            return false;
        }
        if (!S_ISLNK(st.st_mode)) {
            if (links == 0) return true;
            if (!S_ISREG(st.st_mode)) {
                why = trf("is a symbolic link to %s, which is not a regular file (not followed)",
                          {escape_text(target)});
                return false;
            }
            if (st.st_uid != me) {
                why = trf("is a symbolic link to %s, a file of another user (not followed)",
                          {escape_text(target)});
                return false;
            }
            // Named by its folder's real path: the name the user knows it by.
            const size_t slash = target.rfind('/');
            if (slash == std::string::npos) return true;
            const std::string folder = target.substr(0, slash + 1);
            if (char* real = ::realpath(folder.c_str(), nullptr)) {
                const std::string r = real;
                std::free(real);
                // With folder "/home/u/" really at "/data/u", target becomes "/data/u/rc"; a root
                // folder turns into "" so that the result is "/rc", not "//rc". When realpath
                // fails, target stays as it was.
                target = (r == "/" ? "" : r) + target.substr(slash);
            }
            return true;
        }
        if (st.st_uid != me) {
            why = tr("is a symbolic link made by another user (not followed)");
            return false;
        }
        if (links == MAX_LINKS) {
            why = tr(std::strerror(ELOOP));
            return false;
        }
        // One byte more than the size lstat gave, so a filled buffer shows the link has grown
        // since. A size of 0 gets room for 4096.
        std::string to(static_cast<size_t>(st.st_size > 0 ? st.st_size : 4096) + 1, '\0');
        const ssize_t n = ::readlink(target.c_str(), to.data(), to.size());
        if (n <= 0 || static_cast<size_t>(n) >= to.size()) {
            why = n < 0 ? std::string(tr(std::strerror(errno)))
                        : std::string(tr("changed while it was read"));
            return false;
        }
        to.resize(static_cast<size_t>(n));
        const size_t slash = target.rfind('/');
        // A relative link counts from its own folder: "a/b" pointing to "c" gives "a/c".
        if (to[0] != '/' && slash != std::string::npos) to = target.substr(0, slash + 1) + to;
        target = to;
    }
}

} // namespace host
