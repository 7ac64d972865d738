/*
 * Turns beeper changes into 16-bit samples and stores them as a WAV file. BeeperRecord lists only
 * closed tones, so finish must come before render_samples or a tone still sounding is left out.
 * render_samples gets each sample's mean from the difference of the square wave's integral at the
 * two ends of its interval.
 */
#include "host/headless/wav.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace host {

void BeeperRecord::change(uint64_t ns, bool sounding, double tone_hz) {
    // A repeated report of the same tone neither closes nor restarts it, so its phase runs on. A
    // tone of zero length is dropped.
    if (on && (!sounding || tone_hz != hz) && ns > on_since) tones.push_back({on_since, ns, hz});
    if (sounding && (!on || tone_hz != hz)) on_since = ns;
    on = sounding;
    hz = tone_hz;
}

void BeeperRecord::finish(uint64_t ns) {
    change(ns, false, 0);
}

namespace {

// Integral of the +1/-1 square wave (high first) over [0, x] periods, in periods.
double square_integral(double x) {
    // The integral climbs to 0.5 at mid-period and returns to 0, so whole periods cancel: x = 2.75
    // leaves r = 0.75 and gives 0.25.
    double r = x - std::floor(x);
    return r < 0.5 ? r : 1.0 - r;
}

} // namespace

std::vector<int16_t> render_samples(const BeeperRecord& r, uint64_t end_ns) {
    size_t count = static_cast<size_t>(static_cast<double>(end_ns) * WAV_RATE / 1e9);
    std::vector<int16_t> out(count, 0);
    const double dt = 1.0 / WAV_RATE;
    for (const BeeperRecord::Tone& t : r.tones) {
        if (t.hz <= 0) continue;
        double t0 = static_cast<double>(t.start_ns) / 1e9;
        double t1 = static_cast<double>(t.end_ns) / 1e9;
        size_t first = static_cast<size_t>(t0 / dt);
        // One past the sample that holds t1, as the tone may cover part of it; count keeps the
        // index inside out.
        size_t last = std::min(count, static_cast<size_t>(t1 / dt) + 1);
        for (size_t n = first; n < last; ++n) {
            // Cutting the interval to the tone weights its edges: a wave high for half a sample
            // and absent for the rest has area / dt = 0.5 and adds 4000.
            double a = std::max(t0, static_cast<double>(n) * dt);
            double b = std::min(t1, static_cast<double>(n + 1) * dt);
            if (b <= a) continue;
            // Phase counted from the tone's start keeps long runs exact.
            double area =
                (square_integral((b - t0) * t.hz) - square_integral((a - t0) * t.hz)) / t.hz;
            // Tones touch only at their ends, so a sample sums at most two parts.
            long v = out[n] + std::lround(std::clamp(area / dt, -1.0, 1.0) * WAV_AMPLITUDE);
            out[n] = static_cast<int16_t>(std::clamp(v, -32768L, 32767L));
        }
    }
    return out;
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
void tag(std::vector<uint8_t>& b, const char* t) {
    b.insert(b.end(), t, t + 4);
}

} // namespace

bool write_wav(const std::string& path, const std::vector<int16_t>& samples) {
    uint32_t data_bytes = static_cast<uint32_t>(samples.size() * 2);
    std::vector<uint8_t> b;
    tag(b, "RIFF");
    // The RIFF size leaves out the tag and the size field itself: 44 header bytes less 8.
    put32(b, 36 + data_bytes);
    tag(b, "WAVE");
    tag(b, "fmt ");
    put32(b, 16);
    put16(b, 1); // PCM
    put16(b, 1); // mono
    put32(b, WAV_RATE);
    put32(b, WAV_RATE * 2);
    put16(b, 2);
    put16(b, 16);
    tag(b, "data");
    put32(b, data_bytes);
    for (int16_t s : samples) put16(b, static_cast<uint16_t>(s));
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    bool ok = std::fwrite(b.data(), 1, b.size(), f) == b.size();
    return std::fclose(f) == 0 && ok;
}

} // namespace host
