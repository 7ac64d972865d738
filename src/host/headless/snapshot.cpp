#include "host/headless/snapshot.h"

#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <vector>

#include "host/png.h"

namespace host {

std::string snapshot_text(const pc98::Console& c) {
    std::string s;
    for (int r = 0; r < pc98::TEXT_ROWS; ++r) s += pc98::console_row_utf8(c, r) + "\n";
    return s;
}

namespace {

bool write_file(const std::string& path, const std::string& bytes, std::string& error) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) {
        error = path + ": " + std::strerror(errno);
        return false;
    }
    bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    ok = std::fclose(f) == 0 && ok;
    if (!ok) error = path + ": write failed";
    return ok;
}

} // namespace

bool Snapshots::take(const pc98::Machine& m, const std::string& name, std::string& error) {
    std::string base = (std::filesystem::path(dir) / name).string();
    if (!write_file(base + ".txt", snapshot_text(m.console), error)) return false;
    if (!font) {
        try {
            font = &load_font(font_path.empty() ? default_font_path() : font_path);
        } catch (const std::exception& e) {
            error = e.what();
            return false;
        }
    }
    std::vector<uint8_t> rgb;
    render_frame(m, *font, rgb);
    if (write_png(base + ".png", rgb, FRAME_W, FRAME_H, &error)) return true;
    error = base + ".png: " + error;
    return false;
}

} // namespace host
