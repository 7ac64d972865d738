/*
 * Turns timed speaker changes into 16-bit samples and writes them as a WAV file. Events wait in a
 * queue; rendering splits each sample's interval at the events inside it and stores the average
 * level. The recorder first renders the samples that end no later than the next event, hands them
 * to the writer in chunks and then queues the event, so events must come in time order. The writer
 * is used as open, add, finish: a first header holds the place, and finish puts the real sizes in
 * where the output can be rewritten.
 */
#include "host/render/audio.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace host {

namespace {

// The default is a fifth of full scale, as a square wave carries all its
// energy at its peak; 100 is full scale. Between, equal steps are about equal
// steps of loudness: the amplitude goes with the power log2(5) of the volume,
// which puts 50 at the default level.
constexpr double FULL_SCALE = 32767.0;
constexpr double DEFAULT_AMPLITUDE = 0.4 * FULL_SCALE * 50 / 100.0;
constexpr double VOLUME_EXPONENT = 2.321928094887362; // log2(5)

// Volume 50 gives 6553.4, volume 25 a fifth of that, and volume 100 five times it, which is full
// scale. The min keeps rounding in pow from lifting the result above what an int16_t holds.
double amplitude(int volume_percent) {
    const int v = volume_percent < 0 ? 0 : volume_percent > 100 ? 100 : volume_percent;
    return std::min(FULL_SCALE, DEFAULT_AMPLITUDE * std::pow(v / 50.0, VOLUME_EXPONENT));
}

// The integral of a +1/-1 square wave of period 1 from 0 to x.
double square_area(double x) {
    // The area climbs to 0.5 in the first half period and falls back to 0 in the second, so whole
    // periods cancel: 2.75 gives 0.25.
    const double r = x - std::floor(x);
    return r < 0.5 ? r : 1.0 - r;
}

// Boundaries come from the sample's index, not from a running sum of steps, so rounding errors do
// not pile up over a long run.
double sample_ns(uint64_t sample, int rate) {
    return static_cast<double>(sample) * 1e9 / static_cast<double>(rate);
}

} // namespace

double beeper_level(int volume_percent) {
    return amplitude(volume_percent) / FULL_SCALE;
}

BeeperSynth::BeeperSynth(double timer_hz, int rate, int volume_percent)
    : timer_hz_(timer_hz), rate_(rate > 0 ? rate : 48000), amplitude_(amplitude(volume_percent)) {}

uint64_t BeeperSynth::position_ns() const {
    return static_cast<uint64_t>(std::llround(sample_ns(sample_, rate_)));
}

void BeeperSynth::set(const BeeperEvent& e) {
    BeeperEvent ev = e;
    // render() looks just at the front of the queue, so times in it must not go backwards; an
    // earlier time is raised to the last one queued.
    if (!queue_.empty() && ev.ns < queue_.back().ns) ev.ns = queue_.back().ns;
    queue_.push_back(ev);
}

void BeeperSynth::apply(const BeeperEvent& e) {
    on_ = e.on;
    // The phase is left alone here, so the new frequency continues the wave from where it stands.
    const double divisor = e.divisor == 0 ? 65536.0 : static_cast<double>(e.divisor);
    freq_ = timer_hz_ / divisor;
}

double BeeperSynth::integrate(double seconds) {
    if (seconds <= 0.0) return 0.0;
    const double periods = freq_ * seconds;
    double area = 0.0;
    // The areas are in periods; dividing by freq_ gives seconds. At 1000 Hz from phase 0, a
    // quarter of a millisecond yields 0.25 / 1000 = 0.00025, the level being high throughout.
    if (on_ && freq_ > 0.0) area = (square_area(phase_ + periods) - square_area(phase_)) / freq_;
    // Outside the test above, so the phase advances while the speaker is silent too.
    phase_ += periods;
    phase_ -= std::floor(phase_);
    return area;
}

void BeeperSynth::render(int16_t* out, size_t count) {
    const double dt = 1.0 / rate_;
    for (size_t i = 0; i < count; ++i, ++sample_) {
        const double t0 = sample_ns(sample_, rate_);
        const double t1 = sample_ns(sample_ + 1, rate_);
        double at = t0, area = 0.0;
        // An event exactly at t1 waits for the next sample, whose interval starts there.
        while (!queue_.empty() && static_cast<double>(queue_.front().ns) < t1) {
            // A late event is moved up to at, so the slice before it has zero length and time does
            // not run backwards.
            const double t = std::max(at, static_cast<double>(queue_.front().ns));
            area += integrate((t - at) * 1e-9);
            at = t;
            apply(queue_.front());
            queue_.pop_front();
        }
        area += integrate((t1 - at) * 1e-9);
        // The area is at most dt in size, so area / dt is a mean level from -1 to 1.
        out[i] = static_cast<int16_t>(std::lround(amplitude_ * area / dt));
    }
}

std::vector<int16_t> synth_beeper(const std::vector<BeeperEvent>& events, double timer_hz, int rate,
                                  uint64_t end_ns, int volume_percent) {
    BeeperSynth synth(timer_hz, rate, volume_percent);
    for (const BeeperEvent& e : events) synth.set(e);
    // Rounded up so that a last, partly covered sample is included. The synthesiser's own rate is
    // used because it replaces a rate of zero or less.
    const auto count =
        static_cast<size_t>(std::ceil(static_cast<double>(end_ns) * synth.rate() / 1e9));
    std::vector<int16_t> samples(count);
    synth.render(samples.data(), samples.size());
    return samples;
}

