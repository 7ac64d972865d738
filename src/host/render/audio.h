// The beeper as sound: a square wave at the timer counter's clock over the
// divisor, switched on and off at the virtual times the machine reports.
// Shared by the window's audio device and the headless WAV writer; no SDL.
#pragma once
#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "host/io/output_file.h"

namespace host {

struct BeeperEvent {
    uint64_t ns; // stream time: virtual ns for the WAV writer
    bool on;
    uint16_t divisor; // 0 counts as 65536, as on the 8253
};

// The beeper's amplitude at a volume of 0..100, as a fraction of full scale:
// the window's, the WAV file's, the page's gain.
double beeper_level(int volume_percent);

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

// A 16-bit mono PCM WAV written as it is recorded, its sizes put into the
// header at the end. RIFF counts in 32 bits: the data stops at the last
// whole sample within 4 GiB, and the header says what the file holds. To a
// pipe or a device, which cannot be sought back, the header is the streaming
// form players know: both sizes 0xFFFFFFFF, the data running to the end.
class WavWriter {
  public:
    static constexpr uint64_t MAX_DATA_BYTES = (0xFFFFFFFFull - 36) & ~1ull;

    bool open(const std::string& path, int rate, const FileIds& inputs, std::string& why,
              uint64_t max_data_bytes = MAX_DATA_BYTES);
    // Takes as many samples as still fit; false once the file is full.
    bool add(const int16_t* samples, size_t count);
    bool full() const { return data_bytes_ >= max_data_bytes_; }
    uint64_t samples_written() const { return data_bytes_ / 2; }
    // Writes the header and puts the file in place; false with the reason.
    bool finish(std::string& why);
    void discard() { out_.discard(); }

  private:
    OutputFile out_;
    bool streaming_ = false;
    int rate_ = 0;
    uint64_t data_bytes_ = 0, max_data_bytes_ = MAX_DATA_BYTES;
};

// The beeper recorded into a WavWriter as its events come, a few thousand
// samples at a time: memory stays the same however long the run.
class BeeperRecorder {
  public:
    BeeperRecorder(double timer_hz, int rate, int volume_percent, WavWriter& wav);
    // Events in time order; everything before ns is rendered first.
    void event(const BeeperEvent& e);
    // Renders up to end_ns. False once the writer is full; true again never.
    bool render_to(uint64_t end_ns, bool include_partial);
    bool stopped() const { return stopped_; }
    uint64_t stopped_at_ns() const;

  private:
    BeeperSynth synth_;
    WavWriter& wav_;
    uint64_t rendered_ = 0;
    bool stopped_ = false;
};

} // namespace host
