#include "host/sdl/video.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string_view>

#include "host/io/terminal.h"
#include "host/render/frame.h"
#include "host/sdl/icon.h"
#include "host/sdl/quiet.h"
#include "host/setup/options.h"
#include "host/words/words.h"

namespace host {

namespace {

int frame_height(bool aspect) {
    return aspect ? FRAME_H * 6 / 5 : FRAME_H;
}

} // namespace

SDL_Rect frame_rect(int out_w, int out_h, bool aspect) {
    const int fh = frame_height(aspect);
    const int k = std::min(out_w / FRAME_W, out_h / fh);
    SDL_Rect r{};
    if (k >= 1) {
        r.w = FRAME_W * k;
        r.h = fh * k;
    } else {
        // Smaller than one to one: fit as well as it goes, keeping the shape.
        const double f =
            std::min(static_cast<double>(out_w) / FRAME_W, static_cast<double>(out_h) / fh);
        r.w = std::max(1, static_cast<int>(FRAME_W * f));
        r.h = std::max(1, static_cast<int>(fh * f));
    }
    r.x = (out_w - r.w) / 2;
    r.y = (out_h - r.h) / 2;
    return r;
}

int largest_scale(int usable_w, int usable_h, bool aspect) {
    return std::max(1, std::min(usable_w / FRAME_W, usable_h / frame_height(aspect)));
}

int default_scale(int usable_w, int usable_h, bool aspect) {
    return std::min(largest_scale(usable_w, usable_h, aspect), SCALE_MAX);
}

bool video_open(Video& v, const Options& o, std::string& error) {
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "0");
    SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "0");
    // A 640 x 400 picture scaled by a whole factor needs no GPU: the software
    // renderer draws into the window's own surface, without the GL stack
    // (tens of megabytes and threads) that SDL would otherwise load for it.
    // Set as defaults, so SDL_RENDER_DRIVER and SDL_FRAMEBUFFER_ACCELERATION
    // in the environment still choose otherwise.
    SDL_SetHintWithPriority(SDL_HINT_RENDER_DRIVER, "software", SDL_HINT_DEFAULT);
    SDL_SetHintWithPriority(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0", SDL_HINT_DEFAULT);
    // Keys are positions here, never text, yet SDL opens an X input method,
    // and Xlib parses the locale's whole compose table for it: two thirds
    // of the start-up's work in SDL. An empty one does; the user's own
    // XCOMPOSEFILE stands.
    setenv("XCOMPOSEFILE", "/dev/null", 0);
    // With no session bus to be found, the D-Bus library SDL asks for one
    // (for the input method and the screensaver) would fork and exec
    // dbus-launch to start one, at every start; there is no bus to use.
    if (!std::getenv("DBUS_SESSION_BUS_ADDRESS")) {
        const char* runtime = std::getenv("XDG_RUNTIME_DIR");
        std::error_code ec;
        if (!runtime || !std::filesystem::exists(std::filesystem::path(runtime) / "bus", ec))
            setenv("DBUS_SESSION_BUS_ADDRESS", "disabled:", 0);
    }
    // The menu entry's StartupWMClass and id, for task bars to match the
    // window with it (the environment's own still wins).
    SDL_SetHintWithPriority("SDL_VIDEO_X11_WMCLASS", "zoq", SDL_HINT_DEFAULT);
    SDL_SetHintWithPriority("SDL_VIDEO_WAYLAND_WMCLASS", "io.github.zoq.zoq", SDL_HINT_DEFAULT);
    if (!o.verbose) quiet_video_libraries();
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        error = SDL_GetError();
        return false;
    }
    // Without a display SDL falls back to drivers that show nothing; a game
    // running where nobody can see it is no window. Asked for by name, fine.
    std::string_view driver = SDL_GetCurrentVideoDriver();
    if ((driver == "offscreen" || driver == "dummy") && !SDL_GetHint(SDL_HINT_VIDEODRIVER)) {
        error = tr("no display to show it on (is DISPLAY set? zoq --headless runs without one)");
        return false;
    }
    v.aspect = o.aspect;
    v.fullscreen = o.fullscreen;
    int scale = o.scale;
    SDL_Rect usable{0, 0, FRAME_W * 2, frame_height(o.aspect) * 2};
    const bool known = SDL_GetDisplayUsableBounds(0, &usable) == 0;
    if (scale <= 0) {
        scale = default_scale(usable.w, usable.h, o.aspect);
    } else if (known && scale > largest_scale(usable.w, usable.h, o.aspect)) {
        const int fits = largest_scale(usable.w, usable.h, o.aspect);
        write_stderr("zoq: " +
                     trf("scale %s does not fit the desktop (%s x %s); using %s",
                         {std::to_string(scale), std::to_string(usable.w), std::to_string(usable.h),
                          std::to_string(fits)}) +
                     "\n");
        scale = fits;
    }
    // Hidden until the renderer is made: a GL renderer may replace the
    // window it was given, and the first one would flash up empty.
    Uint32 flags = SDL_WINDOW_ALLOW_HIGHDPI | SDL_WINDOW_RESIZABLE | SDL_WINDOW_HIDDEN;
    if (v.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    v.window_w = FRAME_W * scale;
    v.window_h = frame_height(o.aspect) * scale;
    v.window = SDL_CreateWindow("zoq", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, v.window_w,
                                v.window_h, flags);
    if (!v.window) {
        error = SDL_GetError();
        return false;
    }
    SDL_SetWindowMinimumSize(v.window, FRAME_W / 2, frame_height(o.aspect) / 2);
    set_window_icon(v.window);
    // No vsync: the core presents at frame starts itself, and a renderer
    // that waited for the display would stall the machine.
    v.renderer = SDL_CreateRenderer(v.window, -1, 0);
    if (!v.renderer) v.renderer = SDL_CreateRenderer(v.window, -1, SDL_RENDERER_SOFTWARE);
    if (!v.renderer) {
        error = SDL_GetError();
        return false;
    }
    v.texture = SDL_CreateTexture(v.renderer, SDL_PIXELFORMAT_RGB24, SDL_TEXTUREACCESS_STREAMING,
                                  FRAME_W, FRAME_H);
    if (!v.texture) {
        error = SDL_GetError();
        return false;
    }
    SDL_SetTextureScaleMode(v.texture, SDL_ScaleModeNearest);
    SDL_SetRenderDrawColor(v.renderer, 0, 0, 0, 255);
    SDL_RenderClear(v.renderer);
    SDL_RenderPresent(v.renderer);
    SDL_ShowWindow(v.window);
    // Keys are keys here, not text, and the mouse does nothing: events that
    // would only wake the event wait are not made at all.
    SDL_StopTextInput();
    for (Uint32 type : {SDL_MOUSEMOTION, SDL_MOUSEBUTTONDOWN, SDL_MOUSEBUTTONUP, SDL_MOUSEWHEEL,
                        SDL_TEXTINPUT, SDL_TEXTEDITING})
        SDL_EventState(type, SDL_IGNORE);
    return true;
}

