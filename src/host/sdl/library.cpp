// SDL2 is opened when a window is wanted, not by the dynamic loader at every
// start: a headless run never maps it, nor the forty libraries of sound and
// display under it. The window host calls SDL's functions as they are
// declared; each one it uses is defined here, forwarding to the library's
// own, found by name when the library opens.
#include "host/sdl/library.h"

#include <SDL.h>
#include <dlfcn.h>

#include <cstdlib>
#include <string>

#include "host/io/terminal.h"
#include "host/words/words.h"

// Every SDL function the window host and its tests call: the return type,
// the name, the parameters, the arguments. The compiler holds each line to
// SDL's own declaration.
// clang-format off
#define ZOQ_SDL_FUNCTIONS(X) \
    X(void, SDL_CloseAudioDevice, (SDL_AudioDeviceID dev), (dev)) \
    X(SDL_Renderer*, SDL_CreateRenderer, (SDL_Window* window, int index, Uint32 flags), (window, index, flags)) \
    X(SDL_Texture*, SDL_CreateTexture, (SDL_Renderer* renderer, Uint32 format, int access, int w, int h), (renderer, format, access, w, h)) \
    X(SDL_Surface*, SDL_CreateRGBSurfaceWithFormatFrom, (void* pixels, int width, int height, int depth, int pitch, Uint32 format), (pixels, width, height, depth, pitch, format)) \
    X(SDL_Window*, SDL_CreateWindow, (const char* title, int x, int y, int w, int h, Uint32 flags), (title, x, y, w, h, flags)) \
    X(void, SDL_DestroyRenderer, (SDL_Renderer* renderer), (renderer)) \
    X(void, SDL_DestroyTexture, (SDL_Texture* texture), (texture)) \
    X(void, SDL_DestroyWindow, (SDL_Window* window), (window)) \
    X(Uint8, SDL_EventState, (Uint32 type, int state), (type, state)) \
    X(void, SDL_FreeSurface, (SDL_Surface* surface), (surface)) \
    X(void, SDL_free, (void* mem), (mem)) \
    X(void, SDL_GameControllerClose, (SDL_GameController* gamecontroller), (gamecontroller)) \
    X(SDL_Joystick*, SDL_GameControllerGetJoystick, (SDL_GameController* gamecontroller), (gamecontroller)) \
    X(SDL_GameController*, SDL_GameControllerOpen, (int joystick_index), (joystick_index)) \
    X(void, SDL_GameControllerSetPlayerIndex, (SDL_GameController* gamecontroller, int player_index), (gamecontroller, player_index)) \
    X(const char*, SDL_GetCurrentVideoDriver, (), ()) \
    X(int, SDL_GetDisplayUsableBounds, (int displayIndex, SDL_Rect* rect), (displayIndex, rect)) \
    X(const char*, SDL_GetError, (), ()) \
    X(const char*, SDL_GetHint, (const char* name), (name)) \
    X(SDL_Keycode, SDL_GetKeyFromName, (const char* name), (name)) \
    X(SDL_Keycode, SDL_GetKeyFromScancode, (SDL_Scancode scancode), (scancode)) \
    X(const char*, SDL_GetKeyName, (SDL_Keycode key), (key)) \
    X(int, SDL_GetRendererOutputSize, (SDL_Renderer* renderer, int* w, int* h), (renderer, w, h)) \
    X(SDL_Scancode, SDL_GetScancodeFromKey, (SDL_Keycode key), (key)) \
    X(const char*, SDL_GetScancodeName, (SDL_Scancode scancode), (scancode)) \
    X(void, SDL_GetWindowSize, (SDL_Window* window, int* w, int* h), (window, w, h)) \
    X(int, SDL_InitSubSystem, (Uint32 flags), (flags)) \
    X(SDL_bool, SDL_IsGameController, (int joystick_index), (joystick_index)) \
    X(int, SDL_JoystickAttachVirtualEx, (const SDL_VirtualJoystickDesc* desc), (desc)) \
    X(void, SDL_JoystickClose, (SDL_Joystick* joystick), (joystick)) \
    X(int, SDL_JoystickDetachVirtual, (int device_index), (device_index)) \
    X(SDL_JoystickID, SDL_JoystickGetDeviceInstanceID, (int device_index), (device_index)) \
    X(SDL_JoystickID, SDL_JoystickInstanceID, (SDL_Joystick* joystick), (joystick)) \
    X(SDL_bool, SDL_JoystickIsVirtual, (int device_index), (device_index)) \
    X(SDL_Joystick*, SDL_JoystickOpen, (int device_index), (device_index)) \
    X(const char*, SDL_JoystickPath, (SDL_Joystick* joystick), (joystick)) \
    X(int, SDL_JoystickSetVirtualAxis, (SDL_Joystick* joystick, int axis, Sint16 value), (joystick, axis, value)) \
    X(int, SDL_JoystickSetVirtualButton, (SDL_Joystick* joystick, int button, Uint8 value), (joystick, button, value)) \
    X(void, SDL_JoystickUpdate, (), ()) \
    X(void, SDL_LockAudioDevice, (SDL_AudioDeviceID dev), (dev)) \
    X(void, SDL_LogSetOutputFunction, (SDL_LogOutputFunction callback, void* userdata), (callback, userdata)) \
    X(int, SDL_NumJoysticks, (), ()) \
    X(SDL_AudioDeviceID, SDL_OpenAudioDevice, (const char* device, int iscapture, const SDL_AudioSpec* desired, SDL_AudioSpec* obtained, int allowed_changes), (device, iscapture, desired, obtained, allowed_changes)) \
    X(void, SDL_PauseAudioDevice, (SDL_AudioDeviceID dev, int pause_on), (dev, pause_on)) \
    X(int, SDL_PollEvent, (SDL_Event* event), (event)) \
    X(void, SDL_PumpEvents, (), ()) \
    X(int, SDL_PushEvent, (SDL_Event* event), (event)) \
    X(void, SDL_Quit, (), ()) \
    X(void, SDL_QuitSubSystem, (Uint32 flags), (flags)) \
    X(Uint32, SDL_RegisterEvents, (int numevents), (numevents)) \
    X(int, SDL_RenderClear, (SDL_Renderer* renderer), (renderer)) \
    X(int, SDL_RenderCopy, (SDL_Renderer* renderer, SDL_Texture* texture, const SDL_Rect* srcrect, const SDL_Rect* dstrect), (renderer, texture, srcrect, dstrect)) \
    X(void, SDL_RenderPresent, (SDL_Renderer* renderer), (renderer)) \
    X(SDL_bool, SDL_SetHint, (const char* name, const char* value), (name, value)) \
    X(SDL_bool, SDL_SetHintWithPriority, (const char* name, const char* value, SDL_HintPriority priority), (name, value, priority)) \
    X(int, SDL_SetRenderDrawColor, (SDL_Renderer* renderer, Uint8 r, Uint8 g, Uint8 b, Uint8 a), (renderer, r, g, b, a)) \
    X(int, SDL_SetTextureScaleMode, (SDL_Texture* texture, SDL_ScaleMode scaleMode), (texture, scaleMode)) \
    X(int, SDL_SetWindowFullscreen, (SDL_Window* window, Uint32 flags), (window, flags)) \
    X(void, SDL_SetWindowIcon, (SDL_Window* window, SDL_Surface* icon), (window, icon)) \
    X(void, SDL_SetWindowMinimumSize, (SDL_Window* window, int min_w, int min_h), (window, min_w, min_h)) \
    X(void, SDL_SetWindowSize, (SDL_Window* window, int w, int h), (window, w, h)) \
    X(void, SDL_SetWindowTitle, (SDL_Window* window, const char* title), (window, title)) \
    X(void, SDL_ShowWindow, (SDL_Window* window), (window)) \
    X(void, SDL_StopTextInput, (), ()) \
    X(char*, SDL_strdup, (const char* str), (str)) \
    X(void, SDL_UnlockAudioDevice, (SDL_AudioDeviceID dev), (dev)) \
    X(int, SDL_UpdateTexture, (SDL_Texture* texture, const SDL_Rect* rect, const void* pixels, int pitch), (texture, rect, pixels, pitch)) \
    X(int, SDL_WaitEventTimeout, (SDL_Event* event, int timeout), (event, timeout)) \
    X(Uint32, SDL_WasInit, (Uint32 flags), (flags))
