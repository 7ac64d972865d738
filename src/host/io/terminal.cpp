/*
 * Writes text to the standard streams, remembering the first stdout failure and diverting stderr
 * text to a caller's list while one is set.
 */
#include "host/io/terminal.h"

#include <cerrno>
#include <cstdio>

namespace host {

namespace {

int stdout_errno = 0;
std::vector<std::string>* captured = nullptr;

} // namespace

void write_stdout(std::string_view text) {
    errno = 0;
    const bool ok = std::fwrite(text.data(), 1, text.size(), stdout) == text.size();
    // fflush comes first in the test so that it runs even after a short fwrite. EIO stands in when
    // errno was left at 0.
    if ((std::fflush(stdout) != 0 || !ok) && stdout_errno == 0) stdout_errno = errno ? errno : EIO;
}

int stdout_error() {
    return stdout_errno;
}

void write_stderr(std::string_view text) {
    if (text.empty()) return; // a count of nothing more, say: no message
    if (captured) {
        captured->emplace_back(text);
        return;
    }
    std::fwrite(text.data(), 1, text.size(), stderr);
}

void capture_stderr(std::vector<std::string>* into) {
    captured = into;
}

} // namespace host
