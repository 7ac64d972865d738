// The window's record of the game in progress, kept in the XDG state
// folder ($XDG_STATE_HOME/zoq, else ~/.local/state/zoq), one file per
// question file named by its bytes: a window closed or killed mid-game
// offers to resume it at its next start.
#pragma once
#include <optional>
#include <string>
#include <string_view>

#include "host/setup/options.h"

namespace host {

// The state file for the options' question file; "" when there is none
// (no home folder, a question file that does not open).
std::string saved_game_path(const Options& o);

// The record there when it holds a game to resume (a key at least).
std::optional<std::string> saved_game(const std::string& path);

// Written line by line as the game goes, so a killed window leaves all of
// it; never through a symbolic link.
class SavedGame {
  public:
    explicit SavedGame(std::string path) : path_(std::move(path)) {}
    SavedGame(const SavedGame&) = delete;
    SavedGame& operator=(const SavedGame&) = delete;
    ~SavedGame();

    // The first write starts the file afresh, or adds to it (a resumed game).
    void write(std::string_view text, bool append);
    // The game is over: nothing is left to resume.
    void remove();

  private:
    std::string path_;
    int fd_ = -1;
    bool failed_ = false;
};

} // namespace host