namespace {

void put16(uint8_t* b, uint32_t v) {
    b[0] = static_cast<uint8_t>(v);
    b[1] = static_cast<uint8_t>(v >> 8);
}
void put32(uint8_t* b, uint32_t v) {
    put16(b, v & 0xFFFF);
    put16(b + 2, v >> 16);
}

constexpr size_t WAV_HEADER_BYTES = 44;
constexpr uint32_t STREAMED = 0xFFFFFFFF; // a size not known: the data runs to the end

void wav_header(uint8_t* b, int rate, uint32_t data_bytes) {
    std::memcpy(b, "RIFF", 4);
    // The RIFF size leaves out its own first 8 bytes: 44 - 8 = 36 header bytes plus the data.
    put32(b + 4, data_bytes == STREAMED ? STREAMED : 36 + data_bytes);
    std::memcpy(b + 8, "WAVEfmt ", 8);
    put32(b + 16, 16);
    put16(b + 20, 1); // PCM
    put16(b + 22, 1); // mono
    put32(b + 24, static_cast<uint32_t>(rate));
    put32(b + 28, static_cast<uint32_t>(rate) * 2);
    put16(b + 32, 2);
    put16(b + 34, 16);
    std::memcpy(b + 36, "data", 4);
    put32(b + 40, data_bytes);
}

// Samples whose whole interval lies before ns: an event at ns cannot touch them.
uint64_t samples_before(uint64_t ns, int rate) {
    // A first estimate that floating-point rounding can put one off; the loops below settle it
    // against the same sample_ns() that render() uses. At 48000 Hz, 30000 ns gives 1.44, so one
    // whole sample.
    auto n = static_cast<uint64_t>(static_cast<double>(ns) * rate / 1e9);
    while (sample_ns(n + 1, rate) <= static_cast<double>(ns)) ++n;
    while (n > 0 && sample_ns(n, rate) > static_cast<double>(ns)) --n;
    return n;
}

} // namespace

bool WavWriter::open(const std::string& path, int rate, const FileIds& inputs, std::string& why,
                     uint64_t max_data_bytes) {
    rate_ = rate;
    data_bytes_ = 0;
    // Clearing the low bit makes the limit even, so a two-byte sample is not cut in half: a limit
    // of 5 becomes 4.
    max_data_bytes_ = std::min(max_data_bytes, MAX_DATA_BYTES) & ~1ull;
    if (!out_.open(path, OutputMode::replace, inputs, why)) return false;
    streaming_ = out_.streaming();
    uint8_t header[WAV_HEADER_BYTES];
    wav_header(header, rate_, streaming_ ? STREAMED : 0);
    out_.write(header, sizeof header);
    return true;
}

bool WavWriter::add(const int16_t* samples, size_t count) {
    uint8_t buf[8192];
    size_t fill = 0;
    for (size_t i = 0; i < count && !full(); ++i) {
        put16(buf + fill, static_cast<uint16_t>(samples[i]));
        fill += 2;
        // Counted as soon as it is buffered, so full() stops the loop at the exact limit even
        // before the bytes are written out.
        data_bytes_ += 2;
        if (fill == sizeof buf) {
            out_.write(buf, fill);
            fill = 0;
        }
    }
    out_.write(buf, fill);
    return !full();
}

bool WavWriter::finish(std::string& why) {
    uint8_t header[WAV_HEADER_BYTES];
    wav_header(header, rate_, static_cast<uint32_t>(data_bytes_));
    // A streamed output keeps its first header. Elsewhere a failed rewrite discards the output, so
    // no file with placeholder sizes is put in place.
    if (!streaming_ && !out_.rewrite(0, header, sizeof header)) {
        why = out_.error();
        out_.discard();
        return false;
    }
    return out_.commit(why);
}

BeeperRecorder::BeeperRecorder(double timer_hz, int rate, int volume_percent, WavWriter& wav)
    : synth_(timer_hz, rate, volume_percent), wav_(wav) {}

bool BeeperRecorder::render_to(uint64_t end_ns, bool include_partial) {
    if (stopped_) return false;
    const int rate = synth_.rate();
    // The partial form also renders the sample that contains end_ns, which suits the end of a run:
    // an event later inside that sample would then take effect one sample late.
    uint64_t target =
        include_partial ? static_cast<uint64_t>(std::ceil(static_cast<double>(end_ns) * rate / 1e9))
                        : samples_before(end_ns, rate);
    int16_t chunk[4096];
    while (rendered_ < target) {
        const auto n = static_cast<size_t>(std::min<uint64_t>(target - rendered_, 4096));
        synth_.render(chunk, n);
        rendered_ += n;
        if (!wav_.add(chunk, n)) {
            stopped_ = true;
            return false;
        }
    }
    return true;
}

void BeeperRecorder::event(const BeeperEvent& e) {
    // Rendering comes before queueing, which keeps the queue short. Once the writer is full,
    // events are dropped.
    if (!render_to(e.ns, false)) return;
    synth_.set(e);
}

uint64_t BeeperRecorder::stopped_at_ns() const {
    // Based on what the writer took, as rendered_ can be ahead of it by part of a chunk.
    return static_cast<uint64_t>(sample_ns(wav_.samples_written(), synth_.rate()));
}

bool write_wav(const std::string& path, const std::vector<int16_t>& samples, int rate,
               std::string* error) {
    FileIds none;
    WavWriter wav;
    std::string why;
    bool ok = wav.open(path, rate, none, why);
    if (ok) {
        wav.add(samples.data(), samples.size());
        ok = wav.finish(why);
    }
    if (!ok && error) *error = path + ": " + why;
    return ok;
}

} // namespace host
