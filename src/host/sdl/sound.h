// The beeper through an SDL audio device. The machine reports each change
// at its virtual time; the device's stream runs a little behind the virtual
// clock (about two buffers) so every edge is placed at its own time instead
// of at the next buffer. The device is open only while there is sound to
// play: a menu that waits in silence keeps no audio thread busy.
#pragma once
#include <SDL.h>

#include <cstdint>
#include <memory>
#include <string>

#include "host/render/audio.h"

namespace host {

struct Sound {
    bool wanted = false;  // not --mute, and the device has not failed
    bool verbose = false; // ALSA's own messages too
    double timer_hz = 0;
    int volume = 50;

    SDL_AudioDeviceID device = 0;
    std::unique_ptr<BeeperSynth> synth;
    int64_t offset_ns = 0; // stream time = virtual time + offset
    bool synced = false;
    uint64_t lead_ns = 0;
    uint64_t last_event_ns = 0; // virtual
    bool on = false;            // what the beeper does now
    uint16_t divisor = 0;
};

void sound_init(Sound& s, bool wanted, double timer_hz, int volume_percent);
void sound_close(Sound& s);
void sound_beeper(Sound& s, uint64_t virtual_ns, bool on, uint16_t divisor);
// Sound on or off, and the volume from the next note on.
void sound_set(Sound& s, bool wanted, int volume_percent);
// Closes the device after a while of silence.
void sound_idle(Sound& s, uint64_t virtual_ns);

} // namespace host
