// The window: the 640 x 400 frame as an SDL texture, scaled by a whole
// factor with nearest-neighbour sampling and centred with black bars.
#pragma once
#include <SDL.h>

#include <cstdint>
#include <string>
#include <vector>

namespace host {

struct Options;

struct Video {
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    SDL_Texture* texture = nullptr;
    bool aspect = false;
    bool fullscreen = false;
    int window_w = 0, window_h = 0; // out of full screen (0: as the scale makes it)
};

// Where the frame goes in an output of out_w x out_h pixels. With aspect the
// frame shows 4:3 (640 x 480 at a factor of 1).
SDL_Rect frame_rect(int out_w, int out_h, bool aspect);
// The largest whole factor (at least 1) whose window fits the usable desktop.
int largest_scale(int usable_w, int usable_h, bool aspect);
// The same, at most SCALE_MAX (a 4K desktop gets 5).
int default_scale(int usable_w, int usable_h, bool aspect);

// Opens the window; false with SDL's message when it cannot.
bool video_open(Video& v, const Options& o, std::string& error);
void video_close(Video& v);
void video_present(Video& v, const std::vector<uint8_t>& rgb);
void video_toggle_fullscreen(Video& v);

} // namespace host
