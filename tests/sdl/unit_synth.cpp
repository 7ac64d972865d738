/*
 * Checks the beeper's sound by looking at the samples themselves, with no audio device. Events,
 * each a time in nanoseconds, on or off, and a timer divisor, go either through synth_beeper in
 * one call or into a BeeperSynth by set, with render then taking the samples out in order.
 * tone::bursts turns long results back into notes with a start, a length and a frequency. The last
 * test writes samples to a WAV file and reads the bytes back.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "host/render/audio.h"
#include "pc98/costs.h"
#include "tone.h"

namespace {

constexpr double TIMER = pc98::TIMER_HZ_10MHZ_CLASS;
constexpr int RATE = 48000;
constexpr double FRAME_NS = tone::FRAME_MS * 1e6;

// Note n sounds from frame 1 + 7n for five frames: 1 to 6, 8 to 13, 15 to 20 and 22 to 27.
std::vector<host::BeeperEvent> jingle() {
    // Four notes of five frames with two frames of silence after each.
    std::vector<host::BeeperEvent> ev;
    const uint16_t divisors[] = {960, 1264, 960, 1264};
    for (int n = 0; n < 4; ++n) {
        const auto start = static_cast<uint64_t>(FRAME_NS * (1 + 7 * n));
        ev.push_back({start, true, divisors[n]});
        ev.push_back(
            {static_cast<uint64_t>(static_cast<double>(start) + FRAME_NS * 5), false, divisors[n]});
    }
    return ev;
}

TEST(BeeperSynth, JingleHasItsFourNotesAtTheirTonesAndLengths) {
    // The 540 ms rendered hold the last note's end at frame 27 as long as a frame is no longer
    // than 20 ms.
    const auto samples = host::synth_beeper(jingle(), TIMER, RATE, 30 * 18'000'000ull);
    // The gap is 48 samples, one millisecond: far shorter than the two silent frames between
    // notes, yet long enough that a stray zero sample within a note does not split it.
    const auto b = tone::bursts(samples, RATE, RATE / 1000);
    ASSERT_EQ(b.size(), 4u);
    const double hz[] = {TIMER / 960, TIMER / 1264, TIMER / 960, TIMER / 1264};
    const double note_samples = FRAME_NS * 5 * RATE / 1e9;
    for (int n = 0; n < 4; ++n) {
        SCOPED_TRACE(n);
        EXPECT_NEAR(b[n].hz, hz[n], hz[n] * 0.002);
        // last is inclusive, hence the + 1. The tolerance allows for both ends falling between
        // samples.
        EXPECT_NEAR(double(b[n].last - b[n].first + 1), note_samples, 1.5);
        const double start = FRAME_NS * (1 + 7 * n) * RATE / 1e9;
        EXPECT_NEAR(double(b[n].first), start, 1.0);
    }
}

TEST(BeeperSynth, EdgeBetweenSamplesGivesThePartOfTheSampleItCovers) {
    // A low tone is constant over one sample, so the first sample's level
    // tells where in it the beeper came on.
    host::BeeperSynth s(TIMER, RATE, 100);
    const double sample_ns = 1e9 / RATE;
    // The beeper comes on a quarter of the way into sample 10, so it covers 0.75 of that sample.
    // Sample 11 is the first one covered whole and serves as the measure. Cutting the time to
    // whole nanoseconds is negligible against the 20833 ns of a sample.
    s.set({static_cast<uint64_t>(sample_ns * 10.25), true, 60000});
    std::vector<int16_t> out(12);
    s.render(out.data(), out.size());
    for (int i = 0; i < 10; ++i) EXPECT_EQ(out[i], 0) << i;
    const double full = std::abs(out[11]);
    ASSERT_GT(full, 1000.0);
    EXPECT_NEAR(std::abs(out[10]) / full, 0.75, 0.01);
}

TEST(BeeperSynth, NewDivisorCarriesOnFromThePhase) {
    // A tone changing pitch while it sounds: every half period is one of the
    // two tones' (or the one across the change, between them), never cut short.
    std::vector<host::BeeperEvent> ev{
        {0, true, 960}, {10'012'345, true, 1264}, {20'000'000, false, 1264}};
    const auto s = host::synth_beeper(ev, TIMER, RATE, 20'000'000, 100);
    std::vector<size_t> edges;
    for (size_t k = 1; k < s.size(); ++k)
        if ((s[k - 1] > 0) != (s[k] > 0)) edges.push_back(k);
    // The smaller divisor gives the higher tone, so half a period at 960 is the shortest stretch
    // allowed between two edges.
    const double short_half = RATE / (TIMER / 960) / 2;
    // The first and last intervals are left out, as they touch the start and the end of the sound.
    // One sample of slack covers edges rounded to whole samples.
    for (size_t e = 2; e + 1 < edges.size(); ++e)
        EXPECT_GE(double(edges[e] - edges[e - 1]), short_half - 1.0) << "edge " << e;
}

TEST(BeeperSynth, VolumeScalesAndZeroIsSilent) {
    const std::vector<host::BeeperEvent> ev{{0, true, 60000}};
    const auto loud = host::synth_beeper(ev, TIMER, RATE, 1'000'000, 100);
    const auto half = host::synth_beeper(ev, TIMER, RATE, 1'000'000, 50);
    const auto none = host::synth_beeper(ev, TIMER, RATE, 1'000'000, 0);
    ASSERT_EQ(loud.size(), 48u);
    // 100 is full scale, the default 50 a fifth of it.
    EXPECT_EQ(std::abs(loud[5]), 32767);
    // A fifth of 32767 is 6553.4. A sample off by one is off by five once multiplied back, which
    // is the tolerance.
    EXPECT_NEAR(std::abs(half[5]) * 5.0, std::abs(loud[5]), 5.0);
    for (int16_t v : none) EXPECT_EQ(v, 0);
}

// The first 100 samples take the synth past 2 ms, so an event at time 0 is already late. The off
// at 5 ms is queued before the on at 1 ms. After 501 samples, about 10.4 ms, both have been used,
// and sounding() tells their order: sorted by time, the off would come last and leave silence.
TEST(BeeperSynth, LateOrOutOfOrderEventsTakeEffectAtOnce) {
    host::BeeperSynth s(TIMER, RATE, 100);
    std::vector<int16_t> out(100);
    s.render(out.data(), out.size());
    s.set({0, true, 60000}); // already played: from the next sample on
    s.render(out.data(), 1);
    EXPECT_NE(out[0], 0);
    s.set({5'000'000, false, 60000});
    s.set({1'000'000, true, 60000}); // before the last queued: right after it
    EXPECT_EQ(s.pending(), 2u);
    std::vector<int16_t> rest(400);
    s.render(rest.data(), rest.size());
    EXPECT_EQ(s.pending(), 0u);
    EXPECT_TRUE(s.sounding());
}

// Zero stands for 65536, the longest count of a 16-bit timer. Finding a single burst also shows
// that the tone never falls silent for a millisecond.
TEST(BeeperSynth, DivisorZeroIsTheLowestTone) {
    const auto s =
        host::synth_beeper({{0, true, 0}, {500'000'000, false, 0}}, TIMER, RATE, 500'000'000);
    const auto b = tone::bursts(s, RATE, RATE / 1000);
    ASSERT_EQ(b.size(), 1u);
    EXPECT_NEAR(b[0].hz, TIMER / 65536, 0.5);
}

TEST(WavWriter, WritesAPlayableHeaderAndTheSamples) {
    const std::string path = testing::TempDir() + "/zoq-synth-test.wav";
    const std::vector<int16_t> samples{0, 1, -1, 32767, -32768};
    std::string error;
    ASSERT_TRUE(host::write_wav(path, samples, 44100, &error)) << error;
    FILE* f = std::fopen(path.c_str(), "rb");
    ASSERT_NE(f, nullptr);
    // The buffer is larger than the 54 bytes expected, so a file with extra bytes at its end fails
    // the length check too.
    unsigned char b[64] = {};
    const size_t n = std::fread(b, 1, sizeof b, f);
    std::fclose(f);
    ASSERT_EQ(n, 44u + 10u);
    auto u32 = [&](int at) { return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | b[at + 3] << 24; };
    EXPECT_EQ(std::string(reinterpret_cast<char*>(b), 4), "RIFF");
    // A RIFF size leaves out the first 8 bytes of the file: 36 bytes of header remain, plus five
    // samples of 2 bytes. Offset 24 holds the sample rate and offset 40 the byte count of the
    // samples alone.
    EXPECT_EQ(u32(4), 36 + 10);
    EXPECT_EQ(u32(24), 44100);
    EXPECT_EQ(u32(40), 10);
    // Samples start at byte 44, so the fourth one, 32767, lies at 44 + 3 * 2 = 50.
    EXPECT_EQ(b[50], 0xFF); // 32767, little-endian
    EXPECT_EQ(b[51], 0x7F);
    // A file that cannot be opened has to give false and an error that names the path.
    EXPECT_FALSE(host::write_wav("/nonexistent-dir/x.wav", samples, 44100, &error));
    EXPECT_NE(error.find("/nonexistent-dir/x.wav"), std::string::npos);
}

} // namespace
