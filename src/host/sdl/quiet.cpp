#include "host/sdl/quiet.h"

#include <SDL.h>
#include <dlfcn.h>

#include <cstdarg>
#include <cstdlib>

namespace host {

namespace {

void no_sdl_log(void*, int, SDL_LogPriority, const char*) {}
void no_wayland_log(const char*, va_list) {}
void no_alsa_error(const char*, int, const char*, int, const char*, ...) {}

// The handler is set in the library SDL itself loads later: the same copy,
// found by the same name, and never unloaded.
template <typename Handler> void set_handler(const char* library, const char* setter, Handler h) {
    void* lib = dlopen(library, RTLD_LAZY | RTLD_LOCAL);
    if (!lib) return;
    if (void* f = dlsym(lib, setter)) reinterpret_cast<void (*)(Handler)>(f)(h);
}

} // namespace

void quiet_video_libraries() {
    SDL_LogSetOutputFunction(no_sdl_log, nullptr);
    // SDL tries Wayland when X is not there (or Wayland is named); loading
    // the library otherwise would cost every start.
    if (!std::getenv("DISPLAY") || std::getenv("WAYLAND_DISPLAY"))
        set_handler("libwayland-client.so.0", "wl_log_set_handler_client", no_wayland_log);
}

void quiet_audio_libraries() {
    set_handler("libasound.so.2", "snd_lib_error_set_handler", no_alsa_error);
}

} // namespace host
