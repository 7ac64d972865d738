#include "host/sdl/saved_game.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "host/io/terminal.h"
#include "host/io/text_escape.h"
#include "host/runner/record.h"
#include "host/runner/script.h"
#include "host/setup/config.h"
#include "host/words/words.h"
#include "pc98/host_file.h"
#include "pc98/machine.h"

namespace host {

namespace {

// A record longer than this is no record of a game.
constexpr uint64_t RECORD_MAX_BYTES = 16u << 20;

// The folder and those above it that are missing, private to the user.
bool make_folders(const std::string& path) {
    for (size_t at = 1; at <= path.size(); ++at) {
        if (at < path.size() && path[at] != '/') continue;
        const std::string part = path.substr(0, at);
        if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return false;
    }
    return true;
}

} // namespace

std::string saved_game_path(const Options& o) {
    const std::string folder = xdg_folder("XDG_STATE_HOME", ".local/state");
    if (folder.empty() || o.program_args.empty()) return "";
    std::string bytes;
    if (!pc98::read_regular_file(pc98::dos_host_path(o.program_args[0]), pc98::DOS_MAX_FILE_BYTES,
                                 bytes, nullptr))
        return "";
    return folder + "/game-" + runner::content_hash(bytes) + ".txt";
}

std::optional<std::string> saved_game(const std::string& path) {
    std::string text;
    if (!pc98::read_regular_file(path, RECORD_MAX_BYTES, text, nullptr)) return std::nullopt;
    runner::Script script;
    if (script.load(text)) return std::nullopt;
    bool keys = false;
    script.for_each_step(
        [&keys](const runner::Step& s) { keys |= s.kind == runner::StepKind::down; });
    if (!keys) return std::nullopt;
    return text;
}

SavedGame::~SavedGame() {
    if (fd_ >= 0) ::close(fd_);
}

void SavedGame::write(std::string_view text, bool append) {
    if (failed_ || path_.empty()) return;
    if (fd_ < 0) {
        const size_t slash = path_.rfind('/');
        if (slash != std::string::npos && slash > 0) make_folders(path_.substr(0, slash));
        fd_ = ::open(path_.c_str(),
                     O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC | (append ? O_APPEND : O_TRUNC),
                     0600);
    }
    while (fd_ >= 0 && !text.empty()) {
        const ssize_t n = ::write(fd_, text.data(), text.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        text.remove_prefix(static_cast<size_t>(n));
    }
    if (fd_ < 0 || !text.empty()) {
        // Once: the game plays on without it.
        failed_ = true;
        write_stderr("zoq: " +
                     trf("the game is not kept for resuming: %s: %s",
                         {escape_text(path_), host::tr(std::strerror(errno))}) +
                     "\n");
    }
}

void SavedGame::remove() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    if (!path_.empty()) ::unlink(path_.c_str());
}

} // namespace host
