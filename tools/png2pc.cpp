// zoq-png2pc: a 640 x 400 PNG to a picture file for the game.
#include <cstdio>
#include <cstring>
#include <string>

#include "tool_args.h"

#include "host/words/words.h"

#include "formats/image_formats.h"
#include "formats/image_quantise.h"
#include "host/png/png.h"

// Turns a PNG of exactly the picture size into an encoded picture file. Size is checked before any
// colour work, then one of two routes fills the pixels and palette: a reduction that has no
// failure path here, or an exact mapping that can refuse the image. Only a filled picture reaches
// the encoder and the file.
static const char* const USAGE =
    // cells: 80
    host::words_text("usage: zoq-png2pc [--quantise] [--dither] IN.png OUT.pc\n"
                     "Makes a picture file from a 640 x 400 PNG. A palette PNG of at most 16\n"
                     "colours keeps its colour numbers; any other PNG may hold at most 16\n"
                     "colours after rounding to the machine's 4 bits a component.\n"
                     "  --quantise  reduce to 16 colours (median cut) instead of refusing\n"
                     "  --dither    reduce with Floyd-Steinberg error diffusion\n");

int main(int argc, char** argv) {
    bool quantise = false, dither = false;
    std::string in, out;
    // Each callback returns the value it assigns, true, which the parser reads as accepted.
    // --dither sets quantise as well, because dither is used only on that route; the order of the
    // two options therefore doesn't matter.
    int status = parse_tool_args(
        argc, argv, "zoq-png2pc", USAGE,
        {{"--quantise", false, [&](const char*) { return quantise = true; }},
         {"--quantize", false, [&](const char*) { return quantise = true; }},
         {"--dither", false, [&](const char*) { return quantise = dither = true; }}},
        in, out);
    if (status >= 0) return status;
    host::PngImage img;
    std::string error;
    if (!host::read_png_file(in, img, error)) {
        tool_message("zoq-png2pc", error);
        return 1;
    }
    if (img.width != host::PICTURE_W || img.height != host::PICTURE_H) {
        tool_message("zoq-png2pc",
                     host::trf("%s: %s x %s; a picture is %s x %s",
                               {in, std::to_string(img.width), std::to_string(img.height),
                                std::to_string(host::PICTURE_W), std::to_string(host::PICTURE_H)}));
        return 1;
    }
    host::Picture pic;
    if (quantise) {
        host::quantise(img, dither, pic.pixels, pic.palette);
    } else if (!host::map_exact(img, pic.pixels, pic.palette, error)) {
        // The error from map_exact gets the input's name put in front here, while the read and
        // write errors are printed as they come.
        tool_message("zoq-png2pc", in + ": " + error);
        return 1;
    }
    std::vector<uint8_t> bytes = host::encode_picture(pic);
    if (!host::write_file(out, bytes.data(), bytes.size(), error, {in})) {
        tool_message("zoq-png2pc", error);
        return 1;
    }
    return 0;
}
