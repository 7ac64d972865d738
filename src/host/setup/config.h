// The settings file: one "name = value" a line, read at start; what the
// command line gives wins over it.
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "host/setup/options.h"

namespace host {

struct ConfigError {
    int line = 0;
    std::string message; // the file's text in it is escaped
};

// zoq's folder of one XDG kind: $XDG_..._HOME/zoq when that is absolute
// (a relative one is to be ignored), else ~/<below_home>/zoq; "" when the
// environment names no home.
std::string xdg_folder(const char* variable, const char* below_home);

// $XDG_CONFIG_HOME/zoq/zoq.conf, else ~/.config/zoq/zoq.conf; "" when the
// environment names no home.
std::string default_config_path();

// Applies the settings in text to o, except those the command line gave.
// Bad lines are reported and skipped; the good ones still count.
std::vector<ConfigError> apply_config(std::string_view text, Options& o);

// Reads the file --config names, or the default one (for a window run, and
// unless --no-config), and applies it, reporting its faults on standard error
// as FILE:LINE: message. False when the file --config names cannot be read.
bool load_config(Options& o);

// text with the setting name set to value: its last line rewritten (spacing
// and comment kept), or a line added; every other byte as it was.
std::string with_setting(std::string_view text, std::string_view name, std::string_view value);
// Saves one setting in the settings file the run read (or would have read),
// creating it if need be. The window does, when its keys change the volume:
// an edit of the user's own file, asked for by a key, and not an output of
// the run, so it replaces the file the run read, keeping its permissions,
// owner and group. A symbolic link the user made to a file of their own is
// followed and that file replaced where it is; followed (when given) then
// holds a line that says so. Nothing with --no-config; false with the reason when it cannot.
bool save_setting(const Options& o, std::string_view name, std::string_view value, std::string& why,
                  std::string* followed = nullptr);

} // namespace host
