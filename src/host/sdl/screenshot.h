// F12: the frame as a PNG in the pictures folder, named by the local time.
#pragma once
#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

namespace host {

// zoq-YYYYMMDD-HHMMSS.png; with n > 1, zoq-YYYYMMDD-HHMMSS-n.png.
std::string screenshot_name(const std::tm& local, int n = 1);
// Writes the frame under a name not yet taken; the full path, or "" with
// the reason in error.
std::string save_screenshot(const std::vector<uint8_t>& rgb, std::string& error,
                            const std::string& folder = "");
// Where F12 saves: the XDG pictures folder (xdg-user-dir PICTURES), else
// zoq's folder in the data home ($XDG_DATA_HOME/zoq, ~/.local/share/zoq),
// made when missing; "" for the current folder when neither will do.
std::string screenshot_folder();

} // namespace host
