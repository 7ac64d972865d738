// The beeper as a square wave, 44.1 kHz mono 16-bit. Each sample is the
// wave's mean over its sampling interval, so edges keep their virtual times
// to a fraction of a sample instead of snapping to the sample grid.
#pragma once
#ifdef ZOQ_GAME_CODE
#error "host internals are outside the game's wall: use pc98/platform.h"
#endif
#include <cstdint>
#include <string>
#include <vector>

namespace host {

constexpr int WAV_RATE = 44'100;
constexpr int16_t WAV_AMPLITUDE = 8'000;

struct BeeperRecord {
    struct Tone {
        uint64_t start_ns, end_ns;
        double hz;
    };
    std::vector<Tone> tones;
    bool on = false;
    uint64_t on_since = 0;
    double hz = 0;

    // The beeper as the machine reports it: sounding or not, at a tone.
    void change(uint64_t ns, bool sounding, double tone_hz);
    void finish(uint64_t ns); // the run ended: close an open tone
};

std::vector<int16_t> render_samples(const BeeperRecord& r, uint64_t end_ns);
bool write_wav(const std::string& path, const std::vector<int16_t>& samples);

} // namespace host
