#include "host/sdl/icon.h"

#include <string>

#include "host/png/png.h"
#include "window_icon_png.h"

namespace host {

void set_window_icon(SDL_Window* window) {
    PngImage image;
    std::string error;
    const std::string bytes(reinterpret_cast<const char*>(WINDOW_ICON_PNG), sizeof WINDOW_ICON_PNG);
    if (!window || !read_png_bytes(bytes, "the window icon", image, error)) return;
    // Rgba is four bytes in that order: SDL's RGBA32 on either byte order.
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(
        image.rgba.data(), image.width, image.height, 32, image.width * 4, SDL_PIXELFORMAT_RGBA32);
    if (!surface) return;
    SDL_SetWindowIcon(window, surface);
    SDL_FreeSurface(surface);
}

} // namespace host
