// The beeper through an SDL audio device. The machine reports each change
// at its virtual time; the device's stream runs a little behind the virtual
// clock (about two buffers) so every edge is placed at its own time instead
// of at the next buffer.
#pragma once
#include <SDL.h>

#include <cstdint>
#include <memory>
#include <string>

#include "host/audio.h"

namespace host {

struct Sound {
    SDL_AudioDeviceID device = 0;
    std::unique_ptr<BeeperSynth> synth;
    int64_t offset_ns = 0; // stream time = virtual time + offset
    bool synced = false;
    bool paused = true;
    uint64_t lead_ns = 0;
    uint64_t last_event_ns = 0; // virtual
    // What the beeper does now, for a device that opens while it sounds.
    bool on = false;
    uint16_t divisor = 0;
};

bool sound_open(Sound& s, double timer_hz, int volume_percent, std::string& error);
void sound_close(Sound& s);
void sound_beeper(Sound& s, uint64_t virtual_ns, bool on, uint16_t divisor);
// Stops the device after a while of silence, so an idle menu costs nothing.
void sound_idle(Sound& s, uint64_t virtual_ns);

} // namespace host