// clang-format on

namespace host {

namespace {

// The name has no slash, so dlopen looks for it along the loader's usual search path. The message
// about a missing function prints it too.
constexpr char LIBRARY[] = "libSDL2-2.0.so.0";

// One pointer for each row of the table above, under the same name as the SDL function it stands
// for. All are null until load_failure fills them.
struct Functions {
// The type is taken from SDL's header, so calls through the pointer are checked like direct ones.
// The leading :: picks SDL's global function, since the member being declared bears the same name.
// The row for SDL_NumJoysticks becomes a pointer of type int (*)() called SDL_NumJoysticks; ret,
// params and args go unused here.
#define ZOQ_SDL_POINTER(ret, name, params, args) decltype(&::name) name = nullptr;
    // The same table also drives the lookups and the forwarders below, so a new row gets its
    // pointer, its dlsym and its definition together.
    ZOQ_SDL_FUNCTIONS(ZOQ_SDL_POINTER)
#undef ZOQ_SDL_POINTER
};

// Written only while load_failure runs its initialiser, and read-only from then on, so SDL calls
// from several threads can share it without a lock.
Functions sdl;

// Empty once every function is found; else why not. Opened once, never closed.
const std::string& load_failure() {
    // A function-local static is initialised by the first caller while other threads wait for it.
    // A failure is kept like a success: later calls return the same text and try nothing again.
    // The lambda names its return type because its returns mix char pointers and strings.
    static const std::string failure = []() -> std::string {
        // RTLD_NOW binds the library's own undefined functions here, so one that cannot be
        // resolved fails the load instead of a later call. RTLD_LOCAL keeps SDL's names from being
        // offered to libraries opened afterwards.
        void* lib = dlopen(LIBRARY, RTLD_NOW | RTLD_LOCAL);
        // dlerror describes the latest failure and its buffer may be reused, so the text is copied
        // into the returned string at once.
        if (!lib) return dlerror();
// The lookup goes through lib's handle, so it finds the library's function and not the forwarder
// of the same name defined below; a pointer to that one would call itself without end. The return
// leaves the lambda at the first name not found, with a message such as "libSDL2-2.0.so.0 has no
// SDL_RenderClear". Pointers of later rows then stay null, which is why loaded() must not hand out
// the table after a failure.
#define ZOQ_SDL_FIND(ret, name, params, args)                                                      \
    sdl.name = reinterpret_cast<decltype(sdl.name)>(dlsym(lib, #name));                            \
    if (!sdl.name) return std::string(LIBRARY) + " has no " + #name;
        ZOQ_SDL_FUNCTIONS(ZOQ_SDL_FIND)
#undef ZOQ_SDL_FIND
        return "";
    }();
    return failure;
}

// The window host loads SDL before its first call; a caller that did not
// (a test) gets it loaded here, or the reason it stops.
const Functions& loaded() {
    // Each forwarded call passes here. Once the library is open this costs the check of the static
    // and a test for an empty string; why is a reference, so nothing is copied.
    if (const std::string& why = load_failure(); !why.empty()) {
        write_stderr("zoq: " + trf("SDL2 did not load: %s", {why}) + "\n");
        // A forwarder has no common way to report failure: some SDL functions return nothing,
        // others a pointer or a count. Going on would call through a null pointer.
        std::abort();
    }
    return sdl;
}

} // namespace

// Calling this first turns a failed load into an answer the caller can handle, where a bare SDL
// call would end the process. An empty reason is the mark of success, so error is cleared of any
// earlier text then.
bool load_sdl(std::string& error) {
    error = load_failure();
    return error.empty();
}

} // namespace host

extern "C" {
// These definitions carry SDL's own names, C linkage and calling convention, so ordinary SDL calls
// in the program bind to them. The args column keeps its parentheses and so forms the call itself:
// SDL_RenderClear(renderer) becomes host::loaded().SDL_RenderClear(renderer). The return also
// serves the void rows, as C++ lets a void function return a void expression.
#define ZOQ_SDL_FORWARD(ret, name, params, args)                                                   \
    ret SDLCALL name params {                                                                      \
        return host::loaded().name args;                                                           \
    }
// Only fixed parameter lists can be forwarded this way; a variadic function such as SDL_Log would
// lose its extra arguments.
ZOQ_SDL_FUNCTIONS(ZOQ_SDL_FORWARD)
#undef ZOQ_SDL_FORWARD
}
