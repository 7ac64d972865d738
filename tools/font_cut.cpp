// font_cut IN.hex OUT.hex: keeps the glyphs of the characters the machine's
// text screen can show (the one-byte codes and every double-byte Shift-JIS
// code), in the same .hex form. A build step: the page ships the cut font.
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "pc98/sjis.h"

namespace {

std::vector<bool> shown_code_points() {
    std::vector<bool> shown(0x10000, false);
    auto mark = [&](uint16_t code) {
        const char32_t ch = pc98::sjis_to_unicode(code);
        if (ch >= 0x20 && ch != 0x7F && ch < 0x10000) shown[ch] = true;
    };
    for (unsigned b = 0; b < 0x100; ++b) mark(static_cast<uint16_t>(b));
    for (unsigned lead = 0x80; lead < 0x100; ++lead) {
        if (!pc98::sjis_is_lead(static_cast<uint8_t>(lead))) continue;
        for (unsigned trail = 0x40; trail < 0x100; ++trail)
            if (pc98::sjis_is_trail(static_cast<uint8_t>(trail)))
                mark(static_cast<uint16_t>(lead << 8 | trail));
    }
    return shown;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fputs("usage: font_cut IN.hex OUT.hex\n", stderr);
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "font_cut: cannot read %s\n", argv[1]);
        return 1;
    }
    const std::vector<bool> shown = shown_code_points();
    std::string out, line;
    int kept = 0;
    while (std::getline(in, line)) {
        const size_t colon = line.find(':');
        if (colon == 0 || colon > 6) continue;
        unsigned long code = 0;
        try {
            code = std::stoul(line.substr(0, colon), nullptr, 16);
        } catch (...) {
            continue;
        }
        if (code >= shown.size() || !shown[code]) continue;
        out += line;
        out += '\n';
        ++kept;
    }
    std::ofstream f(argv[2], std::ios::binary);
    f << out;
    if (!f || kept == 0) {
        std::fprintf(stderr, "font_cut: cannot write %s (%d glyphs)\n", argv[2], kept);
        return 1;
    }
    return 0;
}
