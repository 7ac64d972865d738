/*
 * Turns a rendered frame into a PNG file named after the local time. The frame is encoded in
 * memory before a file is opened, so one that does not encode puts nothing on disk. A name already
 * taken, at the open or at the commit, moves the number on by one, and the caller gets the
 * absolute path where it can be worked out.
 */
#include "host/sdl/screenshot.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "host/io/output_file.h"
#include "host/png/png.h"
#include "host/render/frame.h"
#include "host/setup/config.h"

namespace host {

std::string screenshot_name(const std::tm& t, int n) {
    char name[64];
    std::snprintf(name, sizeof name, "zoq-%04d%02d%02d-%02d%02d%02d", t.tm_year + 1900,
                  t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec);
    std::string s = name;
    if (n > 1) s += "-" + std::to_string(n);
    return s + ".png";
}

std::string screenshot_folder() {
    namespace fs = std::filesystem;
    std::error_code ec;
    // xdg-user-dir answers the home folder itself when no pictures folder
    // is set: that is no pictures folder.
    std::string pictures;
    if (FILE* p = ::popen("xdg-user-dir PICTURES 2>/dev/null", "r")) {
        char line[4096];
        if (std::fgets(line, sizeof line, p)) pictures = line;
        ::pclose(p);
    }
    // fgets keeps the newline; a bare "/" is stripped to nothing and so falls through to the data
    // folder.
    while (!pictures.empty() && (pictures.back() == '\n' || pictures.back() == '/'))
        pictures.pop_back();
    const char* home = std::getenv("HOME");
    // Compared with equivalent, not as text, so a link to the home folder counts as home too.
    if (!pictures.empty() && pictures[0] == '/' && fs::is_directory(pictures, ec) &&
        !(home && fs::equivalent(pictures, home, ec)))
        return pictures;
    const std::string data = xdg_folder("XDG_DATA_HOME", ".local/share");
    if (data.empty()) return "";
    fs::create_directories(data, ec);
    return fs::is_directory(data, ec) ? data : "";
}

std::string save_screenshot(const std::vector<uint8_t>& rgb, std::string& error,
                            const std::string& folder) {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    std::string png;
    if (!encode_png(rgb, FRAME_W, FRAME_H, png, &error)) return "";
    // A fresh name each time: two presses within a second, or a file or
    // link planted under the name, are never written over.
    static const FileIds NONE;
    const auto in = [&](const std::string& n) { return folder.empty() ? n : folder + "/" + n; };
    OutputFile out;
    std::string name;
    int n = 1;
    for (;; ++n) {
        name = in(screenshot_name(local, n));
        if (out.open(name, OutputMode::fresh, NONE, error)) break;
        // Only EEXIST moves on to the next number, up to 1000; another failure ends the search at
        // once.
        if (n >= 1000 || out.last_errno() != EEXIST) return "";
    }
    out.write(png);
    // The name can be taken between the open and here, so counting goes on from the same n: with
    // -2 opened but taken since, -3 is next.
    while (!out.commit_as(name, error)) {
        if (out.last_errno() != EEXIST || n >= 1000) return "";
        name = in(screenshot_name(local, ++n));
    }
    std::error_code ec;
    std::filesystem::path full = std::filesystem::absolute(name, ec);
    return ec ? name : full.string();
}

} // namespace host
