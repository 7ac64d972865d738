// Cuts a Unifont .hex font to the glyphs the PC-98's text screen can show
// (the character of every Shift-JIS byte and byte pair) and writes them in
// the compact form the hosts load (host/font.h). A build step, not a tool
// for users: the window and the web page load a tenth of the whole font.
// With --no-kanji, the cut without the kanji: what the web page draws its
// first screens with while the rest comes in (IN may be a cut itself).
//
//     zoq_fontcut [--no-kanji] IN.hex OUT.zqf
#include <cstdio>
#include <exception>
#include <fstream>
#include <string>
#include <vector>

#include "host/render/font.h"
#include "pc98/host_file.h"
#include "pc98/sjis.h"

int main(int argc, char** argv) {
    const bool no_kanji = argc == 4 && std::string(argv[1]) == "--no-kanji";
    if (no_kanji) ++argv, --argc;
    if (argc != 3) {
        std::fprintf(stderr, "usage: zoq_fontcut [--no-kanji] IN.hex OUT.zqf\n");
        return 2;
    }
    std::vector<bool> shown(0x10000);
    for (uint32_t code = 0; code < 0x10000; ++code) {
        const char32_t ch = pc98::sjis_to_unicode(static_cast<uint16_t>(code));
        if (ch >= 0x20 && ch != 0x7F && ch < 0x10000 && !(no_kanji && host::is_kanji(ch)))
            shown[ch] = true;
    }
    std::string text, why;
    if (!pc98::read_regular_file(argv[1], 64u << 20, text, &why)) {
        std::fprintf(stderr, "zoq_fontcut: cannot read %s: %s\n", argv[1], why.c_str());
        return 1;
    }
    std::string cut;
    try {
        host::Font font;
        host::parse_font(text, argv[1], font);
        cut = host::compact_font(font, shown);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "zoq_fontcut: %s\n", e.what());
        return 1;
    }
    std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
    out << cut;
    out.close();
    if (!out) {
        std::fprintf(stderr, "zoq_fontcut: cannot write %s\n", argv[2]);
        std::remove(argv[2]);
        return 1;
    }
    return 0;
}
