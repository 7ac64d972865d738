#include "host/headless/snapshot.h"

#include <exception>
#include <filesystem>
#include <new>
#include <vector>

#include "host/png/png.h"
#include "host/render/font.h"

namespace host {

namespace {

// zlib's level for a snapshot, by measurement on the end-to-end runs'
// frames: 1 and 2 take the same time, 3 a tenth more, 6 over twice as long
// for files a third smaller.
constexpr int SNAPSHOT_PNG_LEVEL = 2;

// The frame's colour numbers through a palette of the colours it shows,
// each once: 16 or fewer, so a snapshot is a 4-bit PNG.
void frame_colours(const pc98::Machine& m, const Font& font, std::vector<uint8_t>& index,
                   std::vector<Rgba>& palette) {
    FramePalette all;
    render_frame_indexed(m, font, index, all);
    uint32_t used = 0;
    for (uint8_t c : index) used |= uint32_t{1} << c;
    uint8_t to[FRAME_COLOURS] = {};
    for (int c = 0; c < FRAME_COLOURS; ++c) {
        if (!(used >> c & 1)) continue;
        const Rgba rgba{all[c][0], all[c][1], all[c][2], 255};
        size_t k = 0;
        while (k < palette.size() && !(palette[k] == rgba)) ++k;
        if (k == palette.size()) palette.push_back(rgba);
        to[c] = static_cast<uint8_t>(k);
    }
    for (uint8_t& c : index) c = to[c];
}

} // namespace

std::string snapshot_text(const pc98::Console& c) {
    std::string s;
    for (int r = 0; r < pc98::TEXT_ROWS; ++r) s += pc98::console_row_utf8(c, r) + "\n";
    return s;
}

bool Snapshots::take(const pc98::Machine& m, const std::string& name, std::string& error) {
    if (!enabled) return true;
    static const FileIds NONE;
    const FileIds& reads = inputs ? *inputs : NONE;
    std::string base = (std::filesystem::path(dir) / name).string();
    std::string why;
    if (!write_whole_file(base + ".txt", snapshot_text(m.console), reads, why)) {
        error = base + ".txt: " + why;
        return false;
    }
    // A frame without text draws no glyph: the font waits for one with text.
    static const Font NO_GLYPHS;
    if (!font && frame_has_text(m)) {
        try {
            font = &load_font(font_path.empty() ? default_font_path() : font_path);
        } catch (const std::bad_alloc&) {
            throw; // not the font's fault: the run ends
        } catch (const std::exception& e) {
            error = e.what();
            return false;
        }
    }
    std::vector<uint8_t> index;
    std::vector<Rgba> palette;
    frame_colours(m, font ? *font : NO_GLYPHS, index, palette);
    std::string png;
    if (encode_png_indexed(FRAME_W, FRAME_H, index, palette, png, &why, SNAPSHOT_PNG_LEVEL) &&
        write_whole_file(base + ".png", png, reads, why))
        return true;
    error = base + ".png: " + why;
    return false;
}

} // namespace host
