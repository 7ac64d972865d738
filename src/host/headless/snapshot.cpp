/*
 * Writes the text rows first and the rendered picture second, so when the font or the PNG fails,
 * take returns false but the .txt already stands.
 */
#include "host/headless/snapshot.h"

#include <exception>
#include <filesystem>
#include <new>
#include <vector>

#include "host/png/png.h"

namespace host {

std::string snapshot_text(const pc98::Console& c) {
    std::string s;
    for (int r = 0; r < pc98::TEXT_ROWS; ++r) s += pc98::console_row_utf8(c, r) + "\n";
    return s;
}

bool Snapshots::take(const pc98::Machine& m, const std::string& name, std::string& error) {
    // Counts as success, so a snap step does not fail in a run that writes nothing.
    if (!enabled) return true;
    static const FileIds NONE;
    const FileIds& reads = inputs ? *inputs : NONE;
    std::string base = (std::filesystem::path(dir) / name).string();
    std::string why;
    if (!write_whole_file(base + ".txt", snapshot_text(m.console), reads, why)) {
        error = base + ".txt: " + why;
        return false;
    }
    // The font is loaded once and its pointer kept for later pictures; changing font_path after
    // that has no effect.
    if (!font) {
        try {
            font = &load_font(font_path.empty() ? default_font_path() : font_path);
        } catch (const std::bad_alloc&) {
            throw; // not the font's fault: the run ends
        } catch (const std::exception& e) {
            error = e.what();
            return false;
        }
    }
    std::vector<uint8_t> rgb;
    render_frame(m, *font, rgb);
    std::string png;
    if (encode_png(rgb, FRAME_W, FRAME_H, png, &why) &&
        write_whole_file(base + ".png", png, reads, why))
        return true;
    error = base + ".png: " + why;
    return false;
}

} // namespace host
