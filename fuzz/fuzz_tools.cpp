// zoq-pc2png and zoq-ep2png on any bytes: the first byte picks a picture or a sprite
// sheet. A read gives colour numbers and palette levels in range, sprites
// the game's builder could make, or a message; never more.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "formats/image_formats.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const std::string bytes(reinterpret_cast<const char*>(data + 1), size - 1);
    std::string error;
    Palette16 palette{};
    if (data[0] & 1) {
        std::vector<host::SpritePixels> sprites;
        if (!host::read_sprite_sheet_bytes(bytes, "zoq.ep", palette, sprites, error)) {
            if (error.empty()) std::abort();
            return 0;
        }
        if (sprites.empty() || sprites.size() > static_cast<size_t>(MAX_SPRITES)) std::abort();
        for (const host::SpritePixels& s : sprites)
            for (int8_t px : s)
                if (px < -1 || px > 15) std::abort();
    } else {
        host::Picture pic;
        if (!host::read_picture_bytes(bytes, "zoq1.pc", pic, error)) {
            if (error.empty()) std::abort();
            return 0;
        }
        if (pic.pixels.size() != static_cast<size_t>(host::PICTURE_W * host::PICTURE_H))
            std::abort();
        for (uint8_t c : pic.pixels)
            if (c > 15) std::abort();
        palette = pic.palette;
        // The picture's own encoding reads back as the same picture.
        std::vector<uint8_t> again = host::encode_picture(pic);
        host::Picture back;
        if (!host::read_picture_bytes(std::string(again.begin(), again.end()), "zoq1.pc", back,
                                      error) ||
            back.pixels != pic.pixels)
            std::abort();
    }
    for (const auto& e : palette.rgb)
        if (e[0] > 15 || e[1] > 15 || e[2] > 15) std::abort();
    return 0;
}