void video_close(Video& v) {
    if (v.texture) SDL_DestroyTexture(v.texture);
    if (v.renderer) SDL_DestroyRenderer(v.renderer);
    if (v.window) SDL_DestroyWindow(v.window);
    v = Video{};
}

void video_present(Video& v, const std::vector<uint8_t>& rgb) {
    if (!v.renderer) return;
    if (rgb.size() == static_cast<size_t>(FRAME_W * FRAME_H * 3))
        SDL_UpdateTexture(v.texture, nullptr, rgb.data(), FRAME_W * 3);
    int w = 0, h = 0;
    SDL_GetRendererOutputSize(v.renderer, &w, &h);
    const SDL_Rect dst = frame_rect(w, h, v.aspect);
    SDL_SetRenderDrawColor(v.renderer, 0, 0, 0, 255);
    SDL_RenderClear(v.renderer);
    SDL_RenderCopy(v.renderer, v.texture, nullptr, &dst);
    SDL_RenderPresent(v.renderer);
}

void video_toggle_fullscreen(Video& v) {
    if (!v.window) return;
    v.fullscreen = !v.fullscreen;
    if (v.fullscreen) SDL_GetWindowSize(v.window, &v.window_w, &v.window_h);
    SDL_SetWindowFullscreen(v.window, v.fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
    // Without a window manager nothing gives the window its size back: SDL
    // keeps the desktop's, and the renderer draws a corner of that.
    if (!v.fullscreen) SDL_SetWindowSize(v.window, v.window_w, v.window_h);
}

} // namespace host
