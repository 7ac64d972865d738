// zoq-pc2png: a picture file (zoq1.pc, zoq2.pc) to a 16-colour palette PNG.
#include <cstdio>
#include <string>

#include "tool_args.h"

#include "host/words/words.h"

#include "formats/image_formats.h"
#include "formats/image_quantise.h"
#include "host/png/png.h"

// Reads a picture, widens its palette to RGBA and writes the pixels unchanged as indexes into that
// palette. Argument parsing comes first and gives -1 when the work should go on. Each step that
// fails prints its reason and ends the program with status 1.
static const char* const USAGE =
    // cells: 80
    host::words_text("usage: zoq-pc2png PICTURE.pc OUT.png\n"
                     "Writes the picture as the game shows it: a 640 x 400, 4-bit palette\n"
                     "PNG whose colour numbers are the picture's own.\n");

int main(int argc, char** argv) {
    std::string in, out;
    int status = parse_tool_args(argc, argv, "zoq-pc2png", USAGE, {}, in, out);
    if (status >= 0) return status;
    host::Picture pic;
    std::string error;
    if (!host::read_picture(in, pic, error)) {
        tool_message("zoq-pc2png", error);
        return 1;
    }
    std::vector<host::Rgba> palette;
    // Entries are pushed in palette order because the pixels hold indexes into it; alpha 255 makes
    // each one opaque.
    for (const auto& e : pic.palette.rgb)
        palette.push_back(
            {host::from_level(e[0]), host::from_level(e[1]), host::from_level(e[2]), 255});
    if (!host::write_png_indexed(out, host::PICTURE_W, host::PICTURE_H, pic.pixels, palette, error,
                                 {in})) {
        tool_message("zoq-pc2png", error);
        return 1;
    }
    return 0;
}
