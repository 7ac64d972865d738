/*
 * Encodes the frame in memory before any file is opened, so a failed encoding leaves nothing
 * behind. The name is then settled twice, at the open and at the commit, with one counter running
 * through both.
 */
#include "host/sdl/screenshot.h"

#include <cerrno>
#include <cstdio>
#include <filesystem>

#include "host/io/output_file.h"
#include "host/png/png.h"
#include "host/render/frame.h"

namespace host {

std::string screenshot_name(const std::tm& t, int n) {
    char name[64];
    std::snprintf(name, sizeof name, "zoq-%04d%02d%02d-%02d%02d%02d", t.tm_year + 1900,
                  t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec);
    std::string s = name;
    if (n > 1) s += "-" + std::to_string(n);
    return s + ".png";
}

std::string save_screenshot(const std::vector<uint8_t>& rgb, std::string& error) {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    std::string png;
    if (!encode_png(rgb, FRAME_W, FRAME_H, png, &error)) return "";
    // A fresh name each time: two presses within a second, or a file or
    // link planted under the name, are never written over.
    static const FileIds NONE;
    OutputFile out;
    std::string name;
    int n = 1;
    for (;; ++n) {
        name = screenshot_name(local, n);
        if (out.open(name, OutputMode::fresh, NONE, error)) break;
        // Only a taken name is worth another try; other errors end it, as does the thousandth
        // name.
        if (n >= 1000 || out.last_errno() != EEXIST) return "";
    }
    out.write(png);
    // The name can be taken between open and commit. The picture is already written, so only the
    // name moves on, from the n reached above.
    while (!out.commit_as(name, error)) {
        if (out.last_errno() != EEXIST || n >= 1000) return "";
        name = screenshot_name(local, ++n);
    }
    std::error_code ec;
    std::filesystem::path full = std::filesystem::absolute(name, ec);
    return ec ? name : full.string();
}

} // namespace host
