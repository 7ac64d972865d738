// The settings file on any bytes, read as --config names it: what it says of
// the file's faults, and of its key names as the window says it, is lines a
// terminal can be shown as they stand; and the volume keys' rewrite of it
// lands on the line the reader takes, whatever the file holds.
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "host/io/terminal.h"
#include "host/io/text_escape.h"
#include "host/setup/config.h"
#include "message_check.h"

namespace {

// The file lives in memory: a file on disk each run spent most of the time
// waiting for the disk. It is a regular file to the reader's fstat.
std::string settings_file(const uint8_t* data, size_t size) {
    static const int fd = memfd_create("zoq.conf", MFD_CLOEXEC);
    if (fd < 0 || ftruncate(fd, 0) != 0 || pwrite(fd, data, size, 0) != static_cast<ssize_t>(size))
        std::abort();
    return "/proc/self/fd/" + std::to_string(fd);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    host::Options o;
    o.config = settings_file(data, size);
    std::vector<std::string> said;
    host::capture_stderr(&said);
    const bool read = host::load_config(o);
    host::capture_stderr(nullptr);
    if (!read) std::abort();
    for (const std::string& message : said) fuzz::check_message(message);
    for (const host::KeyBinding& k : o.bindings.keys)
        fuzz::check_message("no key is named '" + host::escape_text(k.key) + "'\n");
    host::Options saved;
    const std::string text(reinterpret_cast<const char*>(data), size);
    host::apply_config(host::with_setting(text, "volume", "37"), saved);
    if (saved.volume != 37) std::abort();
    return 0;
}
