#include "host/sdl/screenshot.h"

#include <cstdio>
#include <filesystem>

#include "host/frame.h"
#include "host/png.h"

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
    std::error_code ec;
    // Two presses within a second must not overwrite the first picture.
    std::string name;
    for (int n = 1;; ++n) {
        name = screenshot_name(local, n);
        if (!std::filesystem::exists(name, ec)) break;
    }
    if (!write_png(name, rgb, FRAME_W, FRAME_H, &error)) return "";
    std::filesystem::path full = std::filesystem::absolute(name, ec);
    return ec ? name : full.string();
}

} // namespace host
