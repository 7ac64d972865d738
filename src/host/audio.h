// The beeper as sound: a square wave at the timer counter's clock over the
// divisor, switched on and off at the virtual times the machine reports.
// Shared by the window's audio device and the headless WAV writer; no SDL.
#pragma once
#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

namespace host {

struct BeeperEvent {
    uint64_t ns; // stream time: virtual ns for the WAV writer
    bool on;
    uint16_t divisor; // 0 counts as 65536, as on the 8253
};

// A running synthesiser. Events queued with set() take effect at their time,
// to the fraction of a sample; render() hands out the next samples. Each
// sample is the square wave averaged over its interval, so edges that fall
// between two samples are placed where they fall and the tone's harmonics
// above the sample rate are damped. The counter runs on while the speaker is
// off, and a new divisor carries on from the current phase: notes join
// without a click.
class BeeperSynth {
  public:
    BeeperSynth(double timer_hz, int rate, int volume_percent);

    // Queues a change at stream time ns. A time already rendered, or before
    // the last queued one, takes effect at once (at the next sample).
    void set(const BeeperEvent& e);
    void render(int16_t* out, size_t count);

    uint64_t position_ns() const; // stream time of the next sample
    size_t pending() const { return queue_.size(); }
    bool sounding() const { return on_; }
    int rate() const { return rate_; }

  private:
    double integrate(double seconds); // advances the phase, returns the area
    void apply(const BeeperEvent& e);

    double timer_hz_;
    int rate_;
    double amplitude_;
    bool on_ = false;
    double freq_ = 0.0;  // Hz of the current divisor
    double phase_ = 0.0; // in periods, 0..1
    uint64_t sample_ = 0;
    std::deque<BeeperEvent> queue_;
};

// Renders a whole run: events in time order, from time 0 to end_ns.
std::vector<int16_t> synth_beeper(const std::vector<BeeperEvent>& events, double timer_hz, int rate,
                                  uint64_t end_ns, int volume_percent = 50);

// 16-bit mono PCM WAV; false with a message when the file cannot be written.
bool write_wav(const std::string& path, const std::vector<int16_t>& samples, int rate,
               std::string* error = nullptr);

} // namespace host
