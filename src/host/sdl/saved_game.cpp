#include "host/sdl/saved_game.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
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
    // Makes each prefix that ends before a slash or at the end, parents first: "/a/b" gives "/a",
    // then "/a/b". Starting at 1 keeps the prefix from being empty.
    for (size_t at = 1; at <= path.size(); ++at) {
        if (at < path.size() && path[at] != '/') continue;
        const std::string part = path.substr(0, at);
        if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return false;
    }
    return true;
}

std::string folder_of(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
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

// As a runtime folder is held to: the user's own, written by nobody else
// (a folder still to be made is made so).
std::string saved_game_unsafe(const std::string& path) {
    const std::string folder = folder_of(path);
    struct stat st;
    if (::stat(folder.c_str(), &st) != 0) return "";
    if (!S_ISDIR(st.st_mode) || st.st_uid != ::geteuid())
        return trf("%s is not a folder of your own", {escape_text(folder)});
    if ((st.st_mode & (S_IWGRP | S_IWOTH)) != 0)
        return trf("%s may be written by others (chmod go-w makes it yours alone)",
                   {escape_text(folder)});
    if (::lstat(path.c_str(), &st) != 0) return "";
    if (S_ISLNK(st.st_mode))
        return trf("%s is a symbolic link (not followed)", {escape_text(path)});
    if (!S_ISREG(st.st_mode)) return trf("%s is not a regular file", {escape_text(path)});
    return "";
}

std::optional<std::string> saved_game(const std::string& path) {
    std::string text;
    if (path.empty() || !pc98::read_regular_file(path, RECORD_MAX_BYTES, text, nullptr))
        return std::nullopt;
    if (auto e = runner::record_fault(text)) {
        // Never offered again, nor lost: the player may look at it.
        const std::string aside = path + ".bad";
        const bool moved = ::rename(path.c_str(), aside.c_str()) == 0;
        if (!moved) ::unlink(path.c_str());
        write_stderr(
            "zoq: " +
            trf("the game left in %s is no record of a game, line %s: %s",
                {escape_text(path), std::to_string(e->line), escape_text(e->message)}) +
            "\n    " + escape_text(e->source) + "\nzoq: " +
            (moved ? trf("it was set aside as %s; this game starts afresh", {escape_text(aside)})
                   : std::string(tr("it was removed; this game starts afresh"))) +
            "\n");
        return std::nullopt;
    }
    runner::Script script;
    if (script.load(text)) return std::nullopt;
    bool keys = false;
    script.for_each_step(
        [&keys](const runner::Step& s) { keys |= s.kind == runner::StepKind::down; });
    if (!keys) return std::nullopt;
    return text;
}

bool SavedGameLock::take(const std::string& state_path) {
    make_folders(folder_of(state_path));
    const std::string path = state_path + ".lock";
    // A holder removes the file as it lets go: a lock taken on a file no
    // longer under the name is taken again on the one that is.
    for (int tries = 0; tries < 10; ++tries) {
        const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0) return true;
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            const int e = errno;
            ::close(fd);
            return e != EWOULDBLOCK;
        }
        struct stat held, named;
        if (::fstat(fd, &held) == 0 && ::stat(path.c_str(), &named) == 0 &&
            held.st_dev == named.st_dev && held.st_ino == named.st_ino) {
            path_ = path;
            fd_ = fd;
            return true;
        }
        ::close(fd);
    }
    return true;
}

SavedGameLock::~SavedGameLock() {
    if (fd_ < 0) return;
    ::unlink(path_.c_str());
    ::close(fd_);
}

void SavedGame::fail(const std::string& why) {
    // Once: the game plays on without it.
    failed_ = true;
    out_.discard();
    write_stderr(
        "zoq: " + trf("the game is not kept for resuming: %s: %s", {escape_text(path_), why}) +
        "\n");
}

void SavedGame::begin(std::string_view resumed) {
    resumed_ = std::string(resumed);
}

void SavedGame::write(std::string_view text) {
    if (failed_ || path_.empty()) return;
    std::string why;
    if (!out_.is_open()) {
        make_folders(folder_of(path_));
        if (std::string unsafe = saved_game_unsafe(path_); !unsafe.empty()) {
            failed_ = true;
            write_stderr("zoq: " + trf("the game is not kept for resuming: %s", {unsafe}) + "\n");
            return;
        }
        if (!out_.open(path_, OutputMode::replace, inputs_, why)) return fail(why);
        out_.write(resumed_);
    }
    out_.write(text);
    if (!out_.flush()) return fail(out_.error());
    if (!placed_ && !(placed_ = out_.place(why))) fail(why);
}

void SavedGame::remove() {
    out_.discard();
    // Not a file this game could not take the place of.
    if (!path_.empty() && (placed_ || !failed_)) ::unlink(path_.c_str());
}

} // namespace host
