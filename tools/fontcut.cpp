// Cuts a Unifont .hex font to the glyphs the PC-98's text screen can show:
// the character of every Shift-JIS byte and byte pair. A build step (the
// window and the web page load the cut font, a tenth of the whole), not a
// tool for users.
//
//     zoq_fontcut IN.hex OUT.hex
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "pc98/sjis.h"

namespace {

// The code point of a "CODE:BITMAP" line, or -1.
long line_code(const std::string& line) {
    const size_t colon = line.find(':');
    if (colon == std::string::npos || colon == 0 || colon > 6) return -1;
    long code = 0;
    for (size_t i = 0; i < colon; ++i) {
        const char c = line[i];
        const int d = c >= '0' && c <= '9'   ? c - '0'
                      : c >= 'A' && c <= 'F' ? c - 'A' + 10
                      : c >= 'a' && c <= 'f' ? c - 'a' + 10
                                             : -1;
        if (d < 0) return -1;
        code = code * 16 + d;
    }
    return code;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: zoq_fontcut IN.hex OUT.hex\n");
        return 2;
    }
    std::vector<bool> shown(0x10000);
    for (uint32_t code = 0; code < 0x10000; ++code) {
        const char32_t ch = pc98::sjis_to_unicode(static_cast<uint16_t>(code));
        if (ch >= 0x20 && ch != 0x7F && ch < 0x10000) shown[ch] = true;
    }
    std::ifstream in(argv[1]);
    if (!in) {
        std::fprintf(stderr, "zoq_fontcut: cannot read %s\n", argv[1]);
        return 1;
    }
    std::string kept, line;
    int glyphs = 0;
    while (std::getline(in, line)) {
        const long code = line_code(line);
        if (code < 0 || code >= 0x10000 || !shown[static_cast<size_t>(code)]) continue;
        kept += line + "\n";
        ++glyphs;
    }
    std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
    out << kept;
    out.close();
    if (!out || glyphs == 0) {
        std::fprintf(stderr, "zoq_fontcut: %s\n",
                     glyphs == 0 ? "no glyph of the PC-98's characters in the font"
                                 : "cannot write the cut font");
        std::remove(argv[2]);
        return 1;
    }
    return 0;
}
