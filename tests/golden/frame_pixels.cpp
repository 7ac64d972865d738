// frame_pixels: a snapshot's frame as a binary PPM on standard output, so
// that the golden runs hash what the frame shows and not how libpng and
// zlib packed it.
#include <cstdio>
#include <string>

#include "host/png/png.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fputs("usage: frame_pixels SNAPSHOT.png\n", stderr);
        return 2;
    }
    host::PngImage image;
    std::string error;
    if (!host::read_png_file(argv[1], image, error)) {
        std::fprintf(stderr, "frame_pixels: %s\n", error.c_str());
        return 1;
    }
    std::printf("P6\n%d %d\n255\n", image.width, image.height);
    for (const host::Rgba& p : image.rgba) {
        const unsigned char rgb[3] = {p.r, p.g, p.b};
        std::fwrite(rgb, 1, 3, stdout);
    }
    return std::fflush(stdout) == 0 ? 0 : 1;
}
