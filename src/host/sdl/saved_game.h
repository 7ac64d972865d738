// The window's record of the game in progress, kept in the XDG state
// folder ($XDG_STATE_HOME/zoq, else ~/.local/state/zoq), one file per
// question file named by its bytes: a window closed or killed mid-game
// offers to resume it at its next start.
#pragma once
#include <optional>
#include <string>
#include <string_view>

#include "host/io/output_file.h"
#include "host/setup/options.h"

namespace host {

// The state file for the options' question file; "" when there is none
// (no home folder, a question file that does not open).
std::string saved_game_path(const Options& o);

// Why no record may be kept at path: its folder is not the user's own or
// others may write to it, or the name is taken by something other than a
// regular file (a FIFO, a link). "" when it may.
std::string saved_game_unsafe(const std::string& path);

// The record there when it holds a game to resume (a key at least). A file
// that is no record a recorder wrote is set aside as PATH.bad, and said so.
std::optional<std::string> saved_game(const std::string& path);

// One running copy keeps a question file's game: the one that holds the
// lock file beside the state file (PATH.lock, flock), from its start to its
// end, when it removes it.
class SavedGameLock {
  public:
    SavedGameLock() = default;
    SavedGameLock(const SavedGameLock&) = delete;
    SavedGameLock& operator=(const SavedGameLock&) = delete;
    ~SavedGameLock();
    // False when another copy holds it; true when this one does, or where
    // no lock can be had (the saved game is then kept as without one).
    bool take(const std::string& state_path);

  private:
    std::string path_;
    int fd_ = -1;
};

// A new file beside the old one, put in its place at its first lines and
// then written line by line as the game goes, so a killed window leaves
// all of it; never through a symbolic link, never a FIFO.
class SavedGame {
  public:
    SavedGame(std::string path, FileIds inputs)
        : path_(std::move(path)), inputs_(std::move(inputs)) {}
    SavedGame(const SavedGame&) = delete;
    SavedGame& operator=(const SavedGame&) = delete;

    // The file starts with the record a resumed game goes on from ("" for a
    // game started afresh); nothing is written before the first lines.
    void begin(std::string_view resumed);
    void write(std::string_view text);
    // The game is over: nothing is left to resume.
    void remove();

  private:
    void fail(const std::string& why);

    std::string path_;
    FileIds inputs_;
    OutputFile out_;
    std::string resumed_;
    bool placed_ = false, failed_ = false;
};

} // namespace host
