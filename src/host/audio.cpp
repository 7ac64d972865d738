/*
 * Turns timed speaker events into 16-bit samples of a square wave and packs samples into a WAV
 * file. Events wait in a queue kept in time order; render walks the sample intervals, integrating
 * the wave up to an event, applying it, and integrating the rest. Phase, frequency and the on
 * state carry over between calls, so a stream may be rendered in pieces of any size.
 */
#include "host/audio.h"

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

// The integral of a +1/-1 square wave of period 1 from 0 to x.
double square_area(double x) {
    // Whole periods cancel out, so only the fraction counts: the area climbs to 0.5 at mid-period
    // and falls back to 0, and x = 2.75 gives 0.25.
    const double r = x - std::floor(x);
    return r < 0.5 ? r : 1.0 - r;
}

// Worked out from the sample index rather than summed step by step, so rounding errors do not
// build up over a long run.
double sample_ns(uint64_t sample, int rate) {
    return static_cast<double>(sample) * 1e9 / static_cast<double>(rate);
}

} // namespace

BeeperSynth::BeeperSynth(double timer_hz, int rate, int volume_percent)
    : timer_hz_(timer_hz), rate_(rate > 0 ? rate : 48000) {
    const int v = volume_percent < 0 ? 0 : volume_percent > 100 ? 100 : volume_percent;
    // Doubling the volume multiplies the amplitude by five: 25 gives about 1311, 50 about 6553 and
    // 100 full scale. The minimum stops rounding from pushing the peak past what int16_t holds.
    amplitude_ = std::min(FULL_SCALE, DEFAULT_AMPLITUDE * std::pow(v / 50.0, VOLUME_EXPONENT));
}

uint64_t BeeperSynth::position_ns() const {
    return static_cast<uint64_t>(std::llround(sample_ns(sample_, rate_)));
}

void BeeperSynth::set(const BeeperEvent& e) {
    BeeperEvent ev = e;
    // Raises an early time to the last queued one; render looks only at the front and relies on
    // this order.
    if (!queue_.empty() && ev.ns < queue_.back().ns) ev.ns = queue_.back().ns;
    queue_.push_back(ev);
}

void BeeperSynth::apply(const BeeperEvent& e) {
    on_ = e.on;
    const double divisor = e.divisor == 0 ? 65536.0 : static_cast<double>(e.divisor);
    freq_ = timer_hz_ / divisor;
}

double BeeperSynth::integrate(double seconds) {
    if (seconds <= 0.0) return 0.0;
    const double periods = freq_ * seconds;
    double area = 0.0;
    // The difference is in periods; dividing by the frequency makes it seconds, which render
    // divides by the sample length.
    if (on_ && freq_ > 0.0) area = (square_area(phase_ + periods) - square_area(phase_)) / freq_;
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
        // An event exactly at t1 is left for the next sample.
        while (!queue_.empty() && static_cast<double>(queue_.front().ns) < t1) {
            // An event from time already rendered gives a stretch of zero length and so applies at
            // once.
            const double t = std::max(at, static_cast<double>(queue_.front().ns));
            area += integrate((t - at) * 1e-9);
            at = t;
            apply(queue_.front());
            queue_.pop_front();
        }
        area += integrate((t1 - at) * 1e-9);
        out[i] = static_cast<int16_t>(std::lround(amplitude_ * area / dt));
    }
}

std::vector<int16_t> synth_beeper(const std::vector<BeeperEvent>& events, double timer_hz, int rate,
                                  uint64_t end_ns, int volume_percent) {
    BeeperSynth synth(timer_hz, rate, volume_percent);
    for (const BeeperEvent& e : events) synth.set(e);
    // Rounds up so that a last partial sample is covered, and asks the synthesiser for the rate
    // because it replaces one that is not positive.
    const auto count =
        static_cast<size_t>(std::ceil(static_cast<double>(end_ns) * synth.rate() / 1e9));
    std::vector<int16_t> samples(count);
    synth.render(samples.data(), samples.size());
    return samples;
}

namespace {

void put16(std::vector<uint8_t>& b, uint32_t v) {
    b.push_back(static_cast<uint8_t>(v));
    b.push_back(static_cast<uint8_t>(v >> 8));
}
void put32(std::vector<uint8_t>& b, uint32_t v) {
    put16(b, v & 0xFFFF);
    put16(b, v >> 16);
}

} // namespace

bool write_wav(const std::string& path, const std::vector<int16_t>& samples, int rate,
               std::string* error) {
    const auto data_bytes = static_cast<uint32_t>(samples.size() * 2);
    std::vector<uint8_t> b;
    b.reserve(44 + data_bytes);
    b.insert(b.end(), {'R', 'I', 'F', 'F'});
    // The size leaves out the eight bytes of the tag and this field: 44 - 8 = 36.
    put32(b, 36 + data_bytes);
    b.insert(b.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    put32(b, 16);
    put16(b, 1); // PCM
    put16(b, 1); // mono
    put32(b, static_cast<uint32_t>(rate));
    put32(b, static_cast<uint32_t>(rate) * 2);
    put16(b, 2);
    put16(b, 16);
    b.insert(b.end(), {'d', 'a', 't', 'a'});
    put32(b, data_bytes);
    for (int16_t s : samples) put16(b, static_cast<uint16_t>(s));

    FILE* f = std::fopen(path.c_str(), "wb");
    bool ok = f != nullptr;
    if (ok) ok = std::fwrite(b.data(), 1, b.size(), f) == b.size();
    // Saved before fclose can overwrite it.
    const int err = errno;
    // Closing flushes buffered bytes, so a full disk may show only here.
    if (f && std::fclose(f) != 0) ok = false;
    if (!ok && error) *error = path + ": " + std::strerror(err ? err : EIO);
    return ok;
}

} // namespace host
