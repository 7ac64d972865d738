// Writers of the picture and sprite-sheet formats, and readers that run the
// game's own loaders on a machine of their own.
#include "formats/image_formats.h"

#include <cstdio>
#include <cstring>

#include "host/io/output_file.h"
#include "host/words/words.h"
#include "pc98/host_file.h"
#include "pc98/machine.h"
#include "platform.h"

namespace host {

namespace {

const char HEX[] = "0123456789abcdef";
const char CELL[] = "0123456789ABCDEFN";

void put_palette(std::string& out, const Palette16& p) {
    for (const auto& e : p.rgb) {
        out += HEX[e[1] & 15];
        out += HEX[e[0] & 15];
        out += HEX[e[2] & 15];
    }
}

// Once, through the reader the machine's DOS uses: a FIFO, a device or a
// file past what DOS can hold is refused with the reason.
bool slurp(const std::string& path, std::string& data, std::string& error) {
    std::string why;
    if (pc98::read_regular_file(path, pc98::DOS_MAX_FILE_BYTES, data, &why)) return true;
    error = path + ": " + why;
    return false;
}

bool lower_hex(uint8_t c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
}

// A machine of the tool's own, powered on for one load of the bytes read.
// The path is made a data name so that the platform takes them as they are.
pc98::MachineConfig tool_config(const std::string& path, const std::string& bytes) {
    pc98::MachineConfig c;
    c.data_names = {path};
    c.files = {{path, bytes}};
    return c;
}
struct ToolMachine {
    pc98::Machine m;
    pc98::PoweredOn powered{m};
    ToolMachine(const std::string& path, const std::string& bytes) : m(tool_config(path, bytes)) {}
};

} // namespace

std::vector<uint8_t> encode_picture(const Picture& p) {
    std::string head = "PC";
    put_palette(head, p.palette);
    std::vector<uint8_t> out(head.begin(), head.end());
    out.resize(PICTURE_FILE_BYTES, 0);
    for (int y = 0; y < PICTURE_H; y++)
        for (int x = 0; x < PICTURE_W; x++) {
            uint8_t c = p.pixels[static_cast<size_t>(y * PICTURE_W + x)];
            for (int plane = 0; plane < 4; plane++)
                if (c >> plane & 1)
                    out[50 + 32000 * plane + 80 * y + x / 8] |=
                        static_cast<uint8_t>(0x80 >> (x % 8));
        }
    return out;
}

std::string encode_sprite_sheet(const SpriteSheet& s) {
    std::string out = "EP";
    put_palette(out, s.palette);
    out += '0';
    out += HEX[s.sprites.size() & 15];
    for (const SpriteCells& cells : s.sprites)
        for (uint8_t v : cells) out += CELL[v > TRANSPARENT_CELL ? TRANSPARENT_CELL : v];
    return out;
}

bool write_file(const std::string& path, const void* data, size_t size, std::string& error,
                const std::vector<std::string>& inputs) {
    FileIds reads;
    for (const std::string& in : inputs) reads.add(in);
    std::string why;
    if (write_whole_file(path, std::string_view(static_cast<const char*>(data), size), reads, why))
        return true;
    error = path + ": " + why;
    return false;
}

bool read_picture(const std::string& path, Picture& out, std::string& error) {
    std::string data;
    return slurp(path, data, error) && read_picture_bytes(data, path, out, error);
}

bool read_picture_bytes(const std::string& data, const std::string& path, Picture& out,
                        std::string& error) {
    if (data.size() < 2 || data[0] != 'P' || data[1] != 'C') {
        error = host::trf("%s: not a picture file (signature is not \"PC\")", {path});
        return false;
    }
    if (data.size() < PICTURE_FILE_BYTES) {
        error = host::trf("%s: %s bytes; a picture file has %s",
                          {path, std::to_string(data.size()), std::to_string(PICTURE_FILE_BYTES)});
        return false;
    }
    for (size_t i = 2; i < 50; i++)
        if (!lower_hex(static_cast<uint8_t>(data[i]))) {
            error = host::trf("%s: palette character %s is not one of 0-9 a-f",
                              {path, std::to_string(i - 2)});
            return false;
        }

    ToolMachine tm(path, data);
    picture_palette = Palette16{}; // as at power-on
    graphics_init();
    load_picture(path.c_str());
    const auto& planes = tm.m.gfx.planes[0];
    out.pixels.assign(static_cast<size_t>(PICTURE_W * PICTURE_H), 0);
    for (int y = 0; y < PICTURE_H; y++)
        for (int x = 0; x < PICTURE_W; x++) {
            uint8_t c = 0;
            for (int plane = 0; plane < 4; plane++)
                c = static_cast<uint8_t>(c | (planes[plane][80 * y + x / 8] >> (7 - x % 8) & 1)
                                                 << plane);
            out.pixels[static_cast<size_t>(y * PICTURE_W + x)] = c;
        }
    for (int i = 0; i < 16; i++) {
        const pc98::Rgb4& e = tm.m.gfx.analog_palette[i];
        out.palette.rgb[i][0] = e.r;
        out.palette.rgb[i][1] = e.g;
        out.palette.rgb[i][2] = e.b;
    }
    return true;
}

bool read_sprite_sheet(const std::string& path, Palette16& palette,
                       std::vector<SpritePixels>& sprites, std::string& error) {
    std::string data;
    return slurp(path, data, error) && read_sprite_sheet_bytes(data, path, palette, sprites, error);
}

bool read_sprite_sheet_bytes(const std::string& data, const std::string& path, Palette16& palette,
                             std::vector<SpritePixels>& sprites, std::string& error) {
    if (data.size() < 2 || data[0] != 'E' || data[1] != 'P') {
        error = host::trf("%s: not a sprite sheet (signature is not \"EP\")", {path});
        return false;
    }

    ToolMachine tm(path, data);
    std::memset(sprite_table, 0, sizeof sprite_table);
    // The game loads the sheet in whatever mode the machine is in; in 16
    // colours the sheet's palette lands in the analog registers to be seen.
    pc::outp(pc98::PORT_MODE_FF2, pc98::MODE_FF2_16_COLOURS);
    load_sprite_sheet(path.c_str());
    for (int i = 0; i < 16; i++) {
        const pc98::Rgb4& e = tm.m.gfx.analog_palette[i];
        palette.rgb[i][0] = e.r;
        palette.rgb[i][1] = e.g;
        palette.rgb[i][2] = e.b;
    }
    // A filled slot always has a mask bit or a plane bit set; the slots the
    // sheet did not reach are all zero.
    sprites.clear();
    static const MaskedSprite EMPTY{};
    for (const MaskedSprite& s : sprite_table) {
        if (std::memcmp(&s, &EMPTY, sizeof s) == 0) break;
        SpritePixels px;
        for (int y = 0; y < 64; y++)
            for (int x = 0; x < 64; x++) {
                int bit = 7 - x % 8;
                if (s.mask[y][x / 8] >> bit & 1) {
                    px[static_cast<size_t>(y * 64 + x)] = -1;
                    continue;
                }
                int c = 0;
                for (int plane = 0; plane < 4; plane++)
                    c |= (s.planes[plane][y][x / 8] >> bit & 1) << plane;
                px[static_cast<size_t>(y * 64 + x)] = static_cast<int8_t>(c);
            }
        sprites.push_back(px);
    }
    if (sprites.empty()) {
        error = host::trf("%s: the sheet holds no sprites (count is 0 or not a number)", {path});
        return false;
    }
    return true;
}

} // namespace host
